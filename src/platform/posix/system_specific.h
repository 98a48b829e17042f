// What the POSIX platform needs beyond POSIX.1-2008, behind small
// functions. One file per system implements them (on Linux linux_system.cpp,
// linux_files.cpp and linux_attributes.cpp); everything else in posix/ keeps to the
// standard, so that a port to another system is a new file and a branch of
// the build.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

namespace huecoat {

// A descriptor of the directory `path` for naming its entries (the *at
// calls): one that may read it where the process may, else one that only
// searches it where the system offers that; -1 with errno set.
int open_directory(const char* path);

// The path by which the system knows the open file `fd` now (wherever it
// was renamed to), into `path` of `size` bytes, not ended by a 0; its
// length, or -1 when the system cannot tell.
ssize_t descriptor_path(int fd, char* path, size_t size);

// `entry` in `directory` made a new name of the open file `fd`, linked from
// the descriptor itself and never by a name: 0, or -1 with errno set
// (ENOENT where the system cannot).
int link_descriptor(int fd, int directory, const char* entry);

// A rename that never replaces an entry: -1 with errno EEXIST when `to`
// exists, as with any other failure; 0 when done. Only on a file system
// with neither such renames nor links can an entry made in the instant
// between the look for `to` and the rename be replaced.
int rename_new(int from_directory, const char* from, int to_directory, const char* to);

// A new file in `directory`, open for reading and writing, readable by its
// owner only, that has no name until link_descriptor gives it one and is
// gone with its last descriptor: its descriptor, or -1 with errno set.
int open_unnamed(int directory);
// Whether open_unnamed failed because the system or the file system has no
// such files, so that a named file must do.
bool refuses_unnamed(int error_number);

// A read lease on the file open for reading under `fd`: the system refuses
// it while any other process holds the file open for writing, and breaks
// it when one opens the file for writing or cuts it, making that process
// wait. 0, or the errno: EAGAIN for such a writer; any other where the
// system or the file system has no leases or the process may not take one
// (another owner's file).
int take_read_lease(int fd);
// Whether the lease taken on `fd` still holds: 1, or 0 once a break began;
// -1 with errno set when the system cannot tell.
int read_lease_holds(int fd);
// The lease given up, so that a program that waits for it goes on.
void give_up_lease(int fd);

// The device number of the null device, where the system gives it one
// number always: false where it is found only by its name.
bool fixed_null_device(dev_t* device);

// `count` random bytes from the system into `bytes`, without a file of
// its own: false where the system cannot give them so.
bool system_random(void* bytes, size_t count);

// Where the program is loaded, from which the report's offsets count.
uintptr_t program_load_base();

// Starts the write-out of the file's written data without waiting for it;
// a failure shows at the flush, which reports it. Nothing where the system
// has no such call.
void start_write_back(int fd);

// The access ACL of the file `from` (or none, where it has none) and its
// user's own attributes given to the file `to`: 0, or the errno of the
// call that failed.
int copy_access_list_and_attributes(int from, int to);

// The access ACL that a new file in `directory` would inherit from the
// directory's default ACL given to the file `to`, or none where the
// directory has no default ACL; `*inherited` says which. 0, or the errno
// of the call that failed.
int take_default_access_list(int directory, int to, int* inherited);

}  // namespace huecoat
