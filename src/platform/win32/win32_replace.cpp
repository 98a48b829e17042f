// SPDX-License-Identifier: MIT
// The scratch file takes the target's place. Both files are bound when they
// are opened: held by handles of their own, with their identities and the
// paths they were found under. At the end the held scratch file is renamed
// by its handle onto the target's path, after a check that each path still
// designates its file; so no file but this run's own scratch file is ever
// moved, and a target that changed is left alone.
#include <string.h>
#include <winternl.h>

#include <vector>

#include "platform/host/sauce.h"
#include "platform/win32/pause_point.h"
#include "platform/win32/win32_access_list.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_names.h"
#include "platform/win32/win32_text.h"

namespace huecoat {

namespace {

// The scratch file's SAUCE record given the coloured text's size.
bool sauce_fixed(HANDLE h) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(h, &size)) return false;
  return fix_sauce_file_size(RandomAccess{h, read_at_offset, write_at_offset},
                             uint64_t(size.QuadPart));
}

// FILE_RENAME_INFO, whose first member is a flag word for the extended
// class (Windows 10) and a BOOLEAN before it.
struct RenameInformation {
  DWORD flags;
  HANDLE root;
  DWORD name_length;  // in bytes
  WCHAR name[1];
};
constexpr FILE_INFO_BY_HANDLE_CLASS kRenameInfo = FILE_INFO_BY_HANDLE_CLASS(3);
constexpr FILE_INFO_BY_HANDLE_CLASS kDispositionInfo = FILE_INFO_BY_HANDLE_CLASS(4);
constexpr FILE_INFO_BY_HANDLE_CLASS kRenameInfoEx = FILE_INFO_BY_HANDLE_CLASS(22);
constexpr DWORD kReplaceIfExists = 0x1;
constexpr DWORD kPosixSemantics = 0x2;

bool refused_as_unknown(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED;
}

// Whether `path` still designates the file of this identity.
bool still_names(const std::wstring& path, const FileIdentity& identity) {
  HANDLE h = open_to_ask(path);
  bool same = identity_of(h) == identity;
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return same;
}

}  // namespace

DosError Win32Files::bind(uint16_t handle, Bound* bound, bool check_path) {
  HANDLE h = handle_of(handle);
  if (h == INVALID_HANDLE_VALUE || paths_[handle].empty() || bound->held())
    return fail(ERROR_ACCESS_DENIED);
  HANDLE held;
  if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &held, 0, FALSE,
                       DUPLICATE_SAME_ACCESS))
    return fail(ERROR_ACCESS_DENIED);
  bound->handle = held;
  bound->identity = identity_of(held);
  bound->path = paths_[handle];
  if (!bound->identity.known || !facts_of(held, &bound->facts) ||
      (check_path && !still_names(bound->path, bound->identity))) {
    release(bound);
    return fail(ERROR_ACCESS_DENIED);
  }
  return DosError::kNone;
}

void Win32Files::release(Bound* bound) {
  if (bound->held()) CloseHandle(bound->handle);
  *bound = Bound{};
}

bool Win32Files::written_since_bound(const Bound& bound) {
  FileFacts now;
  return !facts_of(bound.handle, &now) || now.size != bound.facts.size ||
         now.written != bound.facts.written;
}

bool Win32Files::mark_for_deletion(HANDLE file, bool marked) {
  FILE_DISPOSITION_INFO disposition{BOOLEAN(marked ? TRUE : FALSE)};
  return SetFileInformationByHandle(file, kDispositionInfo, &disposition, sizeof disposition) != 0;
}

DosError Win32Files::bind_target(uint16_t handle) {
  DosError error = bind(handle, &target_);
  if (error != DosError::kNone || output_file_.empty() || output_file_ == "-") return error;
  return bind_output();
}

DosError Win32Files::bind_output() {
  std::wstring path = full_path_of(from_oem(output_file_.c_str()));
  if (path.empty()) return fail_last();
  // As the target is held: no other program writes it meanwhile.
  DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE;
  HANDLE h =
      CreateFileW(path.c_str(), GENERIC_READ | DELETE, share, nullptr, OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
    // A new file, made only when the scratch file takes its name.
    release(&target_);
    target_.path = path;
    output_new_ = true;
    return DosError::kNone;
  }
  if (h == INVALID_HANDLE_VALUE) return fail_last();
  FileIdentity identity = identity_of(h);
  if (identity == target_.identity) {
    CloseHandle(h);
    return DosError::kNone;
  }
  FileFacts facts;
  if (!identity.known || GetFileType(h) != FILE_TYPE_DISK || !facts_of(h, &facts)) {
    CloseHandle(h);
    return fail(ERROR_ACCESS_DENIED);
  }
  // A link's own file takes the coloured text; the link stays.
  std::wstring opened = final_path_of(h);
  release(&target_);
  target_.handle = h;
  target_.identity = identity;
  target_.path = opened.empty() ? path : opened;
  target_.facts = facts;
  return DosError::kNone;
}

DosError Win32Files::copy_to_output() {
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(scratch_.handle, start, nullptr, FILE_BEGIN)) return fail_last();
  static char buffer[1 << 16];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(scratch_.handle, buffer, sizeof buffer, &n, nullptr)) return fail_last();
    if (n == 0) break;
    for (DWORD at = 0; at < n;) {
      DWORD written = 0;
      if (!WriteFile(output_stream_, buffer + at, n - at, &written, nullptr)) {
        DWORD error = GetLastError();
        // Windows says ERROR_NO_DATA of a pipe whose reader closed it; wine
        // ERROR_PIPE_NOT_CONNECTED.
        if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ||
            error == ERROR_PIPE_NOT_CONNECTED)
          reader_gone();
        return fail(error);
      }
      if (written == 0) return fail(ERROR_INVALID_FUNCTION);
      at += written;
    }
  }
  return discard_scratch();
}

void Win32Files::reader_gone() {
  // The reader stopped reading (a pager that quit, a head): the run ends
  // as a filter's then does, quietly, the file untouched and its scratch
  // file gone. Nothing the run did failed.
  discard_scratch();
  console_.leave();
  ExitProcess(0);
}

DosError Win32Files::bind_scratch(uint16_t handle, const char* name) {
  const std::wstring* path = path_of(view_entry(name));
  if (view_entry(name) != ViewEntry::kScratch || path == nullptr || *path != paths_[handle])
    return fail(ERROR_ACCESS_DENIED);
  // Made a moment ago under that path, shared with no one, and marked for
  // deletion: its path no longer opens it.
  return bind(handle, &scratch_, false);
}

DosError Win32Files::check_replace(const char* from, const char* to) {
  const std::wstring* source = path_of(view_entry(from));
  const std::wstring* target = path_of(view_entry(to));
  if (source == nullptr || target == nullptr) return DosError::kFileNotFound;
  HANDLE a = open_to_ask(*source), b = open_to_ask(*target);
  FileIdentity s = identity_of(a), t = identity_of(b);
  if (a != INVALID_HANDLE_VALUE) CloseHandle(a);
  if (b != INVALID_HANDLE_VALUE) CloseHandle(b);
  if (!s.known || !t.known) return DosError::kFileNotFound;
  return s.volume == t.volume ? DosError::kNone : DosError::kNotSameDevice;
}

DosError Win32Files::replace_bound() {
  pause_point("replace");
  if (!scratch_.held() || (!target_.held() && !output_new_)) return fail(ERROR_ACCESS_DENIED);
  if (!sauce_fixed(scratch_.handle)) return fail_last();
  if (output_file_ == "-") return copy_to_output();
  if (!output_new_) {
    FileFacts facts;
    if (!facts_of(target_.handle, &facts)) return fail_last();
    if (facts.attributes & FILE_ATTRIBUTE_READONLY) return fail(ERROR_ACCESS_DENIED);
    // Two drive letters may lie on one file system, where Windows would
    // rename from one to the other: DOS would not.
    if (target_.identity.volume != scratch_.identity.volume) return DosError::kNotSameDevice;
    // It had them from its creation; again should they have changed.
    DWORD rights = match_access_list(target_.handle, scratch_.handle);
    if (rights != ERROR_SUCCESS) return fail(rights);
    // Windows programs cannot write the held target; a program that passes
    // by Windows (wine's host) can, and what it wrote would be lost.
    if (written_since_bound(target_)) return fail(ERROR_SHARING_VIOLATION);
  }
  EnterCriticalSection(&binding_lock_);
  // From here the scratch file is kept, to take its name; after a failure
  // discard_scratch marks it again. One still marked would go with its
  // last handle once it is the target: it is never renamed so, and goes
  // as the run ends, the target untouched.
  DosError error = DosError::kNone;
  if (scratch_marked_ && !mark_for_deletion(scratch_.handle, false)) error = fail_last();
  if (error == DosError::kNone) scratch_marked_ = false;
  // Windows lets no other program rename or delete the held scratch file;
  // a program that passes by Windows (wine's host) could, and its file is
  // never moved. The target's path must still lead to the file read.
  if (error == DosError::kNone && (!still_names(scratch_.path, scratch_.identity) ||
                                   (!output_new_ && !still_names(target_.path, target_.identity))))
    error = fail(ERROR_ACCESS_DENIED);
  if (error == DosError::kNone && dry_run_) {
    // A dry run ends here, every check made: the target stays as it is.
    LeaveCriticalSection(&binding_lock_);
    return discard_scratch();
  }
  // A file held open, even by this run, could not be replaced.
  std::wstring path = target_.path;
  if (error == DosError::kNone && !backup_suffix_.empty() && !output_new_) {
    pause_point("backup");
    error = keep_backup(path);
    // A copy takes time: the path must still lead to the file read.
    if (error == DosError::kNone && !still_names(target_.path, target_.identity))
      error = fail(ERROR_ACCESS_DENIED);
  }
  if (error == DosError::kNone) {
    release(&target_);
    DWORD renamed = rename_held(scratch_.handle, path, !output_new_);
    if (renamed != ERROR_SUCCESS) error = fail(renamed);
  }
  if (error == DosError::kNone) {
    // The new name is written through before the run says it is done. The
    // file is the target now, whatever the flush says: it is no longer the
    // run's to discard, and a flush that fails is a Device I/O error (the
    // target may already be the coloured file), never a success.
    bool flushed = FlushFileBuffers(scratch_.handle) != 0;
    release(&scratch_);
    if (!flushed) error = fail(ERROR_INVALID_FUNCTION);
  }
  LeaveCriticalSection(&binding_lock_);
  return error;
}

DosError Win32Files::keep_backup(const std::wstring& path) {
  std::wstring backup = path + from_oem(backup_suffix_.c_str());
  // The held file itself linked under the backup's name, in place of an
  // older backup, in one step: the file the run read whatever its path
  // leads to now, and nothing left behind should the run be killed.
  // A link is made through a handle that may write the file's attributes,
  // as Windows's own linking opens it: the same file, opened again.
  HANDLE linker = ReOpenFile(target_.handle, FILE_WRITE_ATTRIBUTES | SYNCHRONIZE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
  DWORD linked = link_held(linker != INVALID_HANDLE_VALUE ? linker : target_.handle, backup);
  if (linker != INVALID_HANDLE_VALUE) CloseHandle(linker);
  if (linked == ERROR_SUCCESS) return DosError::kNone;
  // Where the file system has no links: a copy of the held file, made
  // as the scratch file is (a name of its own, marked for deletion until
  // it takes the backup's name in one step).
  std::wstring name;
  DWORD made = ERROR_SUCCESS;
  HANDLE copy = create_own_entry(directory_of(path),
                                 GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC, &name, &made);
  if (copy == INVALID_HANDLE_VALUE) return fail(made);
  // A file system that keeps no mark: the copy is removed by its name
  // after a failure (a name of its own, which nothing else made).
  bool marked = mark_for_deletion(copy, true);
  DWORD error = copy_held(target_.handle, copy);
  if (error == ERROR_SUCCESS) error = match_access_list(target_.handle, copy);
  if (error == ERROR_SUCCESS && !FlushFileBuffers(copy)) error = GetLastError();
  if (error == ERROR_SUCCESS && marked && !mark_for_deletion(copy, false)) error = GetLastError();
  if (error == ERROR_SUCCESS) {
    error = rename_held(copy, backup, true);
    if (error != ERROR_SUCCESS && marked) mark_for_deletion(copy, true);
  }
  CloseHandle(copy);
  if (error != ERROR_SUCCESS && !marked) DeleteFileW(name.c_str());
  return error == ERROR_SUCCESS ? DosError::kNone : fail(error);
}

DWORD Win32Files::copy_held(HANDLE from, HANDLE to) {
  static char buffer[1 << 16];
  for (uint64_t at = 0;;) {
    long long n = read_at_offset(from, at, buffer, sizeof buffer);
    if (n < 0) return GetLastError();
    if (n == 0) return ERROR_SUCCESS;
    if (!write_at_offset(to, at, buffer, size_t(n))) return GetLastError();
    at += uint64_t(n);
  }
}

DosError Win32Files::discard_scratch() {
  EnterCriticalSection(&binding_lock_);
  DosError error = discard_held_scratch();
  LeaveCriticalSection(&binding_lock_);
  return error;
}

void Win32Files::end_from_outside() {
  // The file goes when the process's handles close, which is at once; the
  // binding stays as it is for the thread that the process still runs.
  EnterCriticalSection(&binding_lock_);
  if (scratch_.held() && still_names(scratch_.path, scratch_.identity))
    mark_for_deletion(scratch_.handle, true);
  LeaveCriticalSection(&binding_lock_);
}

DosError Win32Files::discard_held_scratch() {
  if (!scratch_.held()) return DosError::kNone;
  DosError error = DosError::kNone;
  // Only the run's own file, and only while its name still leads to it (a
  // file still marked cannot be opened by its name, and goes anyway):
  // deleted when its last handle closes.
  if (still_names(scratch_.path, scratch_.identity) && !mark_for_deletion(scratch_.handle, true)) {
    error = fail_last();
    // A file system that keeps no mark: removed by its name once closed,
    // where that name still leads to it.
    FileIdentity identity = scratch_.identity;
    std::wstring path = scratch_.path;
    release(&scratch_);
    if (!scratch_marked_ && still_names(path, identity) && DeleteFileW(path.c_str()))
      error = DosError::kNone;
    return error;
  }
  release(&scratch_);
  return error;
}

// The access list of the file that `from` opened on the file `to`, where
// the two differ: the same entries, protected from inheritance only where
// `from`'s are, so that what `from` inherits from its folder stays
// inherited. (Windows takes entries marked inherited from the folder
// again; the scratch file lies in the folder of the file it replaces.) A
// file that inherits all it has, beside the file, has the same list
// already and is left alone: under wine, where rights are a Unix mode and
// a list set anew is a mode derived from it, it keeps its mode.
DWORD Win32Files::match_access_list(HANDLE from, HANDLE to) {
  AccessList theirs, ours;
  DWORD got = read_access_list(from, &theirs);
  if (got != ERROR_SUCCESS) return got;
  got = read_access_list(to, &ours);
  if (got != ERROR_SUCCESS) return got;
  bool same = (theirs.control & SE_DACL_PROTECTED) == (ours.control & SE_DACL_PROTECTED);
  if (same && (ours.acl == nullptr || theirs.acl == nullptr))
    same = ours.acl == theirs.acl;
  else if (same)
    same = ours.acl->AclSize == theirs.acl->AclSize &&
           memcmp(ours.acl, theirs.acl, theirs.acl->AclSize) == 0;
  if (same) return ERROR_SUCCESS;
  SECURITY_INFORMATION what = DACL_SECURITY_INFORMATION;
  what |= (theirs.control & SE_DACL_PROTECTED) ? PROTECTED_DACL_SECURITY_INFORMATION
                                               : UNPROTECTED_DACL_SECURITY_INFORMATION;
  return set_access_list(to, what, theirs.acl);
}

namespace {

// FILE_RENAME_INFO or FILE_LINK_INFORMATION, which share one layout, for
// the NT form of `path`: \??\C:\..., or \??\UNC\server\share\...
std::vector<uint8_t> name_information(const std::wstring& path, DWORD flags) {
  std::wstring plain = without_long_prefix(path);
  std::wstring nt_name =
      plain.compare(0, 2, L"\\\\") == 0 ? L"\\??\\UNC\\" + plain.substr(2) : L"\\??\\" + plain;
  std::vector<uint8_t> buffer(sizeof(RenameInformation) + nt_name.size() * sizeof(WCHAR), 0);
  RenameInformation* info = reinterpret_cast<RenameInformation*>(buffer.data());
  info->flags = flags;
  info->root = nullptr;
  info->name_length = DWORD(nt_name.size() * sizeof(WCHAR));
  memcpy(info->name, nt_name.c_str(), (nt_name.size() + 1) * sizeof(WCHAR));
  return buffer;
}

}  // namespace

DWORD Win32Files::link_held(HANDLE file, const std::wstring& path) {
  // No Win32 call links a file by its handle; ntdll's own does.
  constexpr FILE_INFORMATION_CLASS kFileLinkInformation = FILE_INFORMATION_CLASS(11);
  std::vector<uint8_t> info = name_information(path, kReplaceIfExists);
  IO_STATUS_BLOCK io{};
  NTSTATUS status =
      NtSetInformationFile(file, &io, info.data(), ULONG(info.size()), kFileLinkInformation);
  return NT_SUCCESS(status) ? DWORD(ERROR_SUCCESS) : RtlNtStatusToDosError(status);
}

DWORD Win32Files::rename_held(HANDLE file, const std::wstring& target, bool replacing) {
  // POSIX semantics replace a target that others hold open (Windows 10);
  // where that is not known, the plain replacing rename.
  std::vector<uint8_t> buffer =
      name_information(target, replacing ? kReplaceIfExists | kPosixSemantics : kPosixSemantics);
  RenameInformation* info = reinterpret_cast<RenameInformation*>(buffer.data());
  if (SetFileInformationByHandle(file, kRenameInfoEx, info, DWORD(buffer.size())))
    return ERROR_SUCCESS;
  DWORD error = GetLastError();
  if (refused_as_unknown(error)) {
    info->flags = replacing ? TRUE : FALSE;  // ReplaceIfExists, a BOOLEAN in the first byte
    if (SetFileInformationByHandle(file, kRenameInfo, info, DWORD(buffer.size())))
      return ERROR_SUCCESS;
    error = GetLastError();
  }
  return error;
}

}  // namespace huecoat
