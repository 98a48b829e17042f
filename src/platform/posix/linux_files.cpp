// The scratch file without a name and the read lease on the target, through
// Linux's O_TMPFILE, /proc/self/fd and F_SETLEASE.
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include "platform/posix/system_specific.h"

namespace huecoat {

int open_unnamed(int directory) {
  // The name is given later through /proc/self/fd: without it the file
  // could never be named, so it is not made.
  if (access("/proc/self/fd", X_OK) != 0) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return openat(directory, ".", O_RDWR | O_TMPFILE | O_NOCTTY | O_CLOEXEC, 0600);
}

bool refuses_unnamed(int error_number) {
  // The file system has no such files (FAT, FUSE, NFS, an older kernel),
  // or the directory is no place for them.
  return error_number == EOPNOTSUPP || error_number == EISDIR || error_number == EINVAL ||
         error_number == ENOENT;
}

int take_read_lease(int fd) {
  // The kernel tells of a break by a signal, SIGIO unless told otherwise,
  // which would end the run. SIGURG is ignored by default: the break is
  // looked for when it matters (read_lease_holds), and meanwhile the other
  // program's open waits.
  if (fcntl(fd, F_SETSIG, SIGURG) != 0) return errno;
  if (fcntl(fd, F_SETLEASE, F_RDLCK) != 0) return errno;
  return 0;
}

int read_lease_holds(int fd) {
  // A lease that is being broken reads as none.
  int lease = fcntl(fd, F_GETLEASE);
  return lease < 0 ? -1 : lease == F_RDLCK ? 1 : 0;
}

void give_up_lease(int fd) {
  fcntl(fd, F_SETLEASE, F_UNLCK);
}

}  // namespace huecoat
