// What the POSIX platform needs of Linux beyond POSIX.1-2008: O_PATH,
// /proc/self/fd, renameat2, sync_file_range, getrandom, the null device's
// number and the linker's load address.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/posix/system_specific.h"

extern "C" char __executable_start;

namespace huecoat {

namespace {

// The name under which /proc shows an open file.
void proc_name(int fd, char (&name)[32]) {
  snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
}

}  // namespace

int open_directory(const char* path) {
  int directory = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A directory that may only be searched still names its entries.
  if (directory < 0 && errno != EMFILE && errno != ENFILE)
    directory = ::open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
  return directory;
}

ssize_t descriptor_path(int fd, char* path, size_t size) {
  char name[32];
  proc_name(fd, name);
  return readlink(name, path, size);
}

int link_descriptor(int fd, int directory, const char* entry) {
  char name[32];
  proc_name(fd, name);
  return linkat(AT_FDCWD, name, directory, entry, AT_SYMLINK_FOLLOW);
}

int rename_new(int from_directory, const char* from, int to_directory, const char* to) {
  if (renameat2(from_directory, from, to_directory, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // A file system without that flag (NFS): a second name, which the system
  // gives only where none is, then the first one taken away. Its removal
  // failing leaves the file both names, never without one.
  if (linkat(from_directory, from, to_directory, to, 0) == 0) {
    unlinkat(from_directory, from, 0);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS && errno != EMLINK) return -1;
  // Nor links (FAT has the flag; some FUSE file systems have neither): the
  // entry is looked for first, and what appears in the moment after is
  // replaced.
  struct stat st;
  if (fstatat(to_directory, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
    errno = EEXIST;
    return -1;
  }
  return renameat(from_directory, from, to_directory, to);
}

bool fixed_null_device(dev_t* device) {
  // The memory devices' major 1, minor 3, wherever its node is (a
  // container's /dev, a chroot's).
  *device = makedev(1, 3);
  return true;
}

bool system_random(void* bytes, size_t count) {
  ssize_t got;
  do got = getrandom(bytes, count, GRND_NONBLOCK);
  while (got < 0 && errno == EINTR);
  return got == ssize_t(count);
}

uintptr_t program_load_base() {
  return reinterpret_cast<uintptr_t>(&__executable_start);
}

void start_write_back(int fd) {
  sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

}  // namespace huecoat
