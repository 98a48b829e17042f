// SPDX-License-Identifier: MIT
// The files room on Win32: drive letters are Windows's own, handles index a
// table of Windows handles, and the files are those of the DOS view
// (dos_view.h) of the file named on the command line.
#pragma once
#include <windows.h>

#include <string>

#include "platform/file_services.h"
#include "platform/host/command_line.h"
#include "platform/host/target_reading.h"
#include "platform/win32/win32_console.h"
#include "platform/win32/win32_file_identity.h"
#include "platform/win32/win32_names.h"

namespace huecoat {

// Up to `size` bytes of the file with HANDLE `file` from `offset`: their
// count, or -1 on an error. (The handle's file pointer moves.)
long long read_at_offset(void* file, uint64_t offset, void* buffer, size_t size);
// All `size` bytes to the file with HANDLE `file` at `offset`; false (with
// the error for GetLastError: a full disk for a write cut short) when not.
bool write_at_offset(void* file, uint64_t offset, const void* bytes, size_t size);
// A new file in `directory` under a name of its own (scratch_entry_name's),
// made exclusively, so that nothing that appears under it meanwhile is
// opened, and shared with no one; INVALID_HANDLE_VALUE and `*error` where
// none could be made.
HANDLE create_own_entry(std::wstring directory, DWORD access, std::wstring* path, DWORD* error);

class Win32Files : public FileServices {
 public:
  // Finds the file the command line names. Standard output goes to the
  // console, or nowhere when quiet.
  Win32Files(const RunRequest& request, Win32Console& console);
  // What the file services found beyond an error, for the diagnostic.
  const std::string& failure_note() const { return failure_note_; }
  // What the run's reads of its file noticed that its caller will see
  // otherwise than the sysop may expect.
  SurpriseWatch& surprises() { return reading_.surprises(); }
  // Why Windows refused the run a file, for a run-time `error` that says
  // nothing of it, into `why` ("" when the files tell nothing); true when
  // the refusal is about the output file of -o rather than the file.
  bool explain_refusal(uint8_t error, std::string* why) const;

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

  // How the file word reached a Windows file, and the word itself in UTF-8.
  const WindowsName& name() const { return name_; }
  const std::string& file_word() const { return file_word_; }
  // The directory that holds the target, or the current one without one.
  std::wstring view_directory() const;
  // Where the scratch file is made: beside the file it replaces (with -o
  // the output file's directory), as the diagnostic names it.
  std::wstring scratch_directory() const;
  // The console is closing, or the user logging off: the process ends once
  // this returns, and the scratch file must not stay. Another thread.
  void end_from_outside();

 private:
  static constexpr size_t kHandles = 64;
  // A DOS error for a Win32 error, after the critical errors have ended the run.
  DosError fail(DWORD error, bool on_disk = true);
  DosError fail_last() { return fail(GetLastError()); }
  HANDLE handle_of(uint16_t handle) const;
  DosError new_handle(HANDLE h, uint16_t* handle);
  // The view's path for a full name: the target's, the scratch file's (once
  // made), or none.
  const std::wstring* path_of(ViewEntry entry) const;
  // The held `file` takes the place of `target` in one step. `replacing`:
  // a file of that name is replaced; else none may be there. A Win32 error.
  static DWORD rename_held(HANDLE file, const std::wstring& target, bool replacing);
  // A link to the held `file` at `path`, in place of a file there; a Win32
  // error (that of a file system without links among them).
  static DWORD link_held(HANDLE file, const std::wstring& path);
  // The whole of the file `from` written to `to`; a Win32 error.
  static DWORD copy_held(HANDLE from, HANDLE to);
  static DWORD match_access_list(HANDLE from, HANDLE to);
  // The file whose rights the scratch file takes: the file it replaces,
  // open to read its access list; INVALID_HANDLE_VALUE for a new output,
  // which takes what any new file in its folder takes.
  HANDLE replaced_for_rights() const;
  DosError discard_held_scratch();

  Win32Console& console_;
  WindowsName name_;
  std::string file_word_;
  std::wstring scratch_path_;
  std::wstring scratch_directory_;  // where scratch_path_ was made
  HANDLE handles_[kHandles] = {};
  uint16_t extended_ = 0;
  // The Windows path each handle was opened under.
  std::wstring paths_[kHandles];
  // A file bound for the replacement: held by a handle of its own, with the
  // identity and the path it had when it was opened.
  struct Bound {
    HANDLE handle = INVALID_HANDLE_VALUE;
    FileIdentity identity;
    std::wstring path;
    // The file as it was bound, to tell whether another program wrote it.
    FileFacts facts;
    bool held() const { return handle != INVALID_HANDLE_VALUE; }
  };
  // `check_path`: the path must still lead to the file (a scratch file
  // marked for deletion can no longer be opened by its path).
  DosError bind(uint16_t handle, Bound* bound, bool check_path = true);
  static void release(Bound* bound);
  // With -o: the output file becomes the file that the scratch file
  // replaces; the target is only read. One that does not exist yet is
  // bound by its path alone, and comes into being only when the scratch
  // file takes that name. The output that is the target itself leaves the
  // run in place.
  DosError bind_output();
  // Whether another program wrote the bound file since it was bound.
  static bool written_since_bound(const Bound& bound);
  // A file marked for deletion when its last handle closes, or no longer:
  // the scratch file is, from its creation until it is about to take its
  // name, so that a run ended in any way leaves none.
  static bool mark_for_deletion(HANDLE file, bool marked);
  // With -o -: the scratch file's text to standard output.
  DosError copy_to_output();
  // With -o -: standard output's reader has gone; the run ends.
  [[noreturn]] void reader_gone();
  Bound target_;
  std::string output_file_;                      // -o's file, in the OEM code page; empty in place
  HANDLE output_stream_ = INVALID_HANDLE_VALUE;  // -o -: standard output as the run began
  bool dry_run_ = false;                         // -n: every check of the replacement, then none
  std::string backup_suffix_;  // -b: the replaced file kept under its name and this
  // The replaced file at `path` linked (or, where the file system has no
  // links, copied and flushed) under its backup name, in place of an older
  // backup in one step; just before the replacement.
  DosError keep_backup(const std::wstring& path);
  std::string failure_note_;  // what the services found beyond the error
  // The target open for reading, whose reads are watched (and, with
  // --from-utf8, converted from its start).
  int target_read_ = -1;
  TargetReading reading_;
  DosError read_raw(uint16_t handle, void* buffer, size_t count, size_t* done);
  bool output_new_ = false;  // -o's file does not exist yet
  // The scratch file, held without delete sharing from its creation to its
  // replacement or removal, so that no other program can take its name.
  Bound scratch_;
  bool scratch_marked_ = false;  // marked for deletion (where the file system keeps the mark)
  // Held while the scratch file's binding changes, so that a run ended from
  // outside never removes the file that has just become the target.
  CRITICAL_SECTION binding_lock_;
};

}  // namespace huecoat
