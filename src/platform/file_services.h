// The seam, file part: the INT 21h file functions in DOS terms. Names are
// full names, NUL-ended; handles are DOS handles. Each call that can fail
// returns a DOS error code (kNone on success) and states below which codes
// it may return; `possible_errors` holds the same list for the tests that
// fail each call every way it can fail. A disk or device that fails outright
// does not return: the platform reports a critical error (fault_reports.h).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/dos_error.h"

namespace huecoat {

// What find first / find next leave in the disk transfer area.
struct FoundFile {
  uint8_t attribute;
  char name[130];      // the name found, in capitals, NUL-ended (8.3 on DOS)
  uint8_t search[64];  // the platform's own search state
};

constexpr uint16_t kStandardInput = 0;
constexpr uint16_t kStandardOutput = 1;

// A device information word of the console (input or output).
inline bool is_console_device(uint16_t info) {
  return (info & kDeviceIsCharacter) != 0 &&
         (info & (kDeviceIsConsoleInput | kDeviceIsConsoleOutput)) != 0;
}

class FileServices {
 public:
  // 19h: the current drive, 0 = A. Never fails.
  virtual uint8_t current_drive() = 0;
  // 47h: the current directory of a drive (1 = A) without drive and leading
  // "\". Invalid drive.
  virtual DosError current_directory(uint8_t drive, char* text, size_t capacity) = 0;
  // 3Dh: open an existing file or device. File not found, path not found,
  // too many open files, access denied (59h: sharing or lock violation),
  // invalid access.
  virtual DosError open(const char* name, uint8_t access, uint16_t* handle) = 0;
  // 3Ch: create or truncate. Path not found, too many open files, access
  // denied (59h: cannot make).
  virtual DosError create(const char* name, uint8_t attribute, uint16_t* handle) = 0;
  // 5Bh (DOS 3): create a file that must not exist yet. As create, and file
  // exists.
  virtual DosError create_new(const char* name, uint8_t attribute, uint16_t* handle) = 0;
  // 3Eh. Invalid handle; disk full when a host learns only now that the data
  // did not fit.
  virtual DosError close(uint16_t handle) = 0;
  // 3Fh: up to `count` bytes; *done 0 at the end. Access denied (59h: lock
  // violation), invalid handle.
  virtual DosError read(uint16_t handle, void* buffer, size_t count, size_t* done) = 0;
  // 40h; a count of 0 cuts the file at the current position; *done below
  // `count` means the disk is full. Access denied (59h: lock violation),
  // invalid handle.
  virtual DosError write(uint16_t handle, const void* buffer, size_t count, size_t* done) = 0;
  // 42h: move the file pointer (method 0 start, 1 current, 2 end). Invalid
  // function, invalid handle.
  virtual DosError seek(uint16_t handle, int32_t offset, uint8_t method, uint32_t* position) = 0;
  // 44h subfunctions 00h and 01h: the device information word (kDevice...
  // bits). Invalid function, invalid handle.
  virtual DosError device_info(uint16_t handle, uint16_t* info) = 0;
  virtual DosError set_device_info(uint16_t handle, uint16_t info) = 0;
  // 68h (DOS 3.3): flush a file's data to stable storage. Access denied,
  // invalid handle, disk full.
  virtual DosError commit(uint16_t handle) = 0;
  // 59h: the extended error of the last failed call; only asked under DOS
  // 3.0 or later. Never fails.
  virtual uint16_t extended_error() = 0;
  // 4Eh: the first entry matching a pattern. File not found, path not found,
  // no more files.
  virtual DosError find_first(const char* pattern, uint8_t attribute, FoundFile* found) = 0;
  // 4Fh: the next entry of the search in `found`. No more files.
  virtual DosError find_next(FoundFile* found) = 0;
  // 41h: delete a file. File not found, path not found, access denied.
  virtual DosError remove(const char* name) = 0;
  // 56h: rename a file. File not found, path not found, access denied (the
  // new name exists), not same device.
  virtual DosError rename(const char* from, const char* to) = 0;
  // 0Dh: write every buffer out. Never fails.
  virtual void disk_reset() = 0;

  // Safe replacement of a file by the scratch file.
  // Whether the handle and the name designate one and the same file.
  virtual bool same_file(uint16_t handle, const char* name) = 0;
  // Give the file of `to` the permissions (and owner) of the file of `from`.
  // Access denied (59h: sharing violation).
  virtual DosError copy_permissions(uint16_t from, uint16_t to) = 0;
  // Whether `from` could be renamed to `to`, which exists and will be
  // replaced; nothing is changed. As rename.
  virtual DosError check_replace(const char* from, const char* to) = 0;
  // Put `from` in the place of `to` in one step. Invalid function when the
  // platform cannot do that (the caller then deletes and renames); else as
  // rename.
  virtual DosError replace(const char* from, const char* to) = 0;

 protected:
  ~FileServices() = default;
};

// The calls above that can fail, one name each: the one vocabulary of the
// fakes and the fault-injecting wrapper.
enum class FileCall : uint8_t {
  kCurrentDirectory,
  kOpen,
  kCreate,
  kCreateNew,
  kClose,
  kRead,
  kWrite,
  kSeek,
  kDeviceInfo,
  kSetDeviceInfo,
  kCommit,
  kFindFirst,
  kFindNext,
  kRemove,
  kRename,
  kCopyPermissions,
  kCheckReplace,
  kReplace,
};

// One failure a call may return: the code, and what 59h tells with it (0:
// the code itself).
struct PossibleError {
  DosError error;
  uint16_t extended;
};

struct PossibleErrors {
  const PossibleError* list;
  size_t count;
};

namespace contract {
using E = DosError;
constexpr uint16_t kSharing = uint16_t(E::kSharingViolation);
constexpr uint16_t kLock = uint16_t(E::kLockViolation);
constexpr uint16_t kCannotMake = uint16_t(E::kCannotMake);
inline constexpr PossibleError kCurrentDirectory[] = {{E::kInvalidDrive, 0}};
inline constexpr PossibleError kOpen[] = {{E::kFileNotFound, 0},        {E::kPathNotFound, 0},
                                          {E::kTooManyOpenFiles, 0},    {E::kAccessDenied, 0},
                                          {E::kAccessDenied, kSharing}, {E::kAccessDenied, kLock},
                                          {E::kInvalidAccess, 0}};
inline constexpr PossibleError kCreate[] = {{E::kPathNotFound, 0},
                                            {E::kTooManyOpenFiles, 0},
                                            {E::kAccessDenied, 0},
                                            {E::kAccessDenied, kCannotMake}};
inline constexpr PossibleError kCreateNew[] = {{E::kPathNotFound, 0},
                                               {E::kTooManyOpenFiles, 0},
                                               {E::kAccessDenied, 0},
                                               {E::kAccessDenied, kCannotMake},
                                               {E::kFileExists, 0}};
inline constexpr PossibleError kClose[] = {{E::kInvalidHandle, 0}, {E::kDiskFull, 0}};
inline constexpr PossibleError kReadWrite[] = {
    {E::kAccessDenied, 0}, {E::kAccessDenied, kLock}, {E::kInvalidHandle, 0}};
inline constexpr PossibleError kHandleControl[] = {{E::kInvalidFunction, 0},
                                                   {E::kInvalidHandle, 0}};
inline constexpr PossibleError kCommit[] = {
    {E::kAccessDenied, 0}, {E::kInvalidHandle, 0}, {E::kDiskFull, 0}};
inline constexpr PossibleError kFindFirst[] = {
    {E::kFileNotFound, 0}, {E::kPathNotFound, 0}, {E::kNoMoreFiles, 0}};
inline constexpr PossibleError kFindNext[] = {{E::kNoMoreFiles, 0}};
inline constexpr PossibleError kRemove[] = {
    {E::kFileNotFound, 0}, {E::kPathNotFound, 0}, {E::kAccessDenied, 0}};
inline constexpr PossibleError kRename[] = {
    {E::kFileNotFound, 0}, {E::kPathNotFound, 0}, {E::kAccessDenied, 0}, {E::kNotSameDevice, 0}};
inline constexpr PossibleError kCopyPermissions[] = {{E::kAccessDenied, 0},
                                                     {E::kAccessDenied, kSharing}};
template <size_t N>
constexpr PossibleErrors of(const PossibleError (&list)[N]) {
  return PossibleErrors{list, N};
}
}  // namespace contract

// The DOS errors a call may return, as stated at its declaration.
constexpr PossibleErrors possible_errors(FileCall call) {
  using namespace contract;
  switch (call) {
    case FileCall::kCurrentDirectory:
      return of(contract::kCurrentDirectory);
    case FileCall::kOpen:
      return of(contract::kOpen);
    case FileCall::kCreate:
      return of(contract::kCreate);
    case FileCall::kCreateNew:
      return of(contract::kCreateNew);
    case FileCall::kClose:
      return of(contract::kClose);
    case FileCall::kRead:
    case FileCall::kWrite:
      return of(kReadWrite);
    case FileCall::kSeek:
    case FileCall::kDeviceInfo:
    case FileCall::kSetDeviceInfo:
      return of(kHandleControl);
    case FileCall::kCommit:
      return of(contract::kCommit);
    case FileCall::kFindFirst:
      return of(contract::kFindFirst);
    case FileCall::kFindNext:
      return of(contract::kFindNext);
    case FileCall::kRemove:
      return of(contract::kRemove);
    case FileCall::kRename:
    case FileCall::kCheckReplace:
    case FileCall::kReplace:
      return of(contract::kRename);
    case FileCall::kCopyPermissions:
      return of(contract::kCopyPermissions);
  }
  return PossibleErrors{nullptr, 0};
}

}  // namespace huecoat
