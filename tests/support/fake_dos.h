// An in-memory DOS for tests: files by full name, one current directory a
// drive, a recorded console and a cell-by-cell display.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_services.h"
#include "support/dos_calls.h"

namespace huecoat::testing {

// The handle of a call that acts on none.
constexpr uint16_t kNoHandle = 0xFFFF;

struct FakeFile {
  std::vector<uint8_t> data;
  uint8_t attribute = 0;
  bool device = false;  // a character device such as DOS's own CON
};

struct Cell {
  uint8_t ch = ' ';
  uint8_t attribute = 7;
};

class FakeDos : public DosServices {
 public:
  FakeDos();

  // Set-up.
  std::map<std::string, FakeFile> files;               // full names, no trailing blanks
  std::set<std::string> directories;                   // "C:\", "C:\BBS\", ...
  std::map<uint8_t, std::string> current_directories;  // drive 1 = A -> text
  uint8_t drive = 2;                                   // C
  DosVersion dos_version{5, 0};
  std::vector<uint8_t> tail;
  std::vector<std::string> environment_strings;
  uint16_t standard_output_info = kDeviceIsCharacter | kDeviceIsConsoleOutput;
  uint16_t standard_input_info = kDeviceIsCharacter | kDeviceIsConsoleInput;
  std::vector<uint8_t> keys;
  // Called before every file service with the call and the handle it acts
  // on (kNoHandle for none); a value other than kNone fails that call with
  // it.
  std::function<DosError(FileCall call, uint16_t handle)> fault;
  void set_tail(const std::string& text);

  // What the run did.
  std::string console;          // direct console output
  std::string standard_output;  // handle writes to handle 1
  std::vector<DosCall> calls;
  int keys_read = 0;
  bool handlers_taken = false;
  bool break_on = true;
  int exit_code = -1;
  RunOutcome outcome;  // as end_process received it
  std::string outcome_message;

  // The display.
  int width = 80, height = 25;
  std::vector<std::vector<Cell>> cells;
  int cursor_row = 1, cursor_column = 1;
  uint16_t cursor_shape = 0x0607;
  bool display_present = true;
  std::string row_text(int row) const;
  // Direct console output that lands on the display as a console would
  // show it (no escape interpretation; CR, LF and wrap only).
  bool console_draws = false;
  // Standard output lent in place, as a host lends its buffer.
  bool lends_standard_output = false;

  DosVersion version() override { return dos_version; }
  const uint8_t* command_tail(size_t* length) override;
  bool environment(size_t index, const uint8_t** text, size_t* length) override;
  bool break_checking() override { return break_on; }
  void set_break_checking(bool on) override { break_on = on; }
  void take_over_handlers() override { handlers_taken = true; }
  void restore_handlers() override { handlers_taken = false; }
  [[noreturn]] void end_process(uint8_t code, const RunOutcome& ending) override;
  [[noreturn]] void end_process_dos1() override;
  void code_address(const void* code, uint16_t* segment, uint16_t* offset) override;

  uint8_t current_drive() override { return drive; }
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
  uint16_t extended_error() override { return extended; }
  DosError find_first(const char* pattern, uint8_t attribute, FoundFile* found) override;
  DosError find_next(FoundFile* found) override;
  DosError remove(const char* name) override;
  DosError rename(const char* from, const char* to) override;
  void disk_reset() override { calls.push_back(FileCall::kDiskReset); }
  bool same_file(uint16_t handle, const char* name) override;
  DosError bind_target(uint16_t handle) override;
  DosError bind_scratch(uint16_t handle, const char* name) override;
  bool replaces_in_one_step() override { return atomic_replace; }
  DosError check_replace(const char* from, const char* to) override;
  DosError replace_bound() override;
  DosError discard_scratch() override;
  bool atomic_replace = true;

  void console_output(const uint8_t* bytes, size_t count) override;
  uint8_t read_key() override;
  uint8_t* standard_output_room(size_t count) override;
  // Lent bytes are read only when they go out (at the release, the next
  // write of standard output, the end), as a host reads them.
  bool standard_output_lend(const uint8_t* bytes, size_t count) override;
  void release_lent_bytes() override { send_lent(); }

  DisplayInfo display_info() override;
  void set_cursor(uint8_t row, uint8_t column) override;
  void set_cursor_shape(uint16_t shape) override;
  void scroll_up(uint8_t top, uint8_t bottom, uint8_t lines, uint8_t attribute) override;
  void write_cells(uint8_t row, uint8_t column, const uint8_t* chars, size_t count,
                   uint8_t attribute) override;
  void write_repeated(uint8_t row, uint8_t column, uint8_t ch, size_t count,
                      uint8_t attribute) override;

  uint16_t extended = 0;
  // Whether a write may take all it is given; returns the count accepted.
  std::function<size_t(const std::string& name, size_t count)> disk_space;

 private:
  struct OpenFile {
    std::string name;
    size_t position = 0;
    bool writable = false;
  };
  DosError check(FileCall call, uint16_t handle = kNoHandle);
  static std::string key(const char* name);
  bool directory_exists(const std::string& name) const;
  std::map<uint16_t, OpenFile> open_;
  std::string bound_target_, bound_scratch_;
  uint16_t next_handle_ = 5;
  std::vector<std::string> search_;
  size_t next_search_ = 0;
  void send_lent();
  const uint8_t* lent_ = nullptr;
  size_t lent_count_ = 0;
};

}  // namespace huecoat::testing
