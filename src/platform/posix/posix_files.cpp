// DOS file services on POSIX files.
#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "platform/host/check_files.h"
#include "platform/host/critical_errors.h"
#include "platform/posix/host_names.h"
#include "platform/posix/posix_signals.h"
#include "platform/posix/system_specific.h"

namespace huecoat {

namespace {

constexpr uint8_t kDriveC = 2;

// A DOS handle has 16 bits: a descriptor above them is one file too many,
// never a handle cut to another descriptor's number.
constexpr int kLastHandle = 0xFFFF;

// Written data is handed to the disk every few MiB while the copy goes on,
// so that the flush at the close finds little left to write.
constexpr size_t kWriteBackEvery = 8u << 20;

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

// A standard handle closed at start is opened on /dev/null, so that no
// file of the run is ever opened as one of them.
// One question for the three: a closed one is invalid to poll.
void fill_standard_handles() {
  struct pollfd standard[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  int asked;
  do asked = poll(standard, 3, 0);
  while (asked < 0 && errno == EINTR);
  for (int fd = 0; fd <= 2; ++fd)
    if ((asked < 0 || (standard[fd].revents & POLLNVAL) != 0) && fcntl(fd, F_GETFD) < 0 &&
        errno == EBADF && ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY) < 0)
      _exit(1);
}

}  // namespace

uint32_t random_bits() {
  uint32_t bits = 0;
  if (!system_random(&bits, sizeof bits)) {
    int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      if (::read(fd, &bits, sizeof bits) != ssize_t(sizeof bits)) bits = 0;
      ::close(fd);
    }
  }
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return bits ^ uint32_t(now.tv_nsec) ^ (uint32_t(now.tv_sec) << 7);
}

PosixFiles::PosixFiles(const RunRequest& request, PosixConsole& console) : console_(console) {
  // With -o - the coloured text goes to standard output: one closed at the
  // start would take it nowhere (the run fails before reading anything).
  output_closed_ = request.output == "-" && fcntl(STDOUT_FILENO, F_GETFD) < 0 && errno == EBADF;
  fill_standard_handles();
  // The host finds the file; the run is given its name in the DOS view.
  if (request.names_file)
    name_ = resolve_file_word(request.tail.substr(request.file_at, request.file_length));
  output_ = request.output;
  dry_run_ = request.dry_run;
  reading_.set(request.from_utf8, request.force);
  backup_suffix_ = request.backup;
  if (output_ == "-") output_stream_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (!request.quiet) return;
  // Quiet: standard output, which would get the credit, the echo and the
  // report, goes nowhere; with it, no key is awaited. Standard error still
  // gets the diagnostic.
  int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere >= 0 && nowhere != STDOUT_FILENO) {
    dup2(nowhere, STDOUT_FILENO);
    ::close(nowhere);
  }
}

DosError PosixFiles::fail(int error_number, bool on_disk) {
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

bool PosixFiles::is_null_device(dev_t device) {
  // Looked up once: the standard handles are often all of them there.
  if (null_device_known_ == 0) {
    struct stat null_device;
    null_device_known_ = -1;
    if (fixed_null_device(&null_device_)) {
      null_device_known_ = 1;
    } else if (stat("/dev/null", &null_device) == 0) {
      null_device_known_ = 1;
      null_device_ = null_device.st_rdev;
    }
  }
  return null_device_known_ > 0 && null_device_ == device;
}

uint8_t PosixFiles::current_drive() {
  return kDriveC;
}

// The view's drive C: has the target's directory for its root, and that is
// its current directory.
DosError PosixFiles::current_directory(uint8_t drive, char* text, size_t capacity) {
  if (drive != kDriveC + 1) return DosError::kInvalidDrive;
  if (capacity > 0) text[0] = 0;
  return DosError::kNone;
}

int PosixFiles::view_directory() {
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

const char* PosixFiles::entry_of(ViewEntry entry) const {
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

DosError PosixFiles::open_target(bool writing, int* fd, struct stat* opened) {
  switch (name_.verdict) {
    case NameVerdict::kNotFound:
    case NameVerdict::kBadName:
      return DosError::kFileNotFound;
    case NameVerdict::kNoPath:
      return DosError::kPathNotFound;
    default:
      break;
  }
  struct stat st;
  bool looked = false;  // st is what target_path_ names now
  if (target_entry_.empty()) {
    // A link is followed to its file once, here; the directory that holds
    // that file is where its scratch file goes.
    std::string path = name_.path;
    // As the file word found it a moment ago.
    looked = name_.entry_known || lstat(path.c_str(), &st) == 0;
    if (name_.entry_known) st = name_.entry;
    if (looked && S_ISLNK(st.st_mode)) {
      looked = false;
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
    scratch_directory_ = target_directory_ != "." ? target_directory_ : name_.here;
  }
  if (!looked && lstat(target_path_.c_str(), &st) != 0) return fail(errno);
  if (writing && S_ISREG(st.st_mode) && is_read_only(st)) return fail(EACCES);
  // Only a regular file is a file here, and anything else is refused
  // unopened: an open has effects of its own on a FIFO (its waiting writer
  // goes on) or a device (a serial line hangs up at the close, a tape
  // rewinds).
  if (!S_ISREG(st.st_mode)) return fail(EACCES);
  // Never block on a FIFO or a device put in its place meanwhile.
  int flags = (writing ? O_WRONLY : O_RDONLY) | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
  do *fd = ::open(target_path_.c_str(), flags);
  while (*fd < 0 && errno == EINTR);
  if (*fd < 0) return fail(errno);
  if (fstat(*fd, opened) != 0) {
    ::close(*fd);
    return fail(EACCES);
  }
  target_device_ = opened->st_dev;
  target_inode_ = opened->st_ino;
  return DosError::kNone;
}

DosError PosixFiles::open(const char* name, uint8_t access, uint16_t* handle) {
  bool writing = (access & 3) != 0;
  int fd = -1;
  struct stat st;
  ViewEntry entry = view_entry(name);
  bool target = entry == ViewEntry::kTarget;
  if (target) {
    DosError error = open_target(writing, &fd, &st);
    if (error != DosError::kNone) return error;
  } else if (const char* scratch = entry_of(entry)) {
    fd = ::openat(view_directory(), scratch,
                  (writing ? O_WRONLY : O_RDONLY) | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    if (fstat(fd, &st) != 0) st.st_mode = 0;
  } else {
    return outside_view(name);
  }
  // Only regular files are opened as files: a directory is refused as DOS
  // refuses it, and so is anything that could hang the run or never end.
  if (!S_ISREG(st.st_mode) || fd > kLastHandle) {
    ::close(fd);
    return fail(fd > kLastHandle ? EMFILE : EACCES);
  }
  // Of the flags that F_SETFL changes, the target was opened with
  // O_NONBLOCK alone: the file is read and written blocking.
  if (target) fcntl(fd, F_SETFL, 0);
  // With --from-utf8, a target whose text the PC's code page cannot hold
  // is refused as it is opened, read through this very descriptor.
  if (target && !writing && reading_.from_utf8()) {
    std::string why = utf8_refusal(&fd, read_at_offset);
    if (!why.empty()) {
      ::close(fd);
      failure_note_ = why;
      return DosError::kAccessDenied;
    }
  }
  if (target && !writing) {
    target_read_ = fd;
    target_opened_ = st;
    reading_.restart();
  }
  *handle = uint16_t(fd);
  note_regular(fd, true);
  return DosError::kNone;
}

DosError PosixFiles::create(const char* name, uint8_t attribute, uint16_t* handle) {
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
  if (fd > kLastHandle) {
    ::close(fd);
    return fail(EMFILE);
  }
  *handle = uint16_t(fd);
  return DosError::kNone;
}

DosError PosixFiles::create_new(const char* name, uint8_t, uint16_t* handle) {
  ViewEntry entry = view_entry(name);
  if (entry == ViewEntry::kTarget) return entry_of(entry) ? fail(EEXIST) : outside_view(name);
  if (entry != ViewEntry::kScratch) return outside_view(name);
  if (scratch_made_) return fail(EEXIST);
  // The directory first: without a descriptor for it nothing is created.
  int directory = scratch_place();
  if (directory < 0) return fail(errno);
  // Where the file system allows it, a file with no name at all: a run
  // that is killed leaves nothing, and nobody can open it meanwhile. It
  // gets its name only to take the target's place. A signal meanwhile
  // needs no care: such a file goes with the process, and the run's record
  // of it holds no entry for the ending to remove.
  int unnamed = open_unnamed(directory);
  int unnamed_error = unnamed < 0 ? errno : 0;
  struct stat st;
  if (unnamed > kLastHandle || (unnamed >= 0 && fstat(unnamed, &st) != 0)) {
    unnamed_error = unnamed > kLastHandle ? EMFILE : errno;
    ::close(unnamed);
    unnamed = -1;
  }
  if (unnamed >= 0) {
    Bound made;
    made.directory = directory;
    made.device = st.st_dev;
    made.inode = st.st_ino;
    scratch_ = made;
    scratch_handle_ = unnamed;
    scratch_unnamed_ = true;
    scratch_done_ = 0;
    scratch_made_ = 1;
    *handle = uint16_t(unnamed);
    note_regular(unnamed, true);
    return DosError::kNone;
  }
  if (!refuses_unnamed(unnamed_error)) return fail(unnamed_error);
  // Else a name of its own, made exclusively and for its owner alone;
  // nothing that appears under it meanwhile is followed. The new file is
  // this run's from the moment it exists: no signal comes between its
  // creation and the record that lets the run remove it. Readable, for
  // -o -, whose text is read back from it.
  sigset_t ending, before;
  sigfillset(&ending);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string made_name = scratch_entry_name(static_cast<unsigned long>(getpid()), random_bits());
    sigprocmask(SIG_BLOCK, &ending, &before);
    int fd = openat(directory, made_name.c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    int error = fd < 0 ? errno : 0;
    // The directory is held open, so it is there: it takes no new entries
    // (/proc, say).
    if (error == ENOENT) error = EACCES;
    if (fd > kLastHandle || (fd >= 0 && fstat(fd, &st) != 0)) {
      // Made a moment ago and not yet known by identity: it goes at once.
      error = fd > kLastHandle ? EMFILE : errno;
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
    note_regular(fd, true);
    return DosError::kNone;
  }
  return fail(EEXIST);
}

int PosixFiles::link_scratch() {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = scratch_entry_name(static_cast<unsigned long>(getpid()), random_bits());
    // Known before it exists, so that a failed run removes it.
    snprintf(scratch_.entry, sizeof scratch_.entry, "%s", name.c_str());
    snprintf(scratch_entry_, sizeof scratch_entry_, "%s", name.c_str());
    if (link_descriptor(scratch_.file, scratch_.directory, scratch_.entry) == 0) return 0;
    int error = errno;
    scratch_.entry[0] = 0;
    scratch_entry_[0] = 0;
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

std::string PosixFiles::no_scratch_name() const {
  return "no name of its own could be had for the scratch file in " +
         (scratch_directory_.empty() ? std::string("the current directory") : scratch_directory_) +
         "; run again";
}

int PosixFiles::name_scratch(const char* entry, bool replacing) {
  // From the scratch file's first name to the one it takes, no signal ends
  // the run: only a SIGKILL in those few instructions can leave it behind.
  sigset_t ending, before;
  sigfillset(&ending);
  sigprocmask(SIG_BLOCK, &ending, &before);
  int error = 0;
  if (scratch_unnamed_ && !replacing) {
    // Linked where nothing bears the name, never over a file.
    if (link_descriptor(scratch_.file, target_.directory, entry) != 0) error = errno;
  } else {
    if (scratch_unnamed_) error = link_scratch();
    int done = 0;
    if (error == 0)
      done = replacing ? renameat(scratch_.directory, scratch_.entry, target_.directory, entry)
                       : rename_new(scratch_.directory, scratch_.entry, target_.directory, entry);
    if (error == 0 && done != 0) error = errno;
  }
  if (error == 0) scratch_done_ = 1;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return error;
}

DosError PosixFiles::close(uint16_t handle) {
  if (handle == kStandardOutput) console_.flush_output();
  if (handle == scratch_handle_) scratch_handle_ = -1;
  if (int(handle) == target_read_) target_read_ = -1;
  note_regular(handle, false);
  // The bound target's descriptor stays open, the binding's alone now.
  if (target_shares_handle_ && int(handle) == target_.file) {
    target_shares_handle_ = false;
    return DosError::kNone;
  }
  if (::close(handle) == 0 || errno == EINTR) return DosError::kNone;
  // Data the kernel held may meet a full disk only now.
  if (errno == ENOSPC || errno == EDQUOT) return DosError::kDiskFull;
  return fail(errno);
}

DosError PosixFiles::read(uint16_t handle, void* buffer, size_t count, size_t* done) {
  if (int(handle) != target_read_) return read_raw(handle, buffer, count, done);
  DosError error = reading_.read(
      buffer, count, done, &failure_note_,
      [&](void* into, size_t n, size_t* got) { return read_raw(handle, into, n, got); });
  if (error == DosError::kAccessDenied) extended_ = uint16_t(error);
  return error;
}

DosError PosixFiles::read_raw(uint16_t handle, void* buffer, size_t count, size_t* done) {
  size_t got = 0;
  // A regular file gives less than asked only at its end: the next read
  // would give nothing, and is not made.
  bool regular = known_regular(handle);
  while (got < count) {
    ssize_t n = ::read(handle, static_cast<uint8_t*>(buffer) + got, count - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(errno);
    if (n == 0) break;
    got += size_t(n);
    if (regular) break;
  }
  *done = got;
  return DosError::kNone;
}

DosError PosixFiles::write(uint16_t handle, const void* buffer, size_t count, size_t* done) {
  *done = 0;
  if (handle == kStandardOutput) {
    console_.write_standard_output(static_cast<const uint8_t*>(buffer), count);
    return DosError::kNone;
  }
  return write_file(handle, buffer, count, done);
}

DosError PosixFiles::write_file(uint16_t handle, const void* buffer, size_t count, size_t* done) {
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
    // So is a write that takes nothing: asked again, it would for ever.
    if (n == 0) break;
    *done += size_t(n);
  }
  unwritten_ += *done;
  if (unwritten_ >= kWriteBackEvery) {
    start_write_back(handle);
    unwritten_ = 0;
    end_by_held_signal(HeldCheck::kOnTheWay);
  }
  return DosError::kNone;
}

DosError PosixFiles::seek(uint16_t handle, int32_t offset, uint8_t method, uint32_t* position) {
  static const int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (method > 2) return DosError::kInvalidFunction;
  off_t p = lseek(handle, offset, kWhence[method]);
  if (p < 0) return fail(errno);
  // Read again from the start, the target's text is converted anew.
  if (int(handle) == target_read_ && p == 0) {
    reading_.restart();
  }
  *position = uint32_t(p);
  return DosError::kNone;
}

DosError PosixFiles::device_info(uint16_t handle, uint16_t* info) {
  // A file that open or create_new made a handle of is a regular file for
  // as long as the handle lives.
  if (known_regular(handle)) {
    *info = kDriveC;
    return DosError::kNone;
  }
  // The console is the display's terminal alone: another terminal is a
  // device like any other. The display knows its own without a look at
  // the file.
  if (console_.is_display(handle)) {
    *info = kDeviceIsCharacter | kDeviceIsConsoleInput | kDeviceIsConsoleOutput;
    return DosError::kNone;
  }
  struct stat st;
  if (fstat(handle, &st) != 0) return fail(errno);
  if (!S_ISCHR(st.st_mode)) {
    *info = kDriveC;
    return DosError::kNone;
  }
  *info = kDeviceIsCharacter;
  if (is_null_device(st.st_rdev)) *info |= kDeviceIsNull;
  return DosError::kNone;
}

DosError PosixFiles::set_device_info(uint16_t, uint16_t) {
  return DosError::kNone;
}

DosError PosixFiles::commit(uint16_t handle) {
  if (fsync(handle) == 0 || errno == EINVAL || errno == EROFS) return DosError::kNone;
  if (errno == ENOSPC || errno == EDQUOT) return DosError::kDiskFull;
  return fail(errno);
}

uint16_t PosixFiles::extended_error() {
  return extended_;
}

// The view holds two entries; a search finds the one it names.
DosError PosixFiles::find_first(const char* pattern, uint8_t attribute, FoundFile* found) {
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

DosError PosixFiles::find_next(FoundFile*) {
  return DosError::kNoMoreFiles;
}

DosError PosixFiles::remove(const char* name) {
  const char* entry = entry_of(view_entry(name));
  if (entry == nullptr) return outside_view(name);
  struct stat st;
  if (fstatat(view_directory(), entry, &st, 0) == 0 && (S_ISDIR(st.st_mode) || is_read_only(st)))
    return fail(EACCES);
  if (unlinkat(view_directory(), entry, 0) != 0) return fail(errno);
  return DosError::kNone;
}

DosError PosixFiles::rename(const char* from, const char* to) {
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
void PosixFiles::disk_reset() {}

bool PosixFiles::same_file(uint16_t handle, const char* name) {
  const char* entry = entry_of(view_entry(name));
  struct stat a, b;
  return entry != nullptr && fstat(handle, &a) == 0 &&
         fstatat(view_directory(), entry, &b, 0) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// The scratch file lies beside the target: one directory, one file system.
// Where the replacement goes by names, an unnamed scratch file is given its
// own now.
DosError PosixFiles::check_replace(const char* from, const char* to) {
  if (scratch_unnamed_ && scratch_entry_[0] == 0 && scratch_.file >= 0 &&
      view_entry(from) == ViewEntry::kScratch) {
    int error = link_scratch();
    if (error != 0) return fail(error);
  }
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

}  // namespace huecoat
