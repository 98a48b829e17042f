/*
 * Turns the error code of a failed DOS call into the number of a run-time error, with one mapping
 * for each kind of operation. Nothing is raised here: the caller raises the number it gets back.
 * Where access denied may have several causes, some mappings ask DOS for the extended error, which
 * tells of the latest failure, so they must run before another DOS call is made.
 */
#include "runtime/dos_error_mapping.h"

#include "platform/file_services.h"
#include "platform/process_services.h"
#include "runtime/run_time_error.h"

namespace huecoat {

namespace {

// Guards each use of extended_error() below; before DOS 3.0 an access denied cannot be split by
// cause.
bool has_extended_error() {
  return dos_process().version().major >= 3;
}

}  // namespace

bool sharing_or_lock_violation() {
  if (!has_extended_error()) return false;
  uint16_t extended = dos_files().extended_error();
  return extended == uint16_t(DosError::kSharingViolation) ||
         extended == uint16_t(DosError::kLockViolation);
}

bool lock_violation(DosError error) {
  return error == DosError::kAccessDenied && has_extended_error() &&
         dos_files().extended_error() == uint16_t(DosError::kLockViolation);
}

bool sharing_violation(DosError error) {
  return error == DosError::kAccessDenied && has_extended_error() &&
         dos_files().extended_error() == uint16_t(DosError::kSharingViolation);
}

uint8_t access_denied_error() {
  return sharing_or_lock_violation() ? kPermissionDenied : kPathFileAccessError;
}

uint8_t read_write_error(bool character_device) {
  return character_device ? kDeviceIoError : access_denied_error();
}

uint8_t flush_error(DosError error, bool character_device) {
  // Tested first because read_write_error never sees the code: a full disk would come out as 70 or
  // 75 instead of 61.
  if (error == DosError::kDiskFull) return character_device ? kDeviceIoError : kDiskFull;
  return read_write_error(character_device);
}

uint8_t open_input_error(DosError error) {
  switch (error) {
    case DosError::kPathNotFound:
      return kPathNotFound;
    case DosError::kAccessDenied:
      return access_denied_error();
    // No handle free is no missing file: the file may well be there.
    case DosError::kTooManyOpenFiles:
      return kTooManyFiles;
    default:
      return kFileNotFound;
  }
}

uint8_t open_output_error(DosError error) {
  switch (error) {
    case DosError::kPathNotFound:
      return kPathNotFound;
    case DosError::kAccessDenied:
      return access_denied_error();
    default:
      // File not found lands here only from the second open, since open_output answers the first
      // one by creating the file.
      return kTooManyFiles;
  }
}

uint8_t create_error(DosError error) {
  // Without an extended error the cause stays unknown, and the answer is the same as for
  // kCannotMake.
  if (error != DosError::kAccessDenied || !has_extended_error()) return kTooManyFiles;
  return dos_files().extended_error() == uint16_t(DosError::kCannotMake) ? kTooManyFiles
                                                                         : kPathFileAccessError;
}

uint8_t rename_error(DosError error) {
  switch (error) {
    case DosError::kFileNotFound:
      return kFileNotFound;
    case DosError::kPathNotFound:
      return kPathNotFound;
    case DosError::kAccessDenied:
      return kFileAlreadyExists;
    case DosError::kNotSameDevice:
      return kRenameAcrossDisks;
    default:
      return kIllegalFunctionCall;
  }
}

uint8_t replace_error(DosError error) {
  switch (error) {
    case DosError::kAccessDenied:
      // For a sharing violation this gives 70, and replace_file adds the cause kTargetInUse.
      return access_denied_error();
    case DosError::kDiskFull:
      return kDiskFull;
    case DosError::kNotSameDevice:
      return kRenameAcrossDisks;
    case DosError::kFileExists:
      return kFileAlreadyExists;
    default:
      return kDeviceIoError;
  }
}

uint8_t bind_error(DosError error) {
  switch (error) {
    case DosError::kTooManyOpenFiles:
      return kTooManyFiles;
    case DosError::kPathNotFound:
      return kPathNotFound;
    case DosError::kInvalidHandle:
      return kBadFileNameOrNumber;
    default:
      // A lock on the target comes through here as 70, and open_scratch adds kTargetLocked.
      return access_denied_error();
  }
}

uint8_t delete_error(DosError error) {
  return error == DosError::kAccessDenied ? kPathFileAccessError : kFileNotFound;
}
}  // namespace huecoat
