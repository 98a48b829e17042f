// SPDX-License-Identifier: MIT
// -b: the file a run replaces kept beside it, made just before the
// replacement, so that a run ended at any point leaves the target whole
// (old or new) and a backup, when there is one, of the old file whole.
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/host/dos_view.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/system_specific.h"
#include "platform/posix/write_all.h"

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
  int to = openat(target_.directory, entry, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  st.st_mode & 07777);
  if (to < 0) return fail(errno);
  static char block[1 << 16];
  off_t at = 0;
  int failed = 0;
  for (;;) {
    ssize_t got = pread(target_.file, block, sizeof block, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      if (got < 0) failed = errno;
      break;
    }
    errno = 0;
    if (!write_all(to, block, size_t(got))) {
      // A write that takes nothing and says no error is a failed one too.
      failed = errno != 0 ? errno : EIO;
      break;
    }
    at += got;
  }
  // Whole and on the disk before it is given the backup's name.
  struct stat made;
  if (failed == 0 && (fsync(to) != 0 || fstat(to, &made) != 0)) failed = errno;
  if (failed == 0 && made.st_size != st.st_size) failed = EIO;
  if (::close(to) != 0 && failed == 0 && errno != EINTR) failed = errno;
  if (failed == 0) return DosError::kNone;
  unlinkat(target_.directory, entry, 0);
  return replace_failure(failed);
}

DosError PosixFiles::keep_backup() {
  std::string backup = std::string(target_.entry) + backup_suffix_;
  if (backup.size() > 255) return fail(ENAMETOOLONG);
  // Under a name of its own first, then given the backup's name in one
  // step, which replaces an older backup whole.
  uint32_t bits = 0;
  if (!system_random(&bits, sizeof bits)) bits = uint32_t(getppid());
  std::string entry = scratch_entry_name(static_cast<unsigned long>(getpid()), bits ^ 0x5a5a5a5au);
  if (link_descriptor(target_.file, target_.directory, entry.c_str()) != 0) {
    if (!no_links(errno)) return replace_failure(errno);
    DosError copied = copy_for_backup(entry.c_str());
    if (copied != DosError::kNone) return copied;
  }
  if (renameat(target_.directory, entry.c_str(), target_.directory, backup.c_str()) != 0) {
    int error = errno;
    unlinkat(target_.directory, entry.c_str(), 0);
    return replace_failure(error);
  }
  return DosError::kNone;
}

}  // namespace huecoat
