// SPDX-License-Identifier: MIT
// DOS file services on Windows files.
#include "platform/win32/win32_files.h"

#include "platform/fault_reports.h"
#include "platform/host/check_files.h"
#include "platform/host/dos_names.h"
#include "platform/win32/win32_command_line.h"
#include "platform/win32/win32_names.h"
#include "platform/win32/win32_text.h"

namespace huecoat {

namespace {

// Win32 error codes below this are DOS's own, with DOS's meaning.
constexpr DWORD kFirstWindowsError = 90;
constexpr DWORD kFirstCriticalError = ERROR_WRITE_PROTECT;  // 19 to 31, as INT 24h numbers them
constexpr DWORD kLastCriticalError = ERROR_GEN_FAILURE;

}  // namespace

namespace {

// What a search found, as DOS names it: the short name where the long one
// is not one, in capitals.
void fill_found(FoundFile* found, const WIN32_FIND_DATAW& data) {
  const wchar_t* name = data.cAlternateFileName[0] != 0 ? data.cAlternateFileName : data.cFileName;
  std::string dos_name = dos_upper(to_oem(name)).substr(0, sizeof found->name - 1);
  memcpy(found->name, dos_name.c_str(), dos_name.size() + 1);
  uint8_t attribute = 0;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_READONLY) attribute |= kAttrReadOnly;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) attribute |= kAttrHidden;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) attribute |= kAttrSystem;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) attribute |= kAttrDirectory;
  found->attribute = attribute;
}

// Whether a search with attribute `wanted` finds the entry, as DOS's does.
bool searchable(const WIN32_FIND_DATAW& data, uint8_t wanted) {
  if (wcscmp(data.cFileName, L".") == 0 || wcscmp(data.cFileName, L"..") == 0) return false;
  DWORD special = data.dwFileAttributes &
                  (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DIRECTORY);
  if (special == 0) return true;
  if ((special & FILE_ATTRIBUTE_HIDDEN) && !(wanted & kAttrHidden)) return false;
  if ((special & FILE_ATTRIBUTE_SYSTEM) && !(wanted & kAttrSystem)) return false;
  if ((special & FILE_ATTRIBUTE_DIRECTORY) && !(wanted & kAttrDirectory)) return false;
  return true;
}

}  // namespace

Win32Files::Win32Files(const RunRequest& request, Win32Console& console) : console_(console) {
  if (request.names_file) {
    // Windows finds the file, by its name in UTF-16 (any character, not only
    // the console's code page); the run is given its name in the DOS view.
    std::wstring word = windows_file_word(request);
    file_word_ = to_utf8(word);
    name_ = resolve_windows_word(word);
  }
  for (DWORD i = 0; i < 3; ++i) {
    static const DWORD kStd[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    handles_[i] = GetStdHandle(kStd[i]);
  }
  InitializeCriticalSection(&binding_lock_);
  output_file_ = request.output;
  dry_run_ = request.dry_run;
  reading_.set(request.from_utf8, request.force);
  backup_suffix_ = request.backup;
  if (output_file_ == "-") output_stream_ = handles_[kStandardOutput];
  if (!request.quiet) return;
  // Quiet: standard output, which would get the credit, the echo and the
  // report, goes nowhere; with it, no key is awaited. Standard error still
  // gets the diagnostic.
  handles_[kStandardOutput] = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, 0, nullptr);
  SetStdHandle(STD_OUTPUT_HANDLE, handles_[kStandardOutput]);
}

DosError Win32Files::fail(DWORD error, bool on_disk) {
  // A step that failed without saying why (a short write that Windows took
  // for a success) is still a failure.
  if (error == ERROR_SUCCESS) error = ERROR_INVALID_FUNCTION;
  extended_ = uint16_t(error < kFirstWindowsError ? error : 0);
  if (error >= kFirstCriticalError && error <= kLastCriticalError)
    critical_error(CriticalError(error - kFirstCriticalError), on_disk);
  DosError code;
  switch (error) {
    case ERROR_NO_MEDIA_IN_DRIVE:
    case ERROR_DEVICE_NOT_CONNECTED:
      extended_ = ERROR_NOT_READY;
      critical_error(CriticalError::kNotReady, on_disk);
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      code = DosError::kAccessDenied;  // DOS names the sharing in its extended error
      break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      extended_ = uint16_t(DosError::kCannotMake);
      code = DosError::kAccessDenied;
      break;
    case ERROR_ALREADY_EXISTS:
      code = DosError::kFileExists;
      break;
    case ERROR_INVALID_NAME:
      code = DosError::kFileNotFound;
      break;
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
    case ERROR_CANT_RESOLVE_FILENAME:
      code = DosError::kPathNotFound;
      break;
    case ERROR_DIR_NOT_EMPTY:
    case ERROR_DELETE_PENDING:
    case ERROR_USER_MAPPED_FILE:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_CANT_ACCESS_FILE:
      code = DosError::kAccessDenied;
      break;
    default:
      code = error < kFirstWindowsError ? DosError(error) : DosError::kInvalidFunction;
      break;
  }
  if (extended_ == 0) extended_ = uint16_t(code);
  return code;
}

HANDLE Win32Files::handle_of(uint16_t handle) const {
  return handle < kHandles && handles_[handle] != nullptr ? handles_[handle] : INVALID_HANDLE_VALUE;
}

DosError Win32Files::new_handle(HANDLE h, uint16_t* handle) {
  // DOS gives the first free handle after the five standard ones.
  for (uint16_t i = 5; i < kHandles; ++i) {
    if (handles_[i] == nullptr) {
      handles_[i] = h;
      *handle = i;
      return DosError::kNone;
    }
  }
  CloseHandle(h);
  return DosError::kTooManyOpenFiles;
}

// The run's view: drive C:, whose root is the target's directory and its
// current directory too.
uint8_t Win32Files::current_drive() {
  return 2;
}

DosError Win32Files::current_directory(uint8_t drive, char* text, size_t capacity) {
  if (drive != 3) return DosError::kInvalidDrive;
  if (capacity > 0) text[0] = 0;
  return DosError::kNone;
}

const std::wstring* Win32Files::path_of(ViewEntry entry) const {
  if (entry == ViewEntry::kTarget && name_.verdict == NameVerdict::kFound) return &name_.path;
  if (entry == ViewEntry::kScratch && !scratch_path_.empty()) return &scratch_path_;
  return nullptr;
}

std::wstring Win32Files::view_directory() const {
  if (name_.verdict == NameVerdict::kFound) return directory_of(name_.path);
  std::wstring here = huecoat::current_directory();
  return here.empty() ? here : long_form(here);
}

std::wstring Win32Files::scratch_directory() const {
  if (!scratch_directory_.empty()) return scratch_directory_;
  if (name_.verdict != NameVerdict::kFound || output_file_.empty() || output_file_ == "-")
    return view_directory();
  // With -o, beside the output file, on whatever volume it lies: the output
  // is replaced whole or not at all, and the target only read. The output
  // that is the target itself is replaced in place.
  std::wstring output = full_path_of(from_oem(output_file_.c_str()));
  if (output.empty()) return view_directory();
  HANDLE a = open_to_ask(output), b = open_to_ask(name_.path);
  bool itself = a != INVALID_HANDLE_VALUE && identity_of(a) == identity_of(b);
  // An output that is a link: beside the file it leads to.
  std::wstring opened = a != INVALID_HANDLE_VALUE ? final_path_of(a) : std::wstring();
  if (!opened.empty()) output = opened;
  if (a != INVALID_HANDLE_VALUE) CloseHandle(a);
  if (b != INVALID_HANDLE_VALUE) CloseHandle(b);
  if (itself) return view_directory();
  // A directory that is not there is the output's binding to tell.
  std::wstring directory = directory_of(output);
  DWORD attributes = GetFileAttributesW(directory.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    return view_directory();
  return directory;
}

namespace {

// What a name that is no entry of the view finds: nothing on C:, and no
// path on a drive that is not there.
DosError outside_view(const char* name) {
  return name[0] == 'C' && name[1] == ':' ? DosError::kFileNotFound : DosError::kPathNotFound;
}

}  // namespace

long long read_at_offset(void* file, uint64_t offset, void* buffer, size_t size) {
  OVERLAPPED at{};
  at.Offset = DWORD(offset);
  at.OffsetHigh = DWORD(offset >> 32);
  DWORD got = 0;
  DWORD want = size > 0x40000000 ? 0x40000000 : DWORD(size);
  if (ReadFile(static_cast<HANDLE>(file), buffer, want, &got, &at)) return got;
  return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

bool write_at_offset(void* file, uint64_t offset, const void* bytes, size_t size) {
  for (size_t done = 0; done < size;) {
    OVERLAPPED at{};
    at.Offset = DWORD(offset + done);
    at.OffsetHigh = DWORD((offset + done) >> 32);
    DWORD put = 0;
    DWORD want = size - done > 0x40000000 ? 0x40000000 : DWORD(size - done);
    if (!WriteFile(static_cast<HANDLE>(file), static_cast<const uint8_t*>(bytes) + done, want, &put,
                   &at))
      return false;
    if (put == 0) {
      // Nothing written on a disk file: the disk has no room.
      SetLastError(ERROR_HANDLE_DISK_FULL);
      return false;
    }
    done += put;
  }
  return true;
}

HANDLE create_own_entry(std::wstring directory, DWORD access, std::wstring* path, DWORD* error) {
  if (!directory.empty() && directory.back() != L'\\') directory += L'\\';
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint32_t random = GetTickCount() ^ (uint32_t(GetCurrentProcessId()) << 16);
    LARGE_INTEGER counter;
    if (QueryPerformanceCounter(&counter)) random ^= uint32_t(counter.QuadPart * 2654435761u);
    std::string made = scratch_entry_name(GetCurrentProcessId(), random + uint32_t(attempt));
    *path = directory + std::wstring(made.begin(), made.end());
    HANDLE h =
        CreateFileW(path->c_str(), access, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    *error = GetLastError();
    if (*error != ERROR_FILE_EXISTS && *error != ERROR_ALREADY_EXISTS) return h;
  }
  *error = ERROR_FILE_EXISTS;
  return INVALID_HANDLE_VALUE;
}

DosError Win32Files::open(const char* name, uint8_t access, uint16_t* handle) {
  ViewEntry entry = view_entry(name);
  if (entry == ViewEntry::kTarget && name_.verdict != NameVerdict::kFound)
    return name_.verdict == NameVerdict::kNoPath ? DosError::kPathNotFound
                                                 : DosError::kFileNotFound;
  const std::wstring* path = path_of(entry);
  if (path == nullptr) return outside_view(name);
  bool writing = (access & 3) != 0;
  // Reading keeps the rights to ask for the file's access list, which the
  // scratch file takes over.
  DWORD want = writing ? GENERIC_WRITE : GENERIC_READ | READ_CONTROL;
  // A file being read is shared with readers only (and with a rename or
  // delete, which the identity checks catch): no other program writes it
  // meanwhile, so nothing it writes can be lost when the coloured copy
  // takes its place. One that writes it already keeps the run out.
  DWORD share = writing ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ | FILE_SHARE_DELETE;
  HANDLE h = CreateFileW(path->c_str(), want, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail_last();
  // Only files on a disk are files here: anything else could hang the run
  // or never end.
  FileFacts facts;
  if (GetFileType(h) != FILE_TYPE_DISK || !facts_of(h, &facts) ||
      (facts.attributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (writing && (facts.attributes & FILE_ATTRIBUTE_READONLY))) {
    CloseHandle(h);
    return fail(ERROR_ACCESS_DENIED);
  }
  // With --from-utf8, a target whose text the PC's code page cannot hold
  // is refused as it is opened, read through this very handle.
  bool target = entry == ViewEntry::kTarget && !writing;
  if (target && reading_.from_utf8()) {
    std::string why = utf8_refusal(h, read_at_offset);
    LARGE_INTEGER start{};
    if (why.empty() && !SetFilePointerEx(h, start, nullptr, FILE_BEGIN)) {
      DWORD error = GetLastError();
      CloseHandle(h);
      return fail(error);
    }
    if (!why.empty()) {
      CloseHandle(h);
      failure_note_ = why;
      return DosError::kAccessDenied;
    }
  }
  // The run binds the file its handle opened: a link's own file, in its
  // own directory, is the one coloured and replaced, the link left as it
  // is.
  if (target) {
    std::wstring opened = final_path_of(h);
    if (!opened.empty()) name_.path = opened;
  }
  DosError error = new_handle(h, handle);
  if (error == DosError::kNone) paths_[*handle] = *path;
  if (error == DosError::kNone && target) {
    target_read_ = *handle;
    reading_.restart();
  }
  return error;
}

DosError Win32Files::create(const char* name, uint8_t attribute, uint16_t* handle) {
  ViewEntry entry = view_entry(name);
  if (entry == ViewEntry::kScratch && path_of(entry) == nullptr)
    return create_new(name, attribute, handle);
  const std::wstring* path = path_of(entry);
  if (path == nullptr) return outside_view(name);
  DWORD attributes = GetFileAttributesW(path->c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)))
    return fail(ERROR_ACCESS_DENIED);
  HANDLE h = CreateFileW(path->c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return fail_last();
  return new_handle(h, handle);
}

DosError Win32Files::create_new(const char* name, uint8_t, uint16_t* handle) {
  ViewEntry entry = view_entry(name);
  if (entry == ViewEntry::kTarget)
    return path_of(entry) ? fail(ERROR_FILE_EXISTS) : outside_view(name);
  if (entry != ViewEntry::kScratch) return outside_view(name);
  if (!scratch_path_.empty()) return fail(ERROR_FILE_EXISTS);
  // A name of its own beside the file it replaces, made exclusively:
  // nothing that appears under it meanwhile is opened, and no one else
  // opens, renames or deletes the file while it is open.
  std::wstring place = scratch_directory(), path;
  // Read access for -o -, whose text is read back from it. Shared with no
  // one, its text is no one else's to read while it is held, which is from
  // here to its end; it takes the rights of the file it replaces at once,
  // and a new output's are a new file's in its folder.
  DWORD made = ERROR_SUCCESS;
  HANDLE h = create_own_entry(
      place, GENERIC_READ | GENERIC_WRITE | DELETE | READ_CONTROL | WRITE_DAC, &path, &made);
  if (h == INVALID_HANDLE_VALUE) return fail(made);
  // Gone when its last handle closes, however the run ends, until it is
  // about to take the target's place.
  // (A file system that keeps no such mark: the file is removed by its
  // name at a failure.)
  scratch_marked_ = mark_for_deletion(h, true);
  HANDLE rights = replaced_for_rights();
  DWORD refused = rights == INVALID_HANDLE_VALUE ? 0 : match_access_list(rights, h);
  if (rights != INVALID_HANDLE_VALUE) CloseHandle(rights);
  if (refused != ERROR_SUCCESS) {
    CloseHandle(h);
    if (!scratch_marked_) DeleteFileW(path.c_str());
    return fail(refused);
  }
  // Without a free handle the file is closed, and gone with its mark.
  DosError result = new_handle(h, handle);
  if (result != DosError::kNone) {
    if (!scratch_marked_) DeleteFileW(path.c_str());
    return result;
  }
  paths_[*handle] = path;
  scratch_path_ = path;
  scratch_directory_ = place;
  return DosError::kNone;
}

HANDLE Win32Files::replaced_for_rights() const {
  if (!output_file_.empty() && output_file_ != "-") {
    std::wstring path = full_path_of(from_oem(output_file_.c_str()));
    if (path.empty()) return INVALID_HANDLE_VALUE;
    return CreateFileW(path.c_str(), READ_CONTROL,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  }
  HANDLE held = INVALID_HANDLE_VALUE;
  if (target_read_ < 0 ||
      !DuplicateHandle(GetCurrentProcess(), handle_of(uint16_t(target_read_)), GetCurrentProcess(),
                       &held, 0, FALSE, DUPLICATE_SAME_ACCESS))
    return INVALID_HANDLE_VALUE;
  return held;
}

DosError Win32Files::close(uint16_t handle) {
  if (handle == kStandardOutput) console_.flush_output();
  HANDLE h = handle_of(handle);
  if (h == INVALID_HANDLE_VALUE) return DosError::kInvalidHandle;
  handles_[handle] = nullptr;
  paths_[handle].clear();
  if (int(handle) == target_read_) target_read_ = -1;
  if (!CloseHandle(h)) return fail_last();
  return DosError::kNone;
}

DosError Win32Files::read(uint16_t handle, void* buffer, size_t count, size_t* done) {
  if (int(handle) != target_read_) return read_raw(handle, buffer, count, done);
  return reading_.read(buffer, count, done, &failure_note_, [&](void* into, size_t n, size_t* got) {
    return read_raw(handle, into, n, got);
  });
}

DosError Win32Files::read_raw(uint16_t handle, void* buffer, size_t count, size_t* done) {
  HANDLE h = handle_of(handle);
  *done = 0;
  while (*done < count) {
    DWORD n = 0;
    DWORD want = DWORD(count - *done);
    if (!ReadFile(h, static_cast<uint8_t*>(buffer) + *done, want, &n, nullptr)) {
      DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF || error == ERROR_BROKEN_PIPE) break;
      return fail(error);
    }
    if (n == 0) break;
    *done += n;
  }
  return DosError::kNone;
}

DosError Win32Files::write(uint16_t handle, const void* buffer, size_t count, size_t* done) {
  *done = 0;
  if (handle == kStandardOutput) {
    console_.write_standard_output(static_cast<const uint8_t*>(buffer), count);
    // A handle write is a whole of its own: on the console, a sequence it
    // left open goes no further.
    if (console_.output_is_console()) console_.end_echo();
    *done = count;
    return DosError::kNone;
  }
  HANDLE h = handle_of(handle);
  if (h == INVALID_HANDLE_VALUE) return DosError::kInvalidHandle;
  if (count == 0) {
    if (!SetEndOfFile(h)) return fail_last();
    return DosError::kNone;
  }
  while (*done < count) {
    DWORD n = 0;
    if (!WriteFile(h, static_cast<const uint8_t*>(buffer) + *done, DWORD(count - *done), &n,
                   nullptr)) {
      DWORD error = GetLastError();
      // A full disk is a short write, as DOS reports it.
      if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) break;
      return fail(error);
    }
    if (n == 0) break;
    *done += n;
  }
  return DosError::kNone;
}

DosError Win32Files::seek(uint16_t handle, int32_t offset, uint8_t method, uint32_t* position) {
  static const DWORD kMethod[3] = {FILE_BEGIN, FILE_CURRENT, FILE_END};
  if (method > 2) return DosError::kInvalidFunction;
  LARGE_INTEGER to, now;
  to.QuadPart = offset;
  if (!SetFilePointerEx(handle_of(handle), to, &now, kMethod[method])) return fail_last();
  // Read again from the start, the target's text is converted anew.
  if (int(handle) == target_read_ && now.QuadPart == 0) {
    reading_.restart();
  }
  *position = uint32_t(now.QuadPart);
  return DosError::kNone;
}

DosError Win32Files::device_info(uint16_t handle, uint16_t* info) {
  HANDLE h = handle_of(handle);
  if (h == INVALID_HANDLE_VALUE) return DosError::kInvalidHandle;
  switch (GetFileType(h)) {
    case FILE_TYPE_CHAR:
      *info = kDeviceIsCharacter;
      // The console is the display's own console alone.
      if (console_.is_this_console(h)) *info |= kDeviceIsConsoleInput | kDeviceIsConsoleOutput;
      return DosError::kNone;
    case FILE_TYPE_DISK:
    case FILE_TYPE_PIPE:
      *info = current_drive();
      return DosError::kNone;
    default:
      return fail_last();
  }
}

DosError Win32Files::set_device_info(uint16_t, uint16_t) {
  return DosError::kNone;
}

DosError Win32Files::commit(uint16_t handle) {
  HANDLE h = handle_of(handle);
  if (h == INVALID_HANDLE_VALUE) return DosError::kInvalidHandle;
  if (GetFileType(h) != FILE_TYPE_DISK || FlushFileBuffers(h)) return DosError::kNone;
  DWORD error = GetLastError();
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return DosError::kDiskFull;
  return fail(error);
}

uint16_t Win32Files::extended_error() {
  return extended_;
}

// The view holds two entries; a search finds the one it names.
DosError Win32Files::find_first(const char* pattern, uint8_t attribute, FoundFile* found) {
  ViewEntry entry = view_entry(pattern);
  const std::wstring* path = path_of(entry);
  if (path == nullptr) return DosError::kNoMoreFiles;
  WIN32_FIND_DATAW data;
  HANDLE one = FindFirstFileW(path->c_str(), &data);
  if (one == INVALID_HANDLE_VALUE) return DosError::kNoMoreFiles;
  FindClose(one);
  if (!searchable(data, attribute)) return DosError::kNoMoreFiles;
  fill_found(found, data);
  const char* alias = entry == ViewEntry::kTarget ? "FILE" : "TEMP";
  memcpy(found->name, alias, strlen(alias) + 1);
  return DosError::kNone;
}

// The view's two entries are found one at a time, each by its own name.
DosError Win32Files::find_next(FoundFile*) {
  return DosError::kNoMoreFiles;
}

DosError Win32Files::remove(const char* name) {
  const std::wstring* path = path_of(view_entry(name));
  if (path == nullptr) return outside_view(name);
  DWORD attributes = GetFileAttributesW(path->c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return fail_last();
  if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))
    return fail(ERROR_ACCESS_DENIED);
  if (!DeleteFileW(path->c_str())) return fail_last();
  return DosError::kNone;
}

// The scratch file lies beside the target: one directory, one volume.
DosError Win32Files::rename(const char* from, const char* to) {
  const std::wstring* source = path_of(view_entry(from));
  const std::wstring* target = path_of(view_entry(to));
  if (source == nullptr) return outside_view(from);
  if (target == nullptr) return DosError::kPathNotFound;
  // Never over an existing file, as DOS.
  if (!MoveFileExW(source->c_str(), target->c_str(), 0)) return fail_last();
  return DosError::kNone;
}

void Win32Files::disk_reset() {}

bool Win32Files::same_file(uint16_t handle, const char* name) {
  const std::wstring* path = path_of(view_entry(name));
  if (path == nullptr) return false;
  HANDLE h = open_to_ask(*path);
  if (h == INVALID_HANDLE_VALUE) return false;
  bool same = identity_of(h) == identity_of(handle_of(handle));
  CloseHandle(h);
  return same;
}

}  // namespace huecoat
