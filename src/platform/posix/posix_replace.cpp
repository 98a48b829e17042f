// The replacement on POSIX: the target and the scratch file bound by
// identity (a descriptor, the directory that held the entry, the entry's
// name) when they are opened; at the end the scratch file takes the
// target's place only while each entry still designates its file.
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/host/sauce.h"
#include "platform/posix/at_offset.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_signals.h"
#include "platform/posix/system_specific.h"
#include "platform/posix/write_all.h"

namespace huecoat {

namespace {

// Whether a new entry of `directory` is on the disk. A directory opened
// for search only cannot be flushed, and some file systems flush none:
// those are no failure.
bool directory_flushed(int directory) {
  return fsync(directory) == 0 || errno == EBADF || errno == EINVAL || errno == EROFS;
}

// The scratch file's SAUCE record given the coloured text's size.
bool sauce_fixed(int fd, const struct stat& st) {
  return fix_sauce_file_size(RandomAccess{&fd, read_at_offset, write_at_offset},
                             uint64_t(st.st_size));
}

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
// which must be that very file. `opened` is the file's state as its open
// found it, where that is known: what changed since then is told at the
// end as another program's doing, as is what changes later. The binding
// holds a descriptor of its own, or (`shared`) `fd` itself.
DosError bind_file(int fd, int directory, const char* entry, PosixFiles::Bound* b,
                   const struct stat* opened = nullptr, bool shared = false) {
  struct stat st;
  if (fd < 0 || directory < 0 || entry == nullptr || strlen(entry) >= sizeof b->entry)
    return DosError::kAccessDenied;
  if (opened != nullptr)
    st = *opened;
  else if (fstat(fd, &st) != 0)
    return bind_failure(errno);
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
  found.file = shared ? fd : fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (found.file < 0) return bind_failure(errno);
  *b = found;
  return DosError::kNone;
}

// A path's directory ("." for none) and its last part.
void split_path(const std::string& path, std::string* directory, std::string* entry) {
  size_t cut = path.find_last_of('/');
  *directory = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  *entry = cut == std::string::npos ? path : path.substr(cut + 1);
}

// The directory and the entry of the file that `path` leads to, every
// link on the way followed; false with errno when there is none.
bool real_place(const std::string& path, std::string* directory, std::string* entry) {
  char real[PATH_MAX];
  if (realpath(path.c_str(), real) == nullptr) return false;
  split_path(real, directory, entry);
  return true;
}

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

DosError PosixFiles::bind_target(uint16_t handle) {
  extended_ = uint16_t(DosError::kAccessDenied);
  if (output_closed_) {
    failure_note_ = "standard output is closed, and -o - writes the coloured text there";
    return DosError::kInvalidHandle;
  }
  // Another run of this program on the same file waits for none: it is
  // refused, as DOS refuses a locked file. A file system without locks
  // keeps the check of the file's state at the end.
  if (flock(handle, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    extended_ = uint16_t(DosError::kLockViolation);
    return DosError::kAccessDenied;
  }
  // The handle the run reads the target through is the binding's too: it
  // outlasts the handle's close (a copy of it would share its open file,
  // lock and lease all the same).
  bool read_here = int(handle) == target_read_;
  DosError error = bind_file(handle, view_directory(), entry_of(ViewEntry::kTarget), &target_,
                             read_here ? &target_opened_ : nullptr, read_here);
  if (error != DosError::kNone) {
    extended_ = uint16_t(error);
    return error;
  }
  target_shares_handle_ = read_here;
  if (output_ == "-") return DosError::kNone;
  if (!output_.empty()) error = bind_output();
  return error != DosError::kNone ? error : lease_target();
}

// The target's binding given up for the output's; a handle it shares
// stays the run's until it is closed.
void PosixFiles::let_target_go() {
  if (!target_shares_handle_) ::close(target_.file);
  target_shares_handle_ = false;
}

const char* PosixFiles::replaced_file() const {
  return output_.empty() ? "the file" : "the output file";
}

DosError PosixFiles::lease_target() {
  if (target_.file < 0) return DosError::kNone;
  int error = take_read_lease(target_.file);
  if (error == 0) {
    leased_ = true;
  } else if (error == EAGAIN) {
    extended_ = uint16_t(DosError::kSharingViolation);
    failure_note_ = std::string("another program holds ") + replaced_file() +
                    " open for writing, and what it wrote after the coloured text took its "
                    "place would be lost; nothing was changed: run again when that program has "
                    "closed it";
    return DosError::kAccessDenied;
  }
  // Where no lease is given (another owner's file, NFS, some FUSE file
  // systems), the file's size and times tell of a writer instead, looked
  // at once more after the replacement.
  return DosError::kNone;
}

bool PosixFiles::disturbance(bool replaced, std::string* note) {
  note->clear();
  struct stat now;
  int held = leased_ ? read_lease_holds(target_.file) : 1;
  if (held < 0 || fstat(target_.file, &now) != 0) return false;
  bool opened = held == 0;
  bool written = now.st_size != target_.size || !same_time(now.st_mtim, target_.modified) ||
                 (!replaced && !same_time(now.st_ctim, target_.changed));
  if (!opened && !written) return true;
  std::string what = std::string("another program ") + (opened ? "opened " : "wrote to ") +
                     replaced_file() + (opened ? " for writing" : "");
  if (!replaced) {
    *note =
        what + " while it was coloured; nothing was replaced: run again when that program is done";
    return true;
  }
  *note = what + " just as the coloured text took its place: " + replaced_file() +
          " is coloured, but what that program " +
          (opened ? "writes through that open goes" : "wrote then went") +
          " to the file that was replaced, and is lost";
  if (now.st_size != target_.size)
    *note += " (that file had " + std::to_string(target_.size) + " bytes when it was read, " +
             std::to_string(now.st_size) + " at the end)";
  return true;
}

int PosixFiles::scratch_place() {
  int view = view_directory();
  if (view < 0 || output_.empty() || output_ == "-" || target_entry_.empty()) return view;
  std::string parent, entry;
  struct stat st;
  if (stat(output_.c_str(), &st) == 0) {
    // The output that is the target itself is replaced in place.
    if (!S_ISREG(st.st_mode) || (st.st_dev == target_device_ && st.st_ino == target_inode_) ||
        !real_place(output_, &parent, &entry))
      return view;
  } else {
    // A link that leads nowhere, or a name that cannot be looked at, is
    // refused when the output is bound.
    if (errno != ENOENT || lstat(output_.c_str(), &st) == 0) return view;
    split_path(output_, &parent, &entry);
  }
  int directory = open_directory(parent.c_str());
  if (directory < 0) return view;
  output_directory_ = directory;
  output_directory_path_ = parent;
  scratch_directory_ = parent != "." ? parent : name_.here;
  return directory;
}

int PosixFiles::output_directory(const std::string& path) {
  if (output_directory_ >= 0 && path == output_directory_path_) return output_directory_;
  return open_directory(path.c_str());
}

DosError PosixFiles::bind_output() {
  int flags = O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  // What is no regular file is refused unopened, as the target is.
  struct stat st;
  if (stat(output_.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return DosError::kAccessDenied;
  int fd = ::open(output_.c_str(), flags);
  if (fd < 0 && errno == ENOENT) {
    // A link that leads nowhere is not followed to make a file there.
    if (lstat(output_.c_str(), &st) == 0) return DosError::kAccessDenied;
    // A new file: its directory and its name, which it takes at the end.
    std::string parent, entry;
    split_path(output_, &parent, &entry);
    Bound output;
    if (entry.empty() || entry.size() >= sizeof output.entry) return DosError::kAccessDenied;
    output.directory = output_directory(parent);
    if (output.directory < 0) {
      if (errno == EMFILE || errno == ENFILE) return DosError::kTooManyOpenFiles;
      failure_note_ = "the output file's directory does not exist";
      note_about_output_ = true;
      return DosError::kPathNotFound;
    }
    snprintf(output.entry, sizeof output.entry, "%s", entry.c_str());
    let_target_go();
    target_ = output;
    output_new_ = true;
    return DosError::kNone;
  }
  if (fd < 0) return fail(errno);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return DosError::kAccessDenied;
  }
  if (same_identity(st, target_)) {
    ::close(fd);
    return DosError::kNone;
  }
  // The file that the run's own standard output or error writes to would
  // get the run's own text mixed into it.
  for (int standard : {STDOUT_FILENO, STDERR_FILENO}) {
    struct stat other;
    if (fstat(standard, &other) == 0 && other.st_dev == st.st_dev && other.st_ino == st.st_ino) {
      ::close(fd);
      failure_note_ = std::string("the output file is the run's own standard ") +
                      (standard == STDOUT_FILENO ? "output" : "error") +
                      ": -o - gives the coloured text on standard output";
      return DosError::kAccessDenied;
    }
  }
  // The file a link leads to, in its own directory: the link stays a link.
  std::string parent, entry;
  int directory = real_place(output_, &parent, &entry) ? output_directory(parent) : -1;
  Bound output;
  DosError error = directory < 0 ? fail(errno) : bind_file(fd, directory, entry.c_str(), &output);
  ::close(fd);
  if (error != DosError::kNone) {
    if (directory >= 0 && directory != output_directory_) ::close(directory);
    return error;
  }
  let_target_go();
  target_ = output;
  return DosError::kNone;
}

DosError PosixFiles::copy_to_output() {
  if (output_stream_ < 0) return DosError::kInvalidHandle;
  static char buffer[1 << 16];
  for (uint64_t at = 0;;) {
    long long n = read_at_offset(&scratch_.file, at, buffer, sizeof buffer);
    if (n < 0) return fail(errno);
    if (n == 0) break;
    if (!write_all(output_stream_, buffer, size_t(n))) {
      int error = errno;
      if (error == EPIPE) {
        // The reader stopped reading (a pager that quit, head): the run
        // ends as any filter's then does, by SIGPIPE, the file untouched.
        remove_bound_scratch();
        console_.end();
        end_by_signal(SIGPIPE);
      }
      return replace_failure(error);
    }
    at += uint64_t(n);
  }
  remove_bound_scratch();
  return DosError::kNone;
}

// The scratch file is known since create_new made it; here it gets a
// descriptor of its own, which outlasts the handle's close.
DosError PosixFiles::bind_scratch(uint16_t handle, const char*) {
  if (!scratch_made_ || scratch_done_ || scratch_.file >= 0) return DosError::kAccessDenied;
  // The handle create_new made, still open, is the file it made and knew
  // by identity; another is looked at. Whether the file is still the
  // run's alone is asked again before it takes the target's place.
  struct stat st;
  bool made_here = int(handle) == scratch_handle_;
  if (!made_here && fstat(handle, &st) != 0) return bind_failure(errno);
  if (!made_here && !same_identity(st, scratch_)) return DosError::kAccessDenied;
  int file = fcntl(handle, F_DUPFD_CLOEXEC, 3);
  if (file < 0) return bind_failure(errno);
  scratch_.file = file;
  if (scratch_unnamed_)
    return made_here || st.st_nlink == 0 ? DosError::kNone : DosError::kAccessDenied;
  return designates(scratch_.directory, scratch_.entry, scratch_) ? DosError::kNone
                                                                  : DosError::kAccessDenied;
}

// A full disk or quota is Disk full here, as at a close; the rest as anywhere.
DosError PosixFiles::replace_failure(int error_number) {
  if (error_number == ENOSPC || error_number == EDQUOT) return DosError::kDiskFull;
  return fail(error_number);
}

bool PosixFiles::target_in_place() const {
  return designates(target_.directory, target_.entry, target_);
}

DosError PosixFiles::take_target_rights(int to, const struct stat& target,
                                        const struct stat& found) {
  // The owner and the group where the process may give them away, and
  // only where they differ: a file system without owners (FAT) refuses
  // every change. Only a change asks for the owner the file now has.
  struct stat now = found;
  if (now.st_uid != target.st_uid || now.st_gid != target.st_gid) {
    if (fchown(to, target.st_uid, target.st_gid) != 0) {
      if (errno != EPERM) return fail(errno);
      if (now.st_gid != target.st_gid && fchown(to, uid_t(-1), target.st_gid) != 0 &&
          errno != EPERM)
        return fail(errno);
    }
    if (fstat(to, &now) != 0) return fail(errno);
  }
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

// Whether the scratch file is still the run's alone: an unnamed one has
// no name yet, a named one only its own; a link made to it elsewhere
// during the run would read it outside the target's directory once it has
// the target's rights.
bool PosixFiles::scratch_alone(const struct stat& scratch) {
  if (scratch_unnamed_) return scratch.st_nlink == 0;
  return scratch.st_nlink == 1 && designates(scratch_.directory, scratch_.entry, scratch_);
}

DosError PosixFiles::replace_bound() {
  // A signal that came meanwhile ends the run before anything changes.
  end_by_held_signal(HeldCheck::kLastStep);
  extended_ = uint16_t(DosError::kAccessDenied);
  if (scratch_.file < 0 || scratch_done_) return DosError::kAccessDenied;
  // The scratch file as the copy left it, asked once: fixing its SAUCE
  // record changes neither its size nor its links, owner or mode.
  struct stat scratch;
  if (fstat(scratch_.file, &scratch) != 0) return fail(errno);
  if (!sauce_fixed(scratch_.file, scratch)) return fail(errno);
  if (output_ == "-") return copy_to_output();
  // A dry run makes no new output.
  if (output_new_) return dry_run_ ? discard_scratch() : make_output(scratch);
  if (target_.file < 0) return DosError::kAccessDenied;
  struct stat target;
  if (fstat(target_.file, &target) != 0) return fail(errno);
  if (is_read_only(target)) return DosError::kAccessDenied;
  // Both files must still be as bound at open.
  if (!target_in_place() || !scratch_alone(scratch)) return DosError::kAccessDenied;
  // A scratch file on another file system can never take the target's
  // place: said before its rights are tried (a FAT stick has none to take).
  if (scratch.st_dev != target.st_dev) return replace_failure(EXDEV);
  // The rights are taken while the scratch file has no name but its own
  // (or none at all).
  DosError rights = take_target_rights(scratch_.file, target, scratch);
  if (rights != DosError::kNone) return rights;
  if (!target_in_place()) return DosError::kAccessDenied;
  // What another program wrote to the target while the run read it would
  // be lost: the target stays as that program left it.
  if (!disturbance(false, &failure_note_)) return fail(errno);
  if (!failure_note_.empty()) {
    extended_ = uint16_t(DosError::kSharingViolation);
    return DosError::kAccessDenied;
  }
  // A dry run ends here, every check made: the target stays as it is.
  if (dry_run_) return discard_scratch();
  if (!backup_suffix_.empty()) {
    DosError kept = keep_backup();
    if (kept != DosError::kNone) return kept;
  }
  int error = name_scratch(target_.entry, true);
  if (error == EEXIST) failure_note_ = no_scratch_name();
  if (error != 0) return replace_failure(error);
  // The new entry must last as well as the data did; a failure is told
  // (the target may already be the new file).
  bool flushed = directory_flushed(target_.directory);
  // A program that opened or wrote the target as it was replaced wrote
  // to the file that was replaced: that is never a success. A look that
  // fails tells nothing either way, and is a failure after which the
  // target is already the new file.
  bool told = disturbance(true, &failure_note_);
  if (leased_) give_up_lease(target_.file);
  if (!failure_note_.empty()) {
    extended_ = uint16_t(DosError::kSharingViolation);
    return DosError::kAccessDenied;
  }
  return flushed && told ? DosError::kNone : DosError::kInvalidFunction;
}

DosError PosixFiles::make_output(const struct stat& scratch) {
  if (!scratch_alone(scratch)) return DosError::kAccessDenied;
  // The rights that any new file gets in the output's directory: its
  // default ACL, where it has one (then the umask plays no part), else the
  // umask's. Nothing the scratch file inherited from its own directory
  // stays.
  int inherited = 0;
  int acl_error = take_default_access_list(target_.directory, scratch_.file, &inherited);
  if (acl_error != 0) return fail(acl_error);
  mode_t mask = umask(0);
  umask(mask);
  mode_t mode = 0666 & ~mask;
  // The ACL's own bits, as far as a new file's 0666 allows them.
  struct stat st;
  if (fstat(scratch_.file, &st) != 0) return fail(errno);
  if (inherited) mode = st.st_mode & 0666;
  // Set only where they differ; a file system without modes (FAT) refuses
  // every change, and its new file has the rights that every file there
  // has.
  if ((st.st_mode & 07777) != mode && fchmod(scratch_.file, mode) != 0 && errno != ENOSYS &&
      errno != EOPNOTSUPP)
    return fail(errno);
  int error = name_scratch(target_.entry, false);
  if (error == EEXIST) {
    failure_note_ =
        "a file of the output file's name appeared during the run; it was left as it is";
    return DosError::kAccessDenied;
  }
  if (error != 0) return replace_failure(error);
  if (!directory_flushed(target_.directory)) return DosError::kInvalidFunction;
  return DosError::kNone;
}

void PosixFiles::remove_unfinished_backup() {
  if (!backup_pending_) return;
  backup_pending_ = 0;
  remove_if_designates(backup_.directory, backup_.entry, backup_);
}

void PosixFiles::remove_bound_scratch() {
  remove_unfinished_backup();
  if (scratch_done_ || !scratch_made_) return;
  scratch_done_ = 1;
  // The run's descriptors of the file are closed first: some file systems
  // (FUSE ones) refuse to remove an open file. Its space is then free at
  // once, for what the run still writes (its diagnostic into a log on a
  // full disk). The entries are told by identity all the same; an unnamed
  // file is gone with its descriptors.
  if (scratch_.file >= 0) ::close(scratch_.file);
  scratch_.file = -1;
  if (scratch_handle_ >= 0) {
    note_regular(scratch_handle_, false);
    ::close(scratch_handle_);
  }
  scratch_handle_ = -1;
  remove_if_designates(scratch_.directory, scratch_.entry, scratch_);
}

DosError PosixFiles::discard_scratch() {
  remove_bound_scratch();
  return DosError::kNone;
}

}  // namespace huecoat
