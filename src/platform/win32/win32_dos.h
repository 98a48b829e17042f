// SPDX-License-Identifier: MIT
// The DOS services on Win32: drive letters are Windows's own, handles index
// a table of Windows handles, the display is the console's screen buffer.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "platform/dos_services.h"
#include "platform/host/command_line.h"
#include "platform/host/diagnostic.h"
#include "platform/host/standard_output.h"
#include "platform/win32/win32_console_screen.h"
#include "platform/win32/win32_names.h"

namespace huecoat {

// What tells two open files apart: the volume and the file's index on it.
struct FileIdentity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  bool known = false;
  bool operator==(const FileIdentity& o) const {
    return known && o.known && volume == o.volume && index_high == o.index_high &&
           index_low == o.index_low;
  }
};
FileIdentity identity_of(HANDLE handle);
// The file itself, opened to ask about it; no sharing is denied to anyone.
HANDLE open_to_ask(const std::wstring& path);

// The process, the files and the console; the display is the console
// screen's own (put_in_use puts all four in use).
class Win32Dos : public ProcessServices, public FileServices, public ConsoleServices {
 public:
  explicit Win32Dos(const RunRequest& request);

  DosVersion version() override;
  const uint8_t* command_tail(size_t* length) override;
  bool environment(size_t index, const uint8_t** text, size_t* length) override;
  bool break_checking() override;
  void set_break_checking(bool on) override;
  void take_over_handlers() override;
  void restore_handlers() override;
  [[noreturn]] void end_process(uint8_t exit_code, const RunOutcome& outcome) override;
  [[noreturn]] void end_process_dos1() override;
  void code_address(const void* code, uint16_t* segment, uint16_t* offset) override;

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

  void console_output(const uint8_t* bytes, size_t count) override;
  uint8_t read_key() override;
  // Standard output's own buffer, where it is not the console.
  uint8_t* standard_output_room(size_t count) override {
    return output_is_console_ ? nullptr : output_.room(count);
  }
  bool standard_output_lend(const uint8_t* bytes, size_t count) override {
    if (output_is_console_) return false;
    if (count > 0) output_.lend(bytes, count);
    return true;
  }
  void release_lent_bytes() override { output_.release_lent(); }
  void end_echo() override { screen_.end_echo(); }

  // Everything still held for standard output goes out.
  void flush_output();
  // The four concerns in use: these services, and the console screen as
  // the display.
  void put_in_use();
  // The console is closing, or the user logging off: the process ends once
  // this returns, and the scratch file must not stay. Another thread.
  void end_from_outside();
  // The console as a shell expects it, when Ctrl-C ends the run. Another
  // thread.
  void leave_console() { screen_.leave(); }

 private:
  static constexpr size_t kHandles = 64;
  // A DOS error for a Win32 error, after the critical errors have ended the run.
  DosError fail(DWORD error, bool on_disk = true);
  DosError fail_last() { return fail(GetLastError()); }
  HANDLE handle_of(uint16_t handle) const;
  DosError new_handle(HANDLE h, uint16_t* handle);
  // Standard output on the console is drawn; anywhere else it is gathered
  // and goes out before the display draws and at the end.
  void write_standard_output(const uint8_t* bytes, size_t count);
  // The view's path for a full name: the target's, the scratch file's (once
  // made), or none.
  const std::wstring* path_of(ViewEntry entry) const;
  // The directory that holds the target, or the current one without one.
  std::wstring view_directory() const;
  // The held scratch file takes the place of `target` in one step.
  DosError rename_held_scratch(const std::wstring& target);
  DosError copy_access_list();
  DosError discard_held_scratch();

  std::vector<uint8_t> tail_;
  RunFacts facts_;
  WindowsName name_;
  std::wstring scratch_path_;
  std::vector<std::string> environment_;
  HANDLE handles_[kHandles] = {};
  uint16_t extended_ = 0;
  // The current search.
  HANDLE search_ = INVALID_HANDLE_VALUE;
  uint8_t search_attribute_ = 0;
  // The Windows path each handle was opened under.
  std::wstring paths_[kHandles];
  // A file bound for the replacement: held by a handle of its own, with the
  // identity and the path it had when it was opened.
  struct Bound {
    HANDLE handle = INVALID_HANDLE_VALUE;
    FileIdentity identity;
    std::wstring path;
    bool held() const { return handle != INVALID_HANDLE_VALUE; }
  };
  DosError bind(uint16_t handle, Bound* bound);
  static void release(Bound* bound);
  // With -o: the output file (made empty when there is none yet) becomes
  // the file that the scratch file replaces; the target is only read. The
  // output that is the target itself leaves the run in place.
  DosError bind_output();
  // With -o -: the scratch file's text to standard output.
  DosError copy_to_output();
  // An output file that only this run made goes with the run's handle of it.
  void discard_made_output();
  Bound target_;
  std::string output_file_;                      // -o's file, in the OEM code page; empty in place
  HANDLE output_stream_ = INVALID_HANDLE_VALUE;  // -o -: standard output as the run began
  bool output_made_ = false;                     // the empty output is the run's to remove
  // The scratch file, held without delete sharing from its creation to its
  // replacement or removal, so that no other program can take its name.
  Bound scratch_;
  UINT error_mode_ = 0;
  void* fault_handler_ = nullptr;
  // Held while the scratch file's binding changes, so that a run ended from
  // outside never removes the file that has just become the target.
  CRITICAL_SECTION binding_lock_;
  bool output_is_console_ = false;
  StandardOutput output_;
  ConsoleScreen screen_{&output_};
};

}  // namespace huecoat
