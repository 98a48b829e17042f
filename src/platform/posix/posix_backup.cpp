// SPDX-License-Identifier: MIT
// -b: the file a run replaces kept beside it, made just before the
// replacement, so that a run ended at any point leaves the target whole
// (old or new) and a backup, when there is one, of the old file whole.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/host/dos_view.h"
#include "platform/posix/at_offset.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/system_specific.h"

namespace huecoat {

namespace {

// A file system without links says so in one of these.
bool no_links(int error_number) {
  return error_number == EPERM || error_number == EOPNOTSUPP || error_number == ENOSYS ||
         error_number == EMLINK || error_number == ENOENT;
}

}  // namespace

DosError PosixFiles::copy_for_backup(const char* entry) {
  struct stat st;
  if (fstat(target_.file, &st) != 0) return fail(errno);
  // Made for its owner alone until it has the file's own rights, and known
  // by identity before a signal can end the run, which then removes it.
  sigset_t ending, before;
  sigfillset(&ending);
  sigprocmask(SIG_BLOCK, &ending, &before);
  int to =
      openat(target_.directory, entry, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  int failed = to < 0 ? errno : 0;
  struct stat made;
  if (to >= 0 && fstat(to, &made) != 0) {
    failed = errno;
    unlinkat(target_.directory, entry, 0);
    ::close(to);
    to = -1;
  }
  if (to >= 0) {
    backup_.directory = target_.directory;
    snprintf(backup_.entry, sizeof backup_.entry, "%s", entry);
    backup_.device = made.st_dev;
    backup_.inode = made.st_ino;
    backup_pending_ = 1;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (to < 0) return fail(failed);
  static char block[1 << 16];
  for (uint64_t at = 0;;) {
    long long got = read_at_offset(&target_.file, at, block, sizeof block);
    if (got <= 0) {
      if (got < 0) failed = errno;
      break;
    }
    if (!write_at_offset(&to, at, block, size_t(got))) {
      failed = errno;
      break;
    }
    at += uint64_t(got);
  }
  // Whole, with the file's rights, and on the disk before it is given the
  // backup's name.
  if (failed == 0 && fstat(to, &made) != 0) failed = errno;
  if (failed == 0 && made.st_size != st.st_size) failed = EIO;
  DosError error = failed == 0 ? take_target_rights(to, st, made) : DosError::kNone;
  if (failed == 0 && error == DosError::kNone && fsync(to) != 0) failed = errno;
  if (::close(to) != 0 && failed == 0 && error == DosError::kNone && errno != EINTR) failed = errno;
  if (failed == 0 && error == DosError::kNone) return DosError::kNone;
  remove_unfinished_backup();
  return failed != 0 ? replace_failure(failed) : error;
}

DosError PosixFiles::keep_backup() {
  std::string backup = std::string(target_.entry) + backup_suffix_;
  if (backup.size() > 255) return fail(ENAMETOOLONG);
  // Under a name of its own first, then given the backup's name in one
  // step, which replaces an older backup whole.
  std::string entry =
      scratch_entry_name(static_cast<unsigned long>(getpid()), random_bits() ^ 0x5a5a5a5au);
  // A link of the file is known before it exists.
  backup_.directory = target_.directory;
  snprintf(backup_.entry, sizeof backup_.entry, "%s", entry.c_str());
  backup_.device = target_.device;
  backup_.inode = target_.inode;
  backup_pending_ = 1;
  if (link_descriptor(target_.file, target_.directory, entry.c_str()) != 0) {
    backup_pending_ = 0;
    if (!no_links(errno)) return replace_failure(errno);
    DosError copied = copy_for_backup(entry.c_str());
    if (copied != DosError::kNone) return copied;
  }
  // A program that put a file of its own in the target's place meanwhile
  // (an editor that saves anew) keeps it, and the older backup stays.
  if (!target_in_place()) {
    remove_unfinished_backup();
    extended_ = uint16_t(DosError::kSharingViolation);
    failure_note_ = std::string("another program put a file of its own in place of ") +
                    replaced_file() +
                    " while it was coloured; nothing was replaced: run again when that program "
                    "is done";
    return DosError::kAccessDenied;
  }
  if (renameat(target_.directory, entry.c_str(), target_.directory, backup.c_str()) != 0) {
    int error = errno;
    remove_unfinished_backup();
    return replace_failure(error);
  }
  backup_pending_ = 0;
  return DosError::kNone;
}

}  // namespace huecoat
