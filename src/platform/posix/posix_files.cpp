// DOS file services on POSIX files.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/critical_errors.h"
#include "platform/posix/host_names.h"
#include "platform/posix/posix_dos.h"
#include "platform/posix/several_files.h"
#include "platform/posix/system_specific.h"

namespace huecoat {

namespace {

constexpr uint8_t kDriveC = 2;

// Written data is handed to the disk every few MiB while the copy goes on,
// so that the flush at the close finds little left to write.
constexpr size_t kWriteBackEvery = 8u << 20;

// DOS knows a file as read-only when its owner may not write it; the
// process's own rights (root's, say) do not enter into it.
bool is_read_only(const struct stat& st) {
  return (st.st_mode & S_IWUSR) == 0;
}

std::string directory_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 0x20);
  return s;
}

void fill_found(FoundFile* found, const std::string& name, uint8_t attribute) {
  std::string dos_name = upper(name).substr(0, sizeof found->name - 1);
  memcpy(found->name, dos_name.c_str(), dos_name.size() + 1);
  found->attribute = attribute;
}

// The attribute DOS would give a host entry, and whether a search with
// `wanted` finds it. Entries that are neither files nor directories count as
// system files.
bool searchable(const struct stat& st, uint8_t wanted, uint8_t* attribute) {
  if (S_ISDIR(st.st_mode)) {
    *attribute = kAttrDirectory;
  } else if (S_ISREG(st.st_mode)) {
    *attribute = is_read_only(st) ? kAttrReadOnly : 0;
  } else {
    *attribute = kAttrSystem;
  }
  return (*attribute & (kAttrDirectory | kAttrSystem)) == 0 || (*attribute & wanted) != 0;
}

// Whether a search with `wanted` finds the entry at `path`, and its attribute.
bool entry_found(const std::string& path, uint8_t wanted, uint8_t* attribute) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0) {
    // A link that leads nowhere is still an entry of that name.
    *attribute = kAttrSystem;
    return (wanted & kAttrSystem) != 0;
  }
  return searchable(st, wanted, attribute);
}

}  // namespace

DosError PosixDos::fail(int error_number, bool on_disk) {
  DosError code;
  extended_ = 0;
  switch (error_number) {
    case EROFS:
      host_critical_error(HostFailure::kReadOnlyMedium, true, &extended_);
    case EIO:
      host_critical_error(HostFailure::kDeviceFailure, on_disk, &extended_);
    case ENOENT:
    case ENODEV:
    case ENXIO:
      code = DosError::kFileNotFound;
      break;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      code = DosError::kPathNotFound;
      break;
    case ETXTBSY:
      extended_ = uint16_t(DosError::kSharingViolation);
      code = DosError::kAccessDenied;
      break;
    case EAGAIN:
      extended_ = uint16_t(DosError::kLockViolation);
      code = DosError::kAccessDenied;
      break;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:  // a mount point, say
      code = DosError::kAccessDenied;
      break;
    case EMFILE:
    case ENFILE:
      code = DosError::kTooManyOpenFiles;
      break;
    case EBADF:
      code = DosError::kInvalidHandle;
      break;
    case EXDEV:
      code = DosError::kNotSameDevice;
      break;
    case EEXIST:
      code = DosError::kFileExists;
      break;
    case ENOSPC:
    case EDQUOT:
      extended_ = uint16_t(DosError::kCannotMake);
      code = DosError::kAccessDenied;
      break;
    case ENOMEM:
      code = DosError::kInsufficientMemory;
      break;
    default:
      code = DosError::kInvalidFunction;
      break;
  }
  if (extended_ == 0) extended_ = uint16_t(code);
  return code;
}

uint8_t PosixDos::current_drive() {
  return kDriveC;
}

DosError PosixDos::current_directory(uint8_t drive, char* text, size_t capacity) {
  if (drive != kDriveC + 1) return DosError::kInvalidDrive;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) {
    if (errno == ENOENT) return DosError::kPathNotFound;
    if (errno != ERANGE && errno != ENAMETOOLONG) return fail(errno);
    // Longer than even the host's paths: a directory whose name could never
    // be a DOS one, as the name rules find when they add it. Its bytes are
    // never used.
    memset(text, 'X', capacity - 1);
    text[capacity - 1] = 0;
    return DosError::kNone;
  }
  const char* p = cwd + 1;  // DOS gives the path without its root
  size_t n = 0;
  for (; *p != 0 && n + 1 < capacity; ++p) text[n++] = *p == '/' ? '\\' : *p;
  // A directory too long for a DOS name comes out too long to be used.
  text[n] = 0;
  return DosError::kNone;
}

DosError PosixDos::open(const char* name, uint8_t access, uint16_t* handle) {
  HostPath host = host_path(name);
  if (host.error != DosError::kNone) return host.error;
  if (!host.exists) return DosError::kFileNotFound;
  bool writing = (access & 3) != 0;
  struct stat st;
  if (stat(host.path.c_str(), &st) != 0) return fail(errno);
  if (writing && S_ISREG(st.st_mode) && is_read_only(st)) return fail(EACCES);
  // A socket is no file either, though it cannot even be opened.
  if (S_ISSOCK(st.st_mode)) return fail(EACCES);
  // Never block on a FIFO or a device while it is looked at.
  int flags = (writing ? O_WRONLY : O_RDONLY) | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int fd;
  do fd = ::open(host.path.c_str(), flags);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return fail(errno);
  // Only regular files are opened as files: a directory is refused as DOS
  // refuses it, and so is anything that could hang the run or never end.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fd > 0xFFFF) {
    ::close(fd);
    return fail(EACCES);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  opened_paths_.emplace_back(fd, host.path);
  *handle = uint16_t(fd);
  return DosError::kNone;
}

DosError PosixDos::create(const char* name, uint8_t, uint16_t* handle) {
  HostPath host = host_path(name);
  if (host.error != DosError::kNone) return host.error;
  struct stat st;
  if (host.exists && stat(host.path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && is_read_only(st))
    return fail(EACCES);
  int fd = ::open(host.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return fail(errno);
  *handle = uint16_t(fd);
  return DosError::kNone;
}

DosError PosixDos::create_new(const char* name, uint8_t, uint16_t* handle) {
  HostPath host = host_path(name);
  if (host.error != DosError::kNone) return host.error;
  if (host.exists) return fail(EEXIST);
  size_t slash = host.path.find_last_of('/');
  std::string entry = host.path.substr(slash + 1);
  if (entry.empty() || entry.size() >= sizeof scratch_.entry) return DosError::kPathNotFound;
  // The directory first: without a descriptor for it nothing is created.
  std::string where = directory_of(host.path);
  int directory = open_directory(where.c_str());
  if (directory < 0) return fail(errno);
  // The new file is this run's from the moment it exists: no signal comes
  // between its creation and the record that lets the run remove it.
  sigset_t ending, before;
  sigfillset(&ending);
  sigprocmask(SIG_BLOCK, &ending, &before);
  // Exclusive: nothing that appears under this name meanwhile is followed.
  int fd = openat(directory, entry.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  int error = fd < 0 ? errno : 0;
  struct stat st;
  if (fd >= 0 && fstat(fd, &st) != 0) {
    // Made a moment ago and not yet known by identity: it goes at once.
    error = errno;
    unlinkat(directory, entry.c_str(), 0);
    ::close(fd);
    fd = -1;
  }
  if (fd >= 0) {
    Bound made;
    made.directory = directory;
    strcpy(made.entry, entry.c_str());
    made.device = st.st_dev;
    made.inode = st.st_ino;
    scratch_ = made;
    scratch_handle_ = fd;
    scratch_done_ = 0;
    scratch_made_ = 1;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (fd < 0) {
    ::close(directory);
    return fail(error);
  }
  *handle = uint16_t(fd);
  return DosError::kNone;
}

DosError PosixDos::close(uint16_t handle) {
  if (handle == kStandardOutput) flush_output();
  if (handle == scratch_handle_) scratch_handle_ = -1;
  for (size_t i = 0; i < opened_paths_.size(); ++i)
    if (opened_paths_[i].first == handle) opened_paths_.erase(opened_paths_.begin() + long(i--));
  if (::close(handle) == 0 || errno == EINTR) return DosError::kNone;
  // Data the kernel held may meet a full disk only now.
  if (errno == ENOSPC || errno == EDQUOT) return DosError::kDiskFull;
  return fail(errno);
}

DosError PosixDos::read(uint16_t handle, void* buffer, size_t count, size_t* done) {
  size_t got = 0;
  while (got < count) {
    ssize_t n = ::read(handle, static_cast<uint8_t*>(buffer) + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) break;
    got += size_t(n);
  }
  *done = got;
  return DosError::kNone;
}

DosError PosixDos::write(uint16_t handle, const void* buffer, size_t count, size_t* done) {
  *done = 0;
  if (handle == kStandardOutput)
    return write_standard_output(static_cast<const uint8_t*>(buffer), count);
  return write_file(handle, buffer, count, done);
}

DosError PosixDos::write_file(uint16_t handle, const void* buffer, size_t count, size_t* done) {
  if (count == 0) {
    off_t here = lseek(handle, 0, SEEK_CUR);
    if (here < 0 || ftruncate(handle, here) != 0) return fail(errno);
    return DosError::kNone;
  }
  while (*done < count) {
    ssize_t n = ::write(handle, static_cast<const uint8_t*>(buffer) + *done, count - *done);
    if (n < 0 && errno == EINTR) continue;
    // A full disk is a short write, as DOS reports it.
    if (n < 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) break;
    if (n < 0) return fail(errno);
    *done += size_t(n);
  }
  unwritten_ += *done;
  if (unwritten_ >= kWriteBackEvery) {
    start_write_back(handle);
    unwritten_ = 0;
  }
  return DosError::kNone;
}

DosError PosixDos::seek(uint16_t handle, int32_t offset, uint8_t method, uint32_t* position) {
  static const int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (method > 2) return DosError::kInvalidFunction;
  off_t p = lseek(handle, offset, kWhence[method]);
  if (p < 0) return fail(errno);
  *position = uint32_t(p);
  return DosError::kNone;
}

DosError PosixDos::device_info(uint16_t handle, uint16_t* info) {
  struct stat st;
  if (fstat(handle, &st) != 0) return fail(errno);
  if (!S_ISCHR(st.st_mode)) {
    *info = kDriveC;
    return DosError::kNone;
  }
  struct stat null_device;
  *info = kDeviceIsCharacter;
  // The console is the display's terminal alone: another terminal is a
  // device like any other.
  if (screen_.is_display(handle)) {
    *info |= kDeviceIsConsoleInput | kDeviceIsConsoleOutput;
  } else if (stat("/dev/null", &null_device) == 0 && null_device.st_rdev == st.st_rdev) {
    *info |= kDeviceIsNull;
  }
  return DosError::kNone;
}

DosError PosixDos::set_device_info(uint16_t, uint16_t) {
  return DosError::kNone;
}

DosError PosixDos::commit(uint16_t handle) {
  if (fsync(handle) == 0 || errno == EINVAL || errno == EROFS) return DosError::kNone;
  if (errno == ENOSPC || errno == EDQUOT) return DosError::kDiskFull;
  return fail(errno);
}

uint16_t PosixDos::extended_error() {
  return extended_;
}

DosError PosixDos::find_first(const char* pattern, uint8_t attribute, FoundFile* found) {
  std::string full = pattern;
  size_t cut = full.find_last_of("\\/");
  std::string last = cut == std::string::npos ? full : full.substr(cut + 1);
  HostPath directory = host_path((full.substr(0, cut + 1)).c_str());
  if (search_ != nullptr) closedir(search_);
  search_ = nullptr;
  if (directory.error != DosError::kNone) return DosError::kNoMoreFiles;
  search_attribute_ = attribute;
  search_directory_ = directory.path;
  if (last.find_first_of("*?") == std::string::npos) {
    // One name: the entry that the name rules find, if any.
    HostPath one = host_path(pattern);
    if (one.error != DosError::kNone || !one.exists) return DosError::kNoMoreFiles;
    uint8_t attr;
    if (!entry_found(search_directory_ + one.found, attribute, &attr))
      return DosError::kNoMoreFiles;
    fill_found(found, one.found, attr);
    return DosError::kNone;
  }
  // A pattern: the directory is read entry by entry as the search goes on,
  // so a search holds one entry at a time, however large the directory.
  search_pattern_ = last;
  search_ = opendir(search_directory_.c_str());
  return find_next(found);
}

DosError PosixDos::find_next(FoundFile* found) {
  if (search_ == nullptr) return DosError::kNoMoreFiles;
  while (dirent* e = readdir(search_)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0 ||
        !dos_pattern_matches(search_pattern_, e->d_name))
      continue;
    uint8_t attr;
    if (!entry_found(search_directory_ + e->d_name, search_attribute_, &attr)) continue;
    fill_found(found, e->d_name, attr);
    return DosError::kNone;
  }
  closedir(search_);
  search_ = nullptr;
  return DosError::kNoMoreFiles;
}

DosError PosixDos::remove(const char* name) {
  HostPath host = host_path(name);
  if (host.error != DosError::kNone) return host.error;
  if (!host.exists) return DosError::kFileNotFound;
  struct stat st;
  if (stat(host.path.c_str(), &st) == 0 && (S_ISDIR(st.st_mode) || is_read_only(st)))
    return fail(EACCES);
  if (unlink(host.path.c_str()) != 0) return fail(errno);
  return DosError::kNone;
}

DosError PosixDos::rename(const char* from, const char* to) {
  HostPath source = host_path(from);
  HostPath target = host_path(to);
  if (source.error != DosError::kNone) return source.error;
  if (!source.exists) return DosError::kFileNotFound;
  if (target.error != DosError::kNone) return DosError::kPathNotFound;
  if (target.exists) return DosError::kAccessDenied;  // DOS never renames over a file
  if (::rename(source.path.c_str(), target.path.c_str()) != 0) return fail(errno);
  return DosError::kNone;
}

// The files of the run are flushed one by one (commit, and the directory
// after the replacement); the rest of the system is none of the run's business.
void PosixDos::disk_reset() {}

bool PosixDos::same_file(uint16_t handle, const char* name) {
  HostPath host = host_path(name);
  struct stat a, b;
  return host.error == DosError::kNone && host.exists && fstat(handle, &a) == 0 &&
         stat(host.path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {

// The file that a replacement rewrites: a link's target, so that the link
// stays a link.
bool real_target(const char* name, std::string* path, DosError* error) {
  HostPath host = host_path(name);
  if (host.error != DosError::kNone || !host.exists) {
    *error = host.error != DosError::kNone ? host.error : DosError::kFileNotFound;
    return false;
  }
  char resolved[PATH_MAX];
  if (realpath(host.path.c_str(), resolved) == nullptr) {
    *error = DosError::kFileNotFound;
    return false;
  }
  *path = resolved;
  return true;
}

}  // namespace

DosError PosixDos::check_replace(const char* from, const char* to) {
  HostPath source = host_path(from);
  if (source.error != DosError::kNone) return source.error;
  if (!source.exists) return DosError::kFileNotFound;
  std::string target;
  DosError error;
  if (!real_target(to, &target, &error)) return error;
  struct stat s, d;
  if (lstat(source.path.c_str(), &s) != 0) return fail(errno);
  if (stat(directory_of(target).c_str(), &d) != 0) return DosError::kPathNotFound;
  // Another file system is another drive: a rename cannot reach it.
  if (s.st_dev != d.st_dev) return DosError::kNotSameDevice;
  return DosError::kNone;
}

namespace {

bool same_identity(const struct stat& st, const PosixDos::Bound& b) {
  return st.st_dev == b.device && st.st_ino == b.inode;
}

// Whether the entry `name` of the directory `directory` is the bound file
// itself (not a link to it, not another file of that name).
bool designates(int directory, const char* name, const PosixDos::Bound& b) {
  struct stat st;
  return fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
         same_identity(st, b);
}

// Removes an entry only while it is the bound file; safe in a signal handler.
void remove_if_designates(int directory, const char* name, const PosixDos::Bound& b) {
  if (directory >= 0 && name[0] != 0 && designates(directory, name, b))
    unlinkat(directory, name, 0);
}

// Too few descriptors are too many files; anything else keeps the file
// from being told apart.
DosError bind_failure(int error_number) {
  return error_number == EMFILE || error_number == ENFILE ? DosError::kTooManyOpenFiles
                                                          : DosError::kAccessDenied;
}

// Binds the file open under `fd`: the kernel tells where the file that was
// opened lies (every link on the way followed), its directory is opened,
// and the entry there must be that very file. Without /proc (a chroot,
// say) the host path it was opened by is resolved instead; the entry is
// checked all the same.
DosError bind_file(int fd, const std::string& opened_by, PosixDos::Bound* b) {
  struct stat st;
  if (fstat(fd, &st) != 0) return bind_failure(errno);
  if (!S_ISREG(st.st_mode)) return DosError::kAccessDenied;
  b->size = st.st_size;
  b->modified = st.st_mtim;
  b->changed = st.st_ctim;
  char path[PATH_MAX];
  ssize_t n = descriptor_path(fd, path, sizeof path - 1);
  if (n < 0 && !opened_by.empty() && realpath(opened_by.c_str(), path) != nullptr)
    n = ssize_t(strlen(path));
  if (n <= 1 || size_t(n) >= sizeof path - 1 || path[0] != '/') return DosError::kAccessDenied;
  path[n] = 0;
  char* slash = strrchr(path, '/');
  if (strlen(slash + 1) >= sizeof b->entry) return DosError::kAccessDenied;
  PosixDos::Bound found = *b;
  found.device = st.st_dev;
  found.inode = st.st_ino;
  strcpy(found.entry, slash + 1);
  *slash = 0;
  const char* directory = slash == path ? "/" : path;
  // Read access lets the directory be flushed; a search-only one is enough
  // for everything else.
  found.directory = open_directory(directory);
  if (found.directory < 0) return bind_failure(errno);
  found.file = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  DosError error = found.file < 0 ? bind_failure(errno) : DosError::kNone;
  if (error == DosError::kNone && !designates(found.directory, found.entry, found))
    error = DosError::kAccessDenied;
  if (error != DosError::kNone) {
    if (found.file >= 0) ::close(found.file);
    ::close(found.directory);
    return error;
  }
  *b = found;
  return DosError::kNone;
}

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the file was written (or truncated, or had its times set) after
// it was bound.
bool changed_since_bound(const struct stat& now, const PosixDos::Bound& b) {
  return now.st_size != b.size || !same_time(now.st_mtim, b.modified) ||
         !same_time(now.st_ctim, b.changed);
}

bool same_directory(int a, int b) {
  struct stat x, y;
  return fstat(a, &x) == 0 && fstat(b, &y) == 0 && x.st_dev == y.st_dev && x.st_ino == y.st_ino;
}

}  // namespace

DosError PosixDos::bind_target(uint16_t handle) {
  extended_ = uint16_t(DosError::kAccessDenied);
  // Another run of this program on the same file waits for none: it is
  // refused, as DOS refuses a locked file. A file system without locks
  // keeps the check of the file's state at the end.
  if (flock(handle, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    extended_ = uint16_t(DosError::kLockViolation);
    return DosError::kAccessDenied;
  }
  std::string opened_by;
  for (const auto& opened : opened_paths_)
    if (opened.first == handle) opened_by = opened.second;
  DosError error = bind_file(handle, opened_by, &target_);
  if (error != DosError::kNone) {
    extended_ = uint16_t(error);
    return error;
  }
  // A file that an earlier file of the same command coloured already:
  // nothing is changed, and the files' summary names it.
  if (bound_by_earlier_file(target_.device, target_.inode)) {
    tell_repeat(target_.device, target_.inode);
    remove_bound_scratch();
    screen_.end();
    _exit(0);
  }
  tell_bound_files(target_.device, target_.inode, scratch_.device, scratch_.inode);
  return DosError::kNone;
}

// The scratch file is known since create_new made it; here it gets a
// descriptor of its own, which outlasts the handle's close.
DosError PosixDos::bind_scratch(uint16_t handle, const char*) {
  if (!scratch_made_ || scratch_done_ || scratch_.file >= 0) return DosError::kAccessDenied;
  struct stat st;
  if (fstat(handle, &st) != 0) return bind_failure(errno);
  if (!same_identity(st, scratch_)) return DosError::kAccessDenied;
  int file = fcntl(handle, F_DUPFD_CLOEXEC, 3);
  if (file < 0) return bind_failure(errno);
  scratch_.file = file;
  return designates(scratch_.directory, scratch_.entry, scratch_) ? DosError::kNone
                                                                  : DosError::kAccessDenied;
}

// A full disk or quota is Disk full here, as at a close; the rest as anywhere.
DosError PosixDos::replace_failure(int error_number) {
  if (error_number == ENOSPC || error_number == EDQUOT) return DosError::kDiskFull;
  return fail(error_number);
}

DosError PosixDos::take_target_rights() {
  struct stat target;
  if (fstat(target_.file, &target) != 0) return fail(errno);
  int to = scratch_.file;
  // The owner and the group where the process may give them away, and
  // only where they differ: a file system without owners (FAT) refuses
  // every change.
  struct stat now;
  if (fstat(to, &now) != 0) return fail(errno);
  if ((now.st_uid != target.st_uid || now.st_gid != target.st_gid) &&
      fchown(to, target.st_uid, target.st_gid) != 0) {
    if (errno != EPERM) return fail(errno);
    if (now.st_gid != target.st_gid && fchown(to, uid_t(-1), target.st_gid) != 0 && errno != EPERM)
      return fail(errno);
  }
  if (fstat(to, &now) != 0) return fail(errno);
  mode_t mode = target.st_mode & 07777;
  // A set-user or set-group bit only with the target's own owner or group.
  if (now.st_uid != target.st_uid) mode &= mode_t(~S_ISUID);
  if (now.st_gid != target.st_gid) mode &= mode_t(~S_ISGID);
  // Only where it differs, as the owner: FAT keeps no modes.
  if ((now.st_mode & 07777) != mode && fchmod(to, mode) != 0) return fail(errno);
  // The target's access ACL, or none (one that the scratch file inherited
  // from its directory never survives), and the user's own attributes.
  int error = copy_access_list_and_attributes(target_.file, to);
  return error == 0 ? DosError::kNone : fail(error);
}

DosError PosixDos::replace_bound() {
  extended_ = uint16_t(DosError::kAccessDenied);
  if (target_.file < 0 || scratch_.file < 0 || scratch_done_) return DosError::kAccessDenied;
  struct stat target;
  if (fstat(target_.file, &target) != 0) return fail(errno);
  if (is_read_only(target)) return DosError::kAccessDenied;
  // Both entries must still be the files bound at open.
  if (!designates(target_.directory, target_.entry, target_) ||
      !designates(scratch_.directory, scratch_.entry, scratch_))
    return DosError::kAccessDenied;
  int from_directory = scratch_.directory;
  const char* from = scratch_.entry;
  if (!same_directory(scratch_.directory, target_.directory)) {
    // The scratch file is linked into the target's directory from its own
    // descriptor (never by its name), and leaves the current directory
    // before it takes the target's rights.
    staging_ = 1;
    int made = -1;
    bool moved = false;
    for (int i = 0; i < 100 && made != 0; ++i) {
      snprintf(staged_, sizeof staged_, ".huecoat-%d-%d", int(getpid()), i);
      made = link_descriptor(scratch_.file, target_.directory, staged_);
      // A file system without hard links (FAT): the scratch file's entry
      // itself moves, and must then name the scratch file.
      if (made != 0 && (errno == EPERM || errno == ENOSYS || errno == EOPNOTSUPP) &&
          (made = rename_new(scratch_.directory, scratch_.entry, target_.directory, staged_)) ==
              0) {
        moved = true;
        if (!designates(target_.directory, staged_, scratch_)) {
          rename_new(target_.directory, staged_, scratch_.directory, scratch_.entry);
          staging_ = 0;
          return DosError::kAccessDenied;
        }
        break;
      }
      // Where that cannot be: by its entry, and the new name must then be it.
      if (made != 0 && errno == ENOENT &&
          (made = linkat(scratch_.directory, scratch_.entry, target_.directory, staged_, 0)) == 0 &&
          !designates(target_.directory, staged_, scratch_)) {
        unlinkat(target_.directory, staged_, 0);
        staging_ = 0;
        return DosError::kAccessDenied;
      }
      if (made != 0 && errno != EEXIST) {
        int error = errno;
        staging_ = 0;
        return replace_failure(error);
      }
    }
    if (made != 0) {
      staging_ = 0;
      return DosError::kAccessDenied;
    }
    if (!moved) remove_if_designates(scratch_.directory, scratch_.entry, scratch_);
    from_directory = target_.directory;
    from = staged_;
  }
  // The scratch file is about to take the target's rights: by then it must
  // have no name but the one that takes the target's place, or a link made
  // to it elsewhere during the run would read it outside the target's
  // directory.
  struct stat scratch;
  if (fstat(scratch_.file, &scratch) != 0) return fail(errno);
  if (scratch.st_nlink != 1) return DosError::kAccessDenied;
  DosError rights = take_target_rights();
  if (rights != DosError::kNone) return rights;
  if (!designates(target_.directory, target_.entry, target_)) return DosError::kAccessDenied;
  // What another program wrote to the target while the run read it would
  // be lost: the target stays as that program left it.
  if (fstat(target_.file, &target) != 0) return fail(errno);
  if (changed_since_bound(target, target_)) {
    extended_ = uint16_t(DosError::kSharingViolation);
    return DosError::kAccessDenied;
  }
  if (renameat(from_directory, from, target_.directory, target_.entry) != 0)
    return replace_failure(errno);
  scratch_done_ = 1;
  staging_ = 0;
  // The new entry must last as well as the data did. A directory opened
  // for search only cannot be flushed, and some file systems flush none;
  // any other failure is told (the target may already be the new file).
  if (fsync(target_.directory) != 0 && errno != EBADF && errno != EINVAL && errno != EROFS)
    return DosError::kInvalidFunction;
  return DosError::kNone;
}

void PosixDos::remove_bound_scratch() {
  if (scratch_done_ || !scratch_made_) return;
  scratch_done_ = 1;
  // The run's descriptors of the file are closed first: some file systems
  // (FUSE ones) refuse to remove an open file. Its space is then free at
  // once, for what the run still writes (its diagnostic into a log on a
  // full disk). The entries are told by identity all the same.
  if (scratch_.file >= 0) ::close(scratch_.file);
  scratch_.file = -1;
  if (scratch_handle_ >= 0) ::close(scratch_handle_);
  scratch_handle_ = -1;
  if (staging_) remove_if_designates(target_.directory, staged_, scratch_);
  remove_if_designates(scratch_.directory, scratch_.entry, scratch_);
}

DosError PosixDos::discard_scratch() {
  remove_bound_scratch();
  return DosError::kNone;
}

}  // namespace huecoat
