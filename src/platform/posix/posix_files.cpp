// DOS file services on POSIX files.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/host/critical_errors.h"
#include "platform/posix/host_names.h"
#include "platform/posix/posix_dos.h"

namespace huecoat {

namespace {

constexpr uint8_t kDriveC = 2;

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
  if (getcwd(cwd, sizeof cwd) == nullptr) return fail(errno);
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
  // Exclusive: nothing that appears under this name meanwhile is followed.
  int fd = ::open(host.path.c_str(),
                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return fail(errno);
  *handle = uint16_t(fd);
  return DosError::kNone;
}

DosError PosixDos::close(uint16_t handle) {
  if (handle == kStandardOutput) flush_output();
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
  if (isatty(handle)) {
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
  if (directory.error != DosError::kNone) return DosError::kNoMoreFiles;
  found_.clear();
  next_found_ = 0;
  std::vector<std::string> candidates;
  if (last.find_first_of("*?") == std::string::npos) {
    HostPath one = host_path(pattern);
    if (one.error == DosError::kNone && one.exists) candidates.push_back(one.found);
  } else {
    HostPath listing = directory;
    if (DIR* d = opendir(listing.path.c_str())) {
      while (dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0 &&
            dos_pattern_matches(last, e->d_name))
          candidates.push_back(e->d_name);
      closedir(d);
    }
  }
  for (const std::string& name : candidates) {
    struct stat st;
    uint8_t attr;
    std::string path = directory.path + name;
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode) && stat(path.c_str(), &st) != 0) {
      // A link that leads nowhere is still an entry of that name.
      if ((attribute & kAttrSystem) == 0) continue;
      found_.push_back({name, kAttrSystem});
      continue;
    }
    if (searchable(st, attribute, &attr)) found_.push_back({name, attr});
  }
  return find_next(found);
}

DosError PosixDos::find_next(FoundFile* found) {
  if (next_found_ >= found_.size()) return DosError::kNoMoreFiles;
  const auto& entry = found_[next_found_++];
  fill_found(found, entry.first, entry.second);
  return DosError::kNone;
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

void PosixDos::disk_reset() {
  sync();
}

bool PosixDos::same_file(uint16_t handle, const char* name) {
  HostPath host = host_path(name);
  struct stat a, b;
  return host.error == DosError::kNone && host.exists && fstat(handle, &a) == 0 &&
         stat(host.path.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

DosError PosixDos::copy_permissions(uint16_t from, uint16_t to) {
  struct stat st;
  if (fstat(from, &st) != 0) return fail(errno);
  // The owner only where the process may give it away; the bits always.
  if (fchown(to, st.st_uid, st.st_gid) != 0 && errno != EPERM) return fail(errno);
  if (fchmod(to, st.st_mode & 07777) != 0) return fail(errno);
  return DosError::kNone;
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

DosError PosixDos::replace(const char* from, const char* to) {
  HostPath source = host_path(from);
  if (source.error != DosError::kNone) return source.error;
  if (!source.exists) return DosError::kFileNotFound;
  std::string target;
  DosError error;
  if (!real_target(to, &target, &error)) return error;
  if (::rename(source.path.c_str(), target.c_str()) != 0) return fail(errno);
  // The new directory entry must last as well as the data did.
  int directory = ::open(directory_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    fsync(directory);
    ::close(directory);
  }
  return DosError::kNone;
}

}  // namespace huecoat
