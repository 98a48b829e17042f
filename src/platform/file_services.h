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
  // "\". Invalid drive; on a host also path not found (the directory has
  // been removed).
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
  // 0Dh: makes DOS forget what it holds of the disks (after a
  // write-protected disk); a host that has nothing to forget does nothing.
  // Never fails.
  virtual void disk_reset() = 0;

  // Replacement of the target by the scratch file, by identity: names are
  // looked up once, when the files are opened; the replacement acts on the
  // files found then, never on what the names mean at the end.
  //
  // Whether the handle and the name designate one and the same file.
  virtual bool same_file(uint16_t handle, const char* name) = 0;
  // Binds the file open for reading under `handle` as the target: the file
  // itself and the directory entry that names it now. The binding outlasts
  // the handle's close. Access denied (the entry cannot be told apart;
  // 59h: lock violation, another run holds the file; sharing violation,
  // another program holds it open for writing), too many open files, path
  // not found (a host's output file has no directory), invalid handle (a
  // host's output stream is closed).
  virtual DosError bind_target(uint16_t handle) = 0;
  // Binds the file that create_new has just made under `name` and `handle`
  // as the scratch file: the only file a replacement ever moves. The file
  // is the one discard_scratch removes from the moment create_new made it.
  // Access denied (the name no longer designates it), too many open files.
  virtual DosError bind_scratch(uint16_t handle, const char* name) = 0;
  // Whether replace_bound is available. A platform that cannot replace in
  // one step (DOS) says false; the core then deletes the target by name and
  // renames the scratch file by name, after check_replace. Never fails.
  virtual bool replaces_in_one_step() = 0;
  // Whether `from` could be renamed to `to` on a platform that cannot
  // replace in one step; nothing is changed. As rename.
  virtual DosError check_replace(const char* from, const char* to) = 0;
  // Replaces the bound target by the bound scratch file in one step, or
  // refuses and leaves the target, and whatever stands at its name,
  // untouched. The new file takes the target's owner where permitted, its
  // mode and its other rights before it takes the name. Access denied (the
  // entry no longer designates the target or the scratch file; read-only,
  // immutable, sticky, busy; 59h: lock violation; sharing violation:
  // another program wrote the target or opened it for writing, which a
  // host may learn only after the replacement, when what it wrote went to
  // the replaced file), file exists (a host had a hundred fresh names in a
  // row taken for the file), disk full (the disk or the quota), not same
  // device (another file system); invalid function, file not found or path
  // not found for a failure that has no DOS name, after which the target
  // may already be the new file (its directory could not be made to last).
  virtual DosError replace_bound() = 0;
  // Removes the bound scratch file, by identity where the platform can tell
  // it (never a file that merely bears its name now), and forgets it.
  // Called after a failed run; its failure is never reported. As remove.
  virtual DosError discard_scratch() = 0;

 protected:
  ~FileServices() = default;
};

// The file services the core runs on; set once by the platform's start
// (use_dos_services sets all four concerns at once).
extern FileServices* file_services_in_use;
inline FileServices& dos_files() {
  return *file_services_in_use;
}
void use_file_services(FileServices* services);

// The calls above that act on a file or a drive, one name each: the one
// vocabulary of the fakes and the fault-injecting wrapper. The questions
// that neither fail nor change anything (current_drive, extended_error,
// same_file, replaces_in_one_step) have none.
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
  kBind,  // bind_target and bind_scratch
  kCheckReplace,
  kReplace,  // replace_bound
  kDiscardScratch,
  kDiskReset,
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
inline constexpr PossibleError kCurrentDirectory[] = {{E::kInvalidDrive, 0}, {E::kPathNotFound, 0}};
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
inline constexpr PossibleError kBind[] = {{E::kAccessDenied, 0},        {E::kAccessDenied, kLock},
                                          {E::kAccessDenied, kSharing}, {E::kTooManyOpenFiles, 0},
                                          {E::kPathNotFound, 0},        {E::kInvalidHandle, 0}};
inline constexpr PossibleError kReplaceBound[] = {
    {E::kAccessDenied, 0}, {E::kAccessDenied, kLock}, {E::kAccessDenied, kSharing},
    {E::kDiskFull, 0},     {E::kNotSameDevice, 0},    {E::kInvalidFunction, 0},
    {E::kFileNotFound, 0}, {E::kPathNotFound, 0},     {E::kFileExists, 0}};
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
    case FileCall::kDiscardScratch:
      return of(contract::kRemove);
    case FileCall::kRename:
    case FileCall::kCheckReplace:
      return of(contract::kRename);
    case FileCall::kReplace:
      return of(kReplaceBound);
    case FileCall::kBind:
      return of(contract::kBind);
    case FileCall::kDiskReset:
      break;  // never fails
  }
  return PossibleErrors{nullptr, 0};
}

}  // namespace huecoat
