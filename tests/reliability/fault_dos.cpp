/*
 * Stands between a program and the real DOS layer, makes a chosen file call fail, and tells which
 * run-time error that failure should end in. Apart from writes to standard output and questions
 * about the standard handles, a file call goes through strike, which records it and decides
 * whether the fault is due; the caller then gets the fault's result or the call goes on to real_.
 * every_fault lists the faults, can_fail rules out those a call cannot meet, and expected_error
 * maps a role and a fault to an error number. What was counted on the way leaves the process as
 * one line of text, written by end_process and read back by parse_record.
 */
#include "reliability/fault_dos.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "platform/fault_reports.h"
#include "runtime/run_time_error.h"
#include "support/expected_output.h"

namespace huecoat::reliability {

namespace {

// Without an extended code of its own the fault takes the error's number, so plain error 5 carries
// 5 and its sharing violation carries 32. can_fail compares both numbers, which is how the
// variants of error 5 are told apart.
Fault dos_error(const char* name, DosError error, uint16_t extended = 0) {
  Fault f;
  f.name = name;
  f.type = FaultType::kDosError;
  f.error = error;
  f.extended = extended != 0 ? extended : uint16_t(error);
  return f;
}

// Unlike dos_error, this leaves an extended code of 0 as it is; strike puts a substitute in its
// place when it raises the critical error.
Fault critical(const char* name, CriticalError error, bool on_disk, uint16_t extended = 0) {
  Fault f;
  f.name = name;
  f.type = FaultType::kCritical;
  f.critical = error;
  f.on_disk = on_disk;
  f.extended = extended;
  return f;
}

constexpr uint16_t kSharing = 32;
constexpr uint16_t kLock = 33;
constexpr uint16_t kCannotMake = 82;

// Both codes are tested together because they lead to the same error wherever this is asked.
bool sharing(uint16_t extended) {
  return extended == kSharing || extended == kLock;
}

// The extended code goes first: a general failure that carries 32 gives kPermissionDenied, while
// the same failure without it falls to the default, kDeviceIoError. on_disk matters for two errors
// only: not ready is kDiskNotReady on a disk but kDeviceTimeout on a device, and unknown media
// differs likewise.
int critical_expected(const Fault& f) {
  if (sharing(f.extended)) return kPermissionDenied;
  switch (f.critical) {
    case CriticalError::kWriteProtected:
      return kPermissionDenied;
    case CriticalError::kUnknownUnit:
      return kDeviceUnavailable;
    case CriticalError::kOutOfPaper:
      return kOutOfPaper;
    case CriticalError::kWriteFault:
      return kDeviceFault;
    case CriticalError::kNotReady:
      return f.on_disk ? kDiskNotReady : kDeviceTimeout;
    case CriticalError::kUnknownMedia:
      return f.on_disk ? kDiskMediaError : kDeviceIoError;
    default:
      return kDeviceIoError;
  }
}

// Access denied and failed reads, writes and closes of a disk file.
int access_error(const Fault& f) {
  return sharing(f.extended) ? kPermissionDenied : kPathFileAccessError;
}

// Shared by the check before a replacement and by a plain rename. Access denied counts here as a
// name already taken, and the extended code is not looked at, so a sharing violation gives
// kFileAlreadyExists too.
int rename_expected(DosError e) {
  switch (e) {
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

}  // namespace

// Built once, on the first call, and kept until the process ends, so references to its elements
// stay good as long as nobody changes the list.
const std::vector<Fault>& every_fault() {
  static const std::vector<Fault> faults = [] {
    using C = CriticalError;
    std::vector<Fault> f = {
        dos_error("error 1", DosError::kInvalidFunction),
        dos_error("error 2", DosError::kFileNotFound),
        dos_error("error 3", DosError::kPathNotFound),
        dos_error("error 4", DosError::kTooManyOpenFiles),
        dos_error("error 5", DosError::kAccessDenied),
        dos_error("error 5, sharing violation", DosError::kAccessDenied, kSharing),
        dos_error("error 5, lock violation", DosError::kAccessDenied, kLock),
        dos_error("error 5, directory full", DosError::kAccessDenied, kCannotMake),
        dos_error("error 6", DosError::kInvalidHandle),
        dos_error("error 12", DosError::kInvalidAccess),
        dos_error("error 15", DosError::kInvalidDrive),
        dos_error("error 17", DosError::kNotSameDevice),
        dos_error("error 18", DosError::kNoMoreFiles),
        dos_error("error 39, disk full when the data is flushed", DosError::kDiskFull),
        dos_error("error 80", DosError::kFileExists),
    };
    // A short write is no DOS error: its error and extended fields keep their defaults, and
    // can_fail and expected_error go by its type alone.
    Fault short_write;
    short_write.name = "short write";
    short_write.type = FaultType::kShortWrite;
    f.push_back(short_write);
    f.push_back(critical("disk write-protected", C::kWriteProtected, true));
    f.push_back(critical("no such unit", C::kUnknownUnit, true));
    f.push_back(critical("disk not ready", C::kNotReady, true));
    f.push_back(critical("unknown media", C::kUnknownMedia, true));
    f.push_back(critical("CRC error", C::kCrcError, true));
    f.push_back(critical("general failure on a disk", C::kGeneralFailure, true));
    // The one critical fault here with an extended code; it covers the rule that a sharing
    // violation outranks the critical error's own meaning.
    f.push_back(
        critical("sharing violation at a critical error", C::kGeneralFailure, true, kSharing));
    f.push_back(critical("device not ready", C::kNotReady, false));
    f.push_back(critical("out of paper", C::kOutOfPaper, false));
    f.push_back(critical("write fault", C::kWriteFault, false));
    f.push_back(critical("general failure on a device", C::kGeneralFailure, false));
    return f;
  }();
  return faults;
}

// Tells whether a call could meet this fault at all, so that strike never injects a result the
// call does not give. A critical error can come from any call; a short write needs a write of at
// least two bytes, since one byte cannot be taken in part.
bool can_fail(FileCall call, size_t count, const Fault& fault) {
  switch (fault.type) {
    case FaultType::kCritical:
      return true;
    case FaultType::kShortWrite:
      return call == FileCall::kWrite && count > 1;
    case FaultType::kDosError:
      break;
  }
  // An extended code of 0 in the list of possible errors means the error's own number, the same
  // convention as in dos_error. An entry for access denied with 0 matches plain error 5 (5 and 5)
  // but not its sharing violation (5 and 32), which needs an entry of its own.
  PossibleErrors errors = possible_errors(call);
  for (size_t i = 0; i < errors.count; ++i) {
    const PossibleError& e = errors.list[i];
    if (e.error == fault.error &&
        (e.extended == 0 ? uint16_t(e.error) : e.extended) == fault.extended)
      return true;
  }
  return false;
}

// Indexed by the role's numeric value, so the names must stand in the order of the Role
// enumerators; a role added or moved there needs the same change here.
const char* role_name(Role role) {
  static const char* const kNames[] = {"current directory",
                                       "open input",
                                       "open",
                                       "device information",
                                       "scratch probe",
                                       "find target",
                                       "find next",
                                       "create",
                                       "create scratch",
                                       "bind scratch",
                                       "bind target",
                                       "read",
                                       "write",
                                       "close input",
                                       "close output",
                                       "seek",
                                       "commit",
                                       "check replacement",
                                       "replace",
                                       "delete",
                                       "rename",
                                       "other"};
  return kNames[int(role)];
}

// The fault's type is settled before the role, so a critical error or a short write gives the same
// number in every role. Only DOS errors depend on what the program was doing, and 0 marks the
// roles in which such an error has no number of its own. The switch has no default, which lets a
// compiler that checks enum switches point out a role left out.
int expected_error(Role role, const Fault& f) {
  if (f.type == FaultType::kCritical) return critical_expected(f);
  if (f.type == FaultType::kShortWrite) return kDiskFull;
  DosError e = f.error;
  switch (role) {
    case Role::kCurrentDirectory:
      return e == DosError::kPathNotFound ? kPathNotFound : kDeviceUnavailable;
    // What is not singled out falls to a different number in each kind of open: error 2 gives
    // kFileNotFound for the input but kTooManyFiles for another open.
    case Role::kOpenInput:
      if (e == DosError::kPathNotFound) return kPathNotFound;
      if (e == DosError::kAccessDenied) return access_error(f);
      if (e == DosError::kTooManyOpenFiles) return kTooManyFiles;
      return kFileNotFound;
    case Role::kOpenOther:
      if (e == DosError::kPathNotFound) return kPathNotFound;
      if (e == DosError::kAccessDenied) return access_error(f);
      return kTooManyFiles;
    case Role::kFileInfo:
    case Role::kProbeScratch:
    case Role::kFindNext:
    case Role::kOther:
      return 0;
    case Role::kCreate:
    case Role::kCreateScratch:
      // An existing file matters only to the scratch file, which is made with create_new. Access
      // denied splits on the extended code: 82 gives kTooManyFiles, anything else
      // kPathFileAccessError, and a sharing violation is not set apart as access_error would do.
      if (role == Role::kCreateScratch && e == DosError::kFileExists) return kFileAlreadyExists;
      if (e != DosError::kAccessDenied) return kTooManyFiles;
      return f.extended == kCannotMake ? kTooManyFiles : kPathFileAccessError;
    case Role::kCloseInput:
    case Role::kCloseOutput:
    case Role::kCommit:
      if (e == DosError::kDiskFull) return kDiskFull;
      return access_error(f);
    case Role::kBindScratch:
    case Role::kBindTarget:
      if (e == DosError::kTooManyOpenFiles) return kTooManyFiles;
      if (e == DosError::kPathNotFound) return kPathNotFound;
      if (e == DosError::kInvalidHandle) return kBadFileNameOrNumber;
      return access_error(f);
    case Role::kRead:
    case Role::kWrite:
    case Role::kSeek:
      return access_error(f);
    case Role::kFindTarget:
      return kFileNotFound;
    // Access denied is read differently here than in the check before it: this goes through
    // access_error, while kCheckReplace takes it for an existing file.
    case Role::kReplace:
      switch (e) {
        case DosError::kAccessDenied:
          return access_error(f);
        case DosError::kDiskFull:
          return kDiskFull;
        case DosError::kNotSameDevice:
          return kRenameAcrossDisks;
        case DosError::kFileExists:
          return kFileAlreadyExists;
        default:
          return kDeviceIoError;
      }
    case Role::kCheckReplace:
    case Role::kRename:
      return rename_expected(e);
    case Role::kRemove:
      return e == DosError::kAccessDenied ? kPathFileAccessError : kFileNotFound;
  }
  return -1;
}

// Goes by the fault alone, without a role: a disk full error and a short write both give
// kDiskFull, and any other DOS error is treated as a failed access, so error 6 gives
// kPathFileAccessError.
std::vector<int> closing_errors(const Fault& f) {
  if (f.type == FaultType::kCritical) return {critical_expected(f)};
  if (f.type == FaultType::kShortWrite || f.error == DosError::kDiskFull) return {kDiskFull};
  return {access_error(f)};
}

// Returns true when the caller must fail the call instead of passing it on. The hook runs before
// the call is recorded, so it sees calls without this one. Calls count from 1 and fail_at 0 means
// no fault: with fail_at 3 the third call is struck, and with persistent also the fourth and later
// ones. A due call that cannot meet the fault goes through as usual, and without persistent
// nothing is then injected.
bool FaultDos::strike(FileCall call, Role role, size_t count, const char* name) {
  injected_ = false;
  if (before) before(call, name);
  calls.push_back(CallRecord{call, role, count, reports});
  size_t n = calls.size();
  bool due = fail_at != 0 && (n == fail_at || (persistent && n > fail_at));
  if (!due || !can_fail(call, count, fault)) return false;
  // Noted before the critical error is raised, so the flag is already set while that error is
  // handled.
  if (call == FileCall::kWrite && role == Role::kWrite) write_failed = true;
  if (fault.type == FaultType::kCritical) {
    // As DOS calls INT 24h from inside the function that failed.
    injected_ = true;
    // Set before critical_error, so that whatever handles the error inside that call finds the
    // code in place; a fault without an extended code shows kInvalidFunction there.
    extended_ = fault.extended != 0 ? fault.extended : uint16_t(DosError::kInvalidFunction);
    critical_error(fault.critical, fault.on_disk);
  }
  return true;
}

// For use only after strike has returned true. strike clears injected_ at the start of each call,
// so the flag and the extended code set here belong to the latest struck call and not to an
// earlier one.
DosError FaultDos::injected_error() {
  injected_ = true;
  extended_ = fault.extended;
  return fault.error;
}

DosError FaultDos::current_directory(uint8_t drive, char* text, size_t capacity) {
  if (strike(FileCall::kCurrentDirectory, Role::kCurrentDirectory, 0, nullptr))
    return injected_error();
  return real_.files().current_directory(drive, text, capacity);
}

DosError FaultDos::open(const char* name, uint8_t access, uint16_t* handle) {
  // The low two bits of a DOS access byte are the read and write mode, and 0 is reading only; such
  // an open is taken for the input file.
  Role role = (access & 3) == 0 ? Role::kOpenInput : Role::kOpenOther;
  if (strike(FileCall::kOpen, role, 0, name)) return injected_error();
  DosError e = real_.files().open(name, access, handle);
  // Remembered so that close can tell the input from an output; a failed open leaves the earlier
  // handle in place.
  if (e == DosError::kNone && role == Role::kOpenInput) input_handle_ = *handle;
  return e;
}

DosError FaultDos::create(const char* name, uint8_t attribute, uint16_t* handle) {
  if (strike(FileCall::kCreate, Role::kCreate, 0, name)) return injected_error();
  return real_.files().create(name, attribute, handle);
}

DosError FaultDos::create_new(const char* name, uint8_t attribute, uint16_t* handle) {
  if (strike(FileCall::kCreateNew, Role::kCreateScratch, 0, name)) return injected_error();
  DosError e = real_.files().create_new(name, attribute, handle);
  // write gives the role kWrite only to this handle, so write_failed speaks of the scratch file
  // and not of files made by create.
  if (e == DosError::kNone) scratch_handle_ = *handle;
  return e;
}

DosError FaultDos::close(uint16_t handle) {
  file_handle(handle);
  Role role = handle == input_handle_ ? Role::kCloseInput : Role::kCloseOutput;
  if (strike(FileCall::kClose, role, 0, nullptr)) {
    // The handle is gone all the same, as after a failed DOS close.
    real_.files().close(handle);
    return injected_error();
  }
  return real_.files().close(handle);
}

DosError FaultDos::read(uint16_t handle, void* buffer, size_t count, size_t* done) {
  file_handle(handle);
  if (strike(FileCall::kRead, Role::kRead, count, nullptr)) return injected_error();
  return real_.files().read(handle, buffer, count, done);
}

DosError FaultDos::write(uint16_t handle, const void* buffer, size_t count, size_t* done) {
  // Standard output is the screen layer's; its failures are not the run's.
  if (handle == kStandardOutput) return real_.files().write(handle, buffer, count, done);
  file_handle(handle);
  Role role = handle == scratch_handle_ ? Role::kWrite : Role::kOther;
  // A short write comes this far only with a count above 1, so half of it is at least one byte and
  // less than all: 3 bytes become 1, 512 become 256. The caller gets the real layer's result with
  // a smaller *done, not an injected error.
  if (strike(FileCall::kWrite, role, count, nullptr)) {
    if (fault.type != FaultType::kShortWrite) return injected_error();
    // The disk takes half of it.
    DosError e = real_.files().write(handle, buffer, count / 2, done);
    accepted += *done;
    return e;
  }
  DosError e = real_.files().write(handle, buffer, count, done);
  if (e == DosError::kNone) accepted += *done;
  return e;
}

DosError FaultDos::seek(uint16_t handle, int32_t offset, uint8_t method, uint32_t* position) {
  file_handle(handle);
  if (strike(FileCall::kSeek, Role::kSeek, 0, nullptr)) return injected_error();
  return real_.files().seek(handle, offset, method, position);
}

DosError FaultDos::device_info(uint16_t handle, uint16_t* info) {
  // The standard handles' kinds are the test's choice, not a fault point.
  if (handle == kStandardInput || handle == kStandardOutput) {
    // With console set, both standard handles pass for the console wherever they really lead.
    // Neither answer goes through strike, so these questions do not shift the numbering that
    // fail_at relies on.
    if (!console) return real_.files().device_info(handle, info);
    *info = kDeviceIsCharacter |
            (handle == kStandardInput ? kDeviceIsConsoleInput : kDeviceIsConsoleOutput);
    return DosError::kNone;
  }
  if (strike(FileCall::kDeviceInfo, Role::kFileInfo, 0, nullptr)) return injected_error();
  return real_.files().device_info(handle, info);
}

DosError FaultDos::set_device_info(uint16_t handle, uint16_t info) {
  file_handle(handle);
  if (strike(FileCall::kSetDeviceInfo, Role::kOther, 0, nullptr)) return injected_error();
  return real_.files().set_device_info(handle, info);
}

DosError FaultDos::commit(uint16_t handle) {
  file_handle(handle);
  if (strike(FileCall::kCommit, Role::kCommit, 0, nullptr)) return injected_error();
  return real_.files().commit(handle);
}

DosError FaultDos::find_first(const char* pattern, uint8_t attribute, FoundFile* found) {
  // The attribute is the only thing that tells the two searches apart: a search with attribute 0
  // is taken as the one for the target, any other as a probe for a scratch name.
  Role role = attribute != 0 ? Role::kProbeScratch : Role::kFindTarget;
  if (strike(FileCall::kFindFirst, role, 0, pattern)) return injected_error();
  return real_.files().find_first(pattern, attribute, found);
}

DosError FaultDos::find_next(FoundFile* found) {
  if (strike(FileCall::kFindNext, Role::kFindNext, 0, nullptr)) return injected_error();
  return real_.files().find_next(found);
}

DosError FaultDos::remove(const char* name) {
  if (strike(FileCall::kRemove, Role::kRemove, 0, name)) return injected_error();
  return real_.files().remove(name);
}

DosError FaultDos::rename(const char* from, const char* to) {
  if (strike(FileCall::kRename, Role::kRename, 0, from)) return injected_error();
  return real_.files().rename(from, to);
}

DosError FaultDos::bind_target(uint16_t handle) {
  file_handle(handle);
  // Both kinds of binding are the same FileCall, so can_fail allows them the same errors; only the
  // role keeps them apart in the record and in expected_error.
  if (strike(FileCall::kBind, Role::kBindTarget, 0, nullptr)) return injected_error();
  return real_.files().bind_target(handle);
}

DosError FaultDos::bind_scratch(uint16_t handle, const char* name) {
  file_handle(handle);
  if (strike(FileCall::kBind, Role::kBindScratch, 0, name)) return injected_error();
  return real_.files().bind_scratch(handle, name);
}

DosError FaultDos::check_replace(const char* from, const char* to) {
  if (strike(FileCall::kCheckReplace, Role::kCheckReplace, 0, from)) return injected_error();
  return real_.files().check_replace(from, to);
}

DosError FaultDos::replace_bound() {
  if (strike(FileCall::kReplace, Role::kReplace, 0, nullptr)) return injected_error();
  return real_.files().replace_bound();
}

// real_ goes first, so that the three services set after it are the ones left in use; in the
// reverse order its own could take their place again and no call would reach strike.
void FaultDos::put_in_use() {
  real_.put_in_use();
  use_process_services(this);
  use_file_services(this);
  use_console_services(this);
}

void FaultDos::console_output(const uint8_t* bytes, size_t count) {
  // The program may send a report's mark in pieces, so the end of the earlier output is put in
  // front of the new bytes before the search.
  std::string seen = console_tail_ + std::string(reinterpret_cast<const char*>(bytes), count);
  const std::string& kReportMark = expected::kReportMark;
  size_t mark = kReportMark.size();
  for (size_t at = seen.find(kReportMark); at != std::string::npos;
       at = seen.find(kReportMark, at + 1))
    if (at + mark > console_tail_.size()) ++reports;
  // Keeps one byte less than the mark's length: enough to complete a split mark, too little to
  // hold a whole one and count it twice. With a mark of 5 bytes up to 4 are kept, so 3 bytes now
  // and 2 in the next call still make one report.
  console_tail_ = seen.size() < mark ? seen : seen.substr(seen.size() - (mark - 1));
  real_.console().console_output(bytes, count);
}

// Answers at once without asking the real console, so a run that prompts does not wait for a key;
// the count shows that it did prompt.
uint8_t FaultDos::read_key() {
  ++prompts;
  return 'x';
}

// One line of labels and numbers, each call as call:role:count:reports, where reports is the
// number seen before that call. parse_record reads by position, so a field added or moved here
// must change there too.
std::string FaultDos::record() const {
  std::ostringstream s;
  s << "prompts " << prompts << " write_failed " << write_failed << " standard_handle_used "
    << standard_handle_used << " accepted " << accepted << " calls " << calls.size();
  for (const CallRecord& c : calls)
    s << ' ' << int(c.call) << ':' << int(c.role) << ':' << c.count << ':' << c.reports;
  return s.str();
}

// Labels are read past without being compared. The text must end in the exit code that end_process
// adds, so a record cut short, or the bare result of record(), gives false; *record may then be
// partly filled.
bool FaultDos::parse_record(const std::string& text, Record* record) {
  std::istringstream s(text);
  std::string word;
  size_t n = 0;
  int failed = 0, used = 0;
  if (!(s >> word >> record->prompts >> word >> failed >> word >> used >> word >>
        record->accepted >> word >> n))
    return false;
  record->write_failed = failed != 0;
  record->standard_handle_used = used != 0;
  record->calls.clear();
  for (size_t i = 0; i < n; ++i) {
    int call, role, reports;
    size_t count;
    char colon;
    if (!(s >> call >> colon >> role >> colon >> count >> colon >> reports)) return false;
    record->calls.push_back(CallRecord{FileCall(call), Role(role), count, reports});
  }
  return bool(s >> word >> record->exit_code) && word == "exit";
}

// The record goes out first because the real end_process does not return. A negative record_fd
// means that no record is wanted.
void FaultDos::end_process(uint8_t exit_code, const RunOutcome& outcome) {
  if (record_fd >= 0) {
    std::string r = record() + " exit " + std::to_string(exit_code) + "\n";
    size_t off = 0;
    // A write to a descriptor may take only part of the text, so the rest is sent from where it
    // stopped; an error or a count of 0 ends the attempt, and the process still ends as asked.
    while (off < r.size()) {
      ssize_t n = ::write(record_fd, r.data() + off, r.size() - off);
      if (n <= 0) break;
      off += size_t(n);
    }
  }
  real_.process().end_process(exit_code, outcome);
  __builtin_unreachable();
}

}  // namespace huecoat::reliability
