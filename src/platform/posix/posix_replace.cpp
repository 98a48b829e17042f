// The replacement on POSIX: the target and the scratch file bound by
// identity (a descriptor, the directory that held the entry, the entry's
// name) when they are opened; at the end the scratch file takes the
// target's place only while each entry still designates its file.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix_files.h"
#include "platform/posix/system_specific.h"
#include "platform/posix/write_all.h"

namespace huecoat {

namespace {

bool same_identity(const struct stat& st, const PosixFiles::Bound& b) {
  return st.st_dev == b.device && st.st_ino == b.inode;
}

// Whether the entry `name` of the directory `directory` is the bound file
// itself (not a link to it, not another file of that name).
bool designates(int directory, const char* name, const PosixFiles::Bound& b) {
  struct stat st;
  return fstatat(directory, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
         same_identity(st, b);
}

// Removes an entry only while it is the bound file; safe in a signal handler.
void remove_if_designates(int directory, const char* name, const PosixFiles::Bound& b) {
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
DosError bind_file(int fd, int directory, const char* entry, PosixFiles::Bound* b) {
  struct stat st;
  if (fd < 0 || directory < 0 || entry == nullptr || strlen(entry) >= sizeof b->entry)
    return DosError::kAccessDenied;
  if (fstat(fd, &st) != 0) return bind_failure(errno);
  if (!S_ISREG(st.st_mode)) return DosError::kAccessDenied;
  PosixFiles::Bound found = *b;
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
bool changed_since_bound(const struct stat& now, const PosixFiles::Bound& b) {
  return now.st_size != b.size || !same_time(now.st_mtim, b.modified) ||
         !same_time(now.st_ctim, b.changed);
}

}  // namespace

DosError PosixFiles::bind_target(uint16_t handle) {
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
  if (!output_.empty() && output_ != "-") return bind_output();
  return DosError::kNone;
}

DosError PosixFiles::bind_output() {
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

DosError PosixFiles::copy_to_output() {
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
DosError PosixFiles::bind_scratch(uint16_t handle, const char*) {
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
DosError PosixFiles::replace_failure(int error_number) {
  if (error_number == ENOSPC || error_number == EDQUOT) return DosError::kDiskFull;
  return fail(error_number);
}

DosError PosixFiles::take_target_rights() {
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

DosError PosixFiles::replace_bound() {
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

void PosixFiles::remove_bound_scratch() {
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

DosError PosixFiles::discard_scratch() {
  remove_bound_scratch();
  return DosError::kNone;
}

}  // namespace huecoat
