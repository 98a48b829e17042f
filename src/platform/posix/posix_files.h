// The files room on POSIX: handles are file descriptors, and the files are
// those of the DOS view (dos_view.h) of the file named on the command line.
#pragma once
#include <signal.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <string>

#include "platform/file_services.h"
#include "platform/host/command_line.h"
#include "platform/host/target_reading.h"
#include "platform/posix/at_offset.h"
#include "platform/posix/host_names.h"
#include "platform/posix/posix_console.h"

namespace huecoat {

// Random bits for the name of a file of the run's own (the scratch file,
// the backup before it takes its name), so that nobody can take its names
// in advance; uniqueness itself comes from the exclusive create.
uint32_t random_bits();

// DOS knows a file as read-only when its owner may not write it; the
// process's own rights (root's, say) do not enter into it.
inline bool is_read_only(const struct stat& st) {
  return (st.st_mode & S_IWUSR) == 0;
}

class PosixFiles : public FileServices {
 public:
  // Finds the file the command line names. Standard output goes to the
  // console's screen, or nowhere when quiet.
  PosixFiles(const RunRequest& request, PosixConsole& console);

  uint8_t current_drive() override;
  DosError current_directory(uint8_t drive, char* text, size_t capacity) override;
  DosError open(const char* name, uint8_t access, uint16_t* handle) override;
  DosError create(const char* name, uint8_t attribute, uint16_t* handle) override;
  DosError create_new(const char* name, uint8_t attribute, uint16_t* handle) override;
  DosError close(uint16_t handle) override;
  DosError read(uint16_t handle, void* buffer, size_t count, size_t* done) override;
  DosError write(uint16_t handle, const void* buffer, size_t count, size_t* done) override;
  DosError seek(uint16_t handle, int32_t offset, uint8_t method, uint32_t* position) override;
  DosError device_info(uint16_t handle, uint16_t* info) override;
  DosError set_device_info(uint16_t handle, uint16_t info) override;
  DosError commit(uint16_t handle) override;
  uint16_t extended_error() override;
  DosError find_first(const char* pattern, uint8_t attribute, FoundFile* found) override;
  DosError find_next(FoundFile* found) override;
  DosError remove(const char* name) override;
  DosError rename(const char* from, const char* to) override;
  void disk_reset() override;
  bool same_file(uint16_t handle, const char* name) override;
  DosError bind_target(uint16_t handle) override;
  DosError bind_scratch(uint16_t handle, const char* name) override;
  bool replaces_in_one_step() override { return true; }
  DosError check_replace(const char* from, const char* to) override;
  DosError replace_bound() override;
  DosError discard_scratch() override;

  // How the file word reached a host file.
  const HostName& name() const { return name_; }
  // Where the scratch file is made, as the diagnostic names it; "" until
  // the target is opened.
  const std::string& scratch_directory() const { return scratch_directory_; }
  // The scratch file removed by identity unless it took the target's
  // place; safe in a signal handler.
  void remove_bound_scratch();
  // What a failed call found beyond its DOS error, said in the diagnostic
  // in place of the error's own advice; "" when there is nothing more.
  const std::string& failure_note() const { return failure_note_; }
  // What the run's reads of its file noticed that its caller will see
  // otherwise than the sysop may expect.
  SurpriseWatch& surprises() { return reading_.surprises(); }
  // Why the system refused the run a file, for a run-time `error` that
  // says nothing of it, into `why` ("" when the files tell nothing); true
  // when the refusal is about the output file of -o rather than the file.
  bool explain_refusal(uint8_t error, std::string* why) const;
  // Whether the failure note is about the output file of -o.
  bool note_about_output() const { return note_about_output_; }

  // A file known by identity: a descriptor of it, the directory that held
  // its entry when it was bound, and that entry's name.
  struct Bound {
    int file = -1;
    int directory = -1;
    char entry[256] = {};
    dev_t device = 0;
    ino_t inode = 0;
    // The file as it was bound, to tell whether another program wrote it.
    off_t size = 0;
    struct timespec modified {
    }, changed{};
  };

 private:
  // A DOS error for errno, after the critical errors have ended the run.
  DosError fail(int error_number, bool on_disk = true);
  // write() to a handle other than standard output.
  __attribute__((noinline)) DosError write_file(uint16_t handle, const void* buffer, size_t count,
                                                size_t* done);

  // The target's owner, mode, ACL and user attributes, given to the file
  // open under `to` (the scratch file, a copied backup) through its
  // descriptor; both as they were just found.
  DosError take_target_rights(int to, const struct stat& target, const struct stat& now);
  // Whether the target's entry still names the bound file itself.
  bool target_in_place() const;
  // A DOS error for a failed step of the replacement.
  DosError replace_failure(int error_number);
  // With -o: the output file becomes the file that the scratch file
  // replaces; the target is only read. An output that does not exist yet
  // is bound as its directory and name, and comes into being only when the
  // scratch file takes that name. The output that is the target itself
  // leaves the run in place.
  DosError bind_output();
  // The directory the scratch file is made in, opened: the one that holds
  // the file it replaces. With -o that is the output file's (a link's own
  // file's), on whatever file system it lies, so that the output is
  // replaced whole or not at all and the target is only read; the
  // target's in place, and wherever the output cannot be told yet (its
  // binding then says why). -1 with errno.
  int scratch_place();
  // The output's directory `path` opened, or the descriptor scratch_place
  // opened for it.
  int output_directory(const std::string& path);
  // The output's name, which nothing bears yet, given to the scratch file.
  DosError make_output(const struct stat& scratch);
  // With -o -: the scratch file's text to standard output.
  DosError copy_to_output();
  // The read lease on the file to be replaced, where the system gives one;
  // refused while another program holds the file open for writing.
  DosError lease_target();
  // What another program did to the file to be replaced since it was
  // bound, into `note` as the diagnostic tells it: it opened it for
  // writing (the lease broke) or wrote it (its size or times moved); ""
  // when nothing. After the replacement (`replaced`) the held file is the
  // one that was replaced, whose change time the rename itself moved.
  // False, with errno, when the system could not tell.
  bool disturbance(bool replaced, std::string* note);
  // What the diagnostic says when no fresh scratch name could be had.
  std::string no_scratch_name() const;
  // The scratch file given the name `entry` in the target's directory,
  // where it replaces the file of that name (`replacing`) or where nothing
  // may bear it yet: an unnamed one is linked there (given a scratch name
  // first to replace a file), a named one renamed. 0, or the errno of the
  // step that failed.
  int name_scratch(const char* entry, bool replacing);
  // The unnamed scratch file linked under a fresh scratch name beside it.
  int link_scratch();
  // Whether the scratch file, found as `scratch`, has no name but its
  // own, or none.
  bool scratch_alone(const struct stat& scratch);
  // The target's binding given up, as -o binds its output in its place.
  void let_target_go();
  // "the file", or "the output file" with -o.
  const char* replaced_file() const;

  // Opens the target of the view: the file that the file word found, in
  // the directory that holds it (a link's own file, in its own directory).
  // What the open found is in `opened`.
  DosError open_target(bool writing, int* fd, struct stat* opened);
  // Whether a character device is the null device.
  bool is_null_device(dev_t device);
  // The handles known to be regular files, as open and create_new made them.
  void note_regular(int fd, bool regular) {
    if (fd < 0 || fd >= 64) return;
    uint64_t bit = uint64_t(1) << fd;
    regular_handles_ = regular ? regular_handles_ | bit : regular_handles_ & ~bit;
  }
  bool known_regular(int fd) const {
    return fd >= 0 && fd < 64 && (regular_handles_ & (uint64_t(1) << fd)) != 0;
  }
  // The view's root: the target's directory, or the current one.
  int view_directory();
  // The view's entry for a full name, with its name in the view's root.
  const char* entry_of(ViewEntry entry) const;

  PosixConsole& console_;
  HostName name_;
  std::string scratch_directory_;
  int view_directory_ = -1;
  // The target as the file word found it: the path it is opened by (a
  // link's own file), the directory that holds it, its entry there, and
  // the identity of what the open found.
  std::string target_path_, target_directory_, target_entry_;
  dev_t target_device_ = 0;
  ino_t target_inode_ = 0;
  // The target's state as its open for reading (target_read_) found it.
  struct stat target_opened_ {};
  char scratch_entry_[64] = {};
  Bound target_, scratch_;
  std::string output_;          // -o's file, as the host names it; empty in place
  int output_stream_ = -1;      // -o -: the standard output the run began with
  bool output_closed_ = false;  // -o -: the run began with standard output closed
  bool output_new_ = false;     // -o's file does not exist yet: target_ is its name alone
  int output_directory_ = -1;   // -o's directory, where the scratch file was made
  std::string output_directory_path_;
  bool leased_ = false;  // target_ is held under a read lease
  // target_.file is the handle the run reads the target through, still open.
  bool target_shares_handle_ = false;
  bool scratch_unnamed_ = false;  // the scratch file has no name until it is placed
  std::string failure_note_;
  bool note_about_output_ = false;
  // The handle create_new gave the scratch file, while it is open.
  volatile sig_atomic_t scratch_handle_ = -1;
  volatile sig_atomic_t scratch_made_ = 0;  // create_new made it: the run's to remove
  volatile sig_atomic_t scratch_done_ = 0;  // placed or removed: never removed again
  uint16_t extended_ = 0;
  bool dry_run_ = false;       // -n: every check of the replacement, then none
  std::string backup_suffix_;  // -b: the replaced file kept under its name and this
  // The replaced file linked (or, where the file system has no links,
  // copied, synced and checked) under its backup name, in place of an older
  // backup in one step; just before the replacement.
  DosError keep_backup();
  DosError copy_for_backup(const char* entry);
  // The backup's first name while it is made, and the file it names: a
  // signal that ends the run meanwhile removes it by identity.
  Bound backup_;
  volatile sig_atomic_t backup_pending_ = 0;
  // That first name removed, while it still names the backup's file; safe
  // in a signal handler.
  void remove_unfinished_backup();
  // The target open for reading, whose reads are watched (and, with
  // --from-utf8, converted from its start).
  int target_read_ = -1;
  TargetReading reading_;
  DosError read_raw(uint16_t handle, void* buffer, size_t count, size_t* done);
  uint64_t regular_handles_ = 0;
  int null_device_known_ = 0;  // 1 known, -1 not to be found
  dev_t null_device_ = 0;
  size_t unwritten_ = 0;  // bytes written since the last start of a write-back
};

}  // namespace huecoat
