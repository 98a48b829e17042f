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
#include <time.h>
#include <unistd.h>

#include "platform/host/critical_errors.h"
#include "platform/posix/host_names.h"
#include "platform/posix/posix_dos.h"
#include "platform/posix/several_files.h"
#include "platform/posix/system_specific.h"
#include "platform/posix/write_all.h"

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

void fill_found(FoundFile* found, const char* name, uint8_t attribute) {
  strncpy(found->name, name, sizeof found->name - 1);
  found->name[sizeof found->name - 1] = 0;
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

// Random bits for the scratch file's name, so that nobody can take its
// names in advance; uniqueness itself comes from the exclusive create.
uint32_t random_bits() {
  uint32_t bits = 0;
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    if (::read(fd, &bits, sizeof bits) != ssize_t(sizeof bits)) bits = 0;
    ::close(fd);
  }
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return bits ^ uint32_t(now.tv_nsec) ^ (uint32_t(now.tv_sec) << 7);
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

// The view's drive C: has the target's directory for its root, and that is
// its current directory.
DosError PosixDos::current_directory(uint8_t drive, char* text, size_t capacity) {
  if (drive != kDriveC + 1) return DosError::kInvalidDrive;
  if (capacity > 0) text[0] = 0;
  return DosError::kNone;
}

int PosixDos::view_directory() {
  if (view_directory_ >= 0) return view_directory_;
  if (target_entry_.empty()) {
    // With no file of the target's (the run's own devices), the current one.
    view_directory_ = open_directory(".");
    return view_directory_;
  }
  // The directory that holds the target, opened once a file is to be made
  // there: its entry must be the very file the run opened.
  int d = open_directory(target_directory_.c_str());
  if (d < 0) return -1;
  struct stat st;
  if (fstatat(d, target_entry_.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      st.st_dev != target_device_ || st.st_ino != target_inode_) {
    ::close(d);
    errno = EACCES;
    return -1;
  }
  view_directory_ = d;
  return view_directory_;
}

const char* PosixDos::entry_of(ViewEntry entry) const {
  if (entry == ViewEntry::kTarget && !target_entry_.empty()) return target_entry_.c_str();
  if (entry == ViewEntry::kScratch && scratch_entry_[0] != 0) return scratch_entry_;
  return nullptr;
}

namespace {

// What a name that is no entry of the view finds: nothing on C:, and no
// path on a drive that is not there.
DosError outside_view(const char* name) {
  return name[0] == 'C' && name[1] == ':' ? DosError::kFileNotFound : DosError::kPathNotFound;
}

}  // namespace

DosError PosixDos::open_target(bool writing, int* fd) {
  switch (name_.verdict) {
    case NameVerdict::kNotFound:
    case NameVerdict::kBadName:
      return DosError::kFileNotFound;
    case NameVerdict::kNoPath:
      return DosError::kPathNotFound;
    default:
      break;
  }
  if (target_entry_.empty()) {
    // A link is followed to its file once, here; the directory that holds
    // that file is where its scratch file goes.
    std::string path = name_.path;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      char real[PATH_MAX];
      if (realpath(path.c_str(), real) == nullptr) return fail(errno);
      path = real;
    }
    size_t cut = path.find_last_of('/');
    std::string entry = cut == std::string::npos ? path : path.substr(cut + 1);
    // "DIR/": a directory, or something that is not one.
    if (entry.empty()) return fail(stat(path.c_str(), &st) == 0 ? EISDIR : errno);
    target_path_ = path;
    target_directory_ = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
    target_entry_ = entry;
    facts_.directory = target_directory_ != "." ? target_directory_ : name_.here;
  }
  struct stat st;
  if (lstat(target_path_.c_str(), &st) != 0) return fail(errno);
  if (writing && S_ISREG(st.st_mode) && is_read_only(st)) return fail(EACCES);
  // A socket is no file either, though it cannot even be opened.
  if (S_ISSOCK(st.st_mode)) return fail(EACCES);
  // Never block on a FIFO or a device while it is looked at.
  int flags = (writing ? O_WRONLY : O_RDONLY) | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  do *fd = ::open(target_path_.c_str(), flags);
  while (*fd < 0 && errno == EINTR);
  if (*fd < 0) return fail(errno);
  if (fstat(*fd, &st) == 0) {
    target_device_ = st.st_dev;
    target_inode_ = st.st_ino;
  }
  return DosError::kNone;
}

DosError PosixDos::open(const char* name, uint8_t access, uint16_t* handle) {
  bool writing = (access & 3) != 0;
  int fd = -1;
  ViewEntry entry = view_entry(name);
  if (entry == ViewEntry::kTarget) {
    DosError error = open_target(writing, &fd);
    if (error != DosError::kNone) return error;
  } else if (const char* scratch = entry_of(entry)) {
    fd = ::openat(view_directory(), scratch,
                  (writing ? O_WRONLY : O_RDONLY) | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(errno);
  } else {
    return outside_view(name);
  }
  // Only regular files are opened as files: a directory is refused as DOS
  // refuses it, and so is anything that could hang the run or never end.
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fd > 0xFFFF) {
    ::close(fd);
    return fail(EACCES);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *handle = uint16_t(fd);
  return DosError::kNone;
}

DosError PosixDos::create(const char* name, uint8_t attribute, uint16_t* handle) {
  ViewEntry entry = view_entry(name);
  if (entry == ViewEntry::kScratch && entry_of(entry) == nullptr)
    return create_new(name, attribute, handle);
  const char* existing = entry_of(entry);
  if (existing == nullptr) return outside_view(name);
  struct stat st;
  if (fstatat(view_directory(), existing, &st, 0) == 0 && S_ISREG(st.st_mode) && is_read_only(st))
    return fail(EACCES);
  int fd = ::openat(view_directory(), existing,
                    O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return fail(errno);
  *handle = uint16_t(fd);
  return DosError::kNone;
}

DosError PosixDos::create_new(const char* name, uint8_t, uint16_t* handle) {
  ViewEntry entry = view_entry(name);
  if (entry == ViewEntry::kTarget) return entry_of(entry) ? fail(EEXIST) : outside_view(name);
  if (entry != ViewEntry::kScratch) return outside_view(name);
  if (scratch_made_) return fail(EEXIST);
  // The directory first: without a descriptor for it nothing is created.
  int directory = view_directory();
  if (directory < 0) return fail(errno);
  // A name of its own, made exclusively and for its owner alone; nothing
  // that appears under it meanwhile is followed. The new file is this
  // run's from the moment it exists: no signal comes between its creation
  // and the record that lets the run remove it. Readable, for -o -, whose
  // text is read back from it.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string made_name = scratch_entry_name(static_cast<unsigned long>(getpid()), random_bits());
    sigset_t ending, before;
    sigfillset(&ending);
    sigprocmask(SIG_BLOCK, &ending, &before);
    int fd = openat(directory, made_name.c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    int error = fd < 0 ? errno : 0;
    struct stat st;
    if (fd >= 0 && fstat(fd, &st) != 0) {
      // Made a moment ago and not yet known by identity: it goes at once.
      error = errno;
      unlinkat(directory, made_name.c_str(), 0);
      ::close(fd);
      fd = -1;
    }
    if (fd >= 0) {
      Bound made;
      made.directory = directory;
      snprintf(made.entry, sizeof made.entry, "%s", made_name.c_str());
      snprintf(scratch_entry_, sizeof scratch_entry_, "%s", made_name.c_str());
      made.device = st.st_dev;
      made.inode = st.st_ino;
      scratch_ = made;
      scratch_handle_ = fd;
      scratch_done_ = 0;
      scratch_made_ = 1;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (fd < 0 && error == EEXIST) continue;
    if (fd < 0) return fail(error);
    *handle = uint16_t(fd);
    return DosError::kNone;
  }
  return fail(EEXIST);
}

DosError PosixDos::close(uint16_t handle) {
  if (handle == kStandardOutput) flush_output();
  if (handle == scratch_handle_) scratch_handle_ = -1;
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

// The view holds two entries; a search finds the one it names.
DosError PosixDos::find_first(const char* pattern, uint8_t attribute, FoundFile* found) {
  ViewEntry entry = view_entry(pattern);
  const char* name = entry_of(entry);
  struct stat st;
  if (name == nullptr || fstatat(view_directory(), name, &st, 0) != 0)
    return DosError::kNoMoreFiles;
  uint8_t attr;
  if (!searchable(st, attribute, &attr)) return DosError::kNoMoreFiles;
  fill_found(found, entry == ViewEntry::kTarget ? "FILE" : "TEMP", attr);
  return DosError::kNone;
}

DosError PosixDos::find_next(FoundFile*) {
  return DosError::kNoMoreFiles;
}

DosError PosixDos::remove(const char* name) {
  const char* entry = entry_of(view_entry(name));
  if (entry == nullptr) return outside_view(name);
  struct stat st;
  if (fstatat(view_directory(), entry, &st, 0) == 0 && (S_ISDIR(st.st_mode) || is_read_only(st)))
    return fail(EACCES);
  if (unlinkat(view_directory(), entry, 0) != 0) return fail(errno);
  return DosError::kNone;
}

DosError PosixDos::rename(const char* from, const char* to) {
  const char* source = entry_of(view_entry(from));
  const char* target = entry_of(view_entry(to));
  if (source == nullptr) return outside_view(from);
  if (target == nullptr) return DosError::kPathNotFound;
  struct stat st;
  if (fstatat(view_directory(), target, &st, AT_SYMLINK_NOFOLLOW) == 0)
    return DosError::kAccessDenied;  // DOS never renames over a file
  if (renameat(view_directory(), source, view_directory(), target) != 0) return fail(errno);
  return DosError::kNone;
}

// The files of the run are flushed one by one (commit, and the directory
// after the replacement); the rest of the system is none of the run's business.
void PosixDos::disk_reset() {}

bool PosixDos::same_file(uint16_t handle, const char* name) {
  const char* entry = entry_of(view_entry(name));
  struct stat a, b;
  return entry != nullptr && fstat(handle, &a) == 0 &&
         fstatat(view_directory(), entry, &b, 0) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// The scratch file lies beside the target: one directory, one file system.
DosError PosixDos::check_replace(const char* from, const char* to) {
  const char* source = entry_of(view_entry(from));
  const char* target = entry_of(view_entry(to));
  if (source == nullptr) return outside_view(from);
  if (target == nullptr) return outside_view(to);
  struct stat st;
  if (fstatat(view_directory(), source, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      fstatat(view_directory(), target, &st, 0) != 0)
    return fail(errno);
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

// Binds the file open under `fd` as the entry `entry` of `directory`,
// which must be that very file.
DosError bind_file(int fd, int directory, const char* entry, PosixDos::Bound* b) {
  struct stat st;
  if (fd < 0 || directory < 0 || entry == nullptr || strlen(entry) >= sizeof b->entry)
    return DosError::kAccessDenied;
  if (fstat(fd, &st) != 0) return bind_failure(errno);
  if (!S_ISREG(st.st_mode)) return DosError::kAccessDenied;
  PosixDos::Bound found = *b;
  found.size = st.st_size;
  found.modified = st.st_mtim;
  found.changed = st.st_ctim;
  found.device = st.st_dev;
  found.inode = st.st_ino;
  found.directory = directory;
  strcpy(found.entry, entry);
  if (!designates(directory, entry, found)) return DosError::kAccessDenied;
  found.file = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (found.file < 0) return bind_failure(errno);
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
  DosError error = bind_file(handle, view_directory(), entry_of(ViewEntry::kTarget), &target_);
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
  if (!output_.empty() && output_ != "-") return bind_output();
  return DosError::kNone;
}

DosError PosixDos::bind_output() {
  int flags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(output_.c_str(), flags);
  bool made = false;
  if (fd < 0 && errno == ENOENT) {
    // A new file gets the rights that any new file would get here.
    fd = ::open(output_.c_str(), flags | O_CREAT | O_EXCL, 0666);
    made = fd >= 0;
  }
  if (fd < 0) return fail(errno);
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return DosError::kAccessDenied;
  }
  if (same_identity(st, target_)) {
    ::close(fd);
    return DosError::kNone;
  }
  // The file a link leads to, in its own directory: the link stays a link.
  char path[PATH_MAX];
  int directory = -1;
  char* slash = realpath(output_.c_str(), path) != nullptr ? strrchr(path, '/') : nullptr;
  if (slash != nullptr) {
    *slash = 0;
    directory = open_directory(slash == path ? "/" : path);
  }
  Bound output;
  DosError error = directory < 0 ? fail(errno) : bind_file(fd, directory, slash + 1, &output);
  ::close(fd);
  if (error != DosError::kNone) {
    if (made) unlink(output_.c_str());
    if (directory >= 0) ::close(directory);
    return error;
  }
  // The target's directory is the view's, which the scratch file shares.
  ::close(target_.file);
  target_ = output;
  output_made_ = made;
  return DosError::kNone;
}

DosError PosixDos::copy_to_output() {
  if (output_stream_ < 0) return DosError::kInvalidHandle;
  static char buffer[1 << 16];
  for (off_t at = 0;;) {
    ssize_t n = pread(scratch_.file, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) break;
    if (!write_all(output_stream_, buffer, size_t(n))) return fail(errno);
    at += n;
  }
  remove_bound_scratch();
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
  if (output_ == "-") return copy_to_output();
  struct stat target;
  if (fstat(target_.file, &target) != 0) return fail(errno);
  if (is_read_only(target)) return DosError::kAccessDenied;
  // Both entries must still be the files bound at open.
  if (!designates(target_.directory, target_.entry, target_) ||
      !designates(scratch_.directory, scratch_.entry, scratch_))
    return DosError::kAccessDenied;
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
  if (renameat(scratch_.directory, scratch_.entry, target_.directory, target_.entry) != 0)
    return replace_failure(errno);
  scratch_done_ = 1;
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
  remove_if_designates(scratch_.directory, scratch_.entry, scratch_);
  // An output file that only this run made, and still empty as it made it.
  if (output_made_) remove_if_designates(target_.directory, target_.entry, target_);
}

DosError PosixDos::discard_scratch() {
  remove_bound_scratch();
  return DosError::kNone;
}

}  // namespace huecoat
