// The DOS services on MS-DOS itself: INT 21h, the video BIOS, the text
// video memory and the program segment prefix.
#pragma once
#include "platform/dos_services.h"

namespace huecoat {

class RealDos final : public DosServices {
 public:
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
  bool replaces_in_one_step() override { return false; }
  DosError check_replace(const char* from, const char* to) override;
  DosError replace_bound() override;
  DosError discard_scratch() override;

  void console_output(const uint8_t* bytes, size_t count) override;
  uint8_t read_key() override;
  uint8_t* standard_output_room(size_t) override { return nullptr; }
  bool standard_output_lend(const uint8_t*, size_t) override { return false; }
  void release_lent_bytes() override {}

  DisplayInfo display_info() override;
  void set_cursor(uint8_t row, uint8_t column) override;
  void set_cursor_shape(uint16_t shape) override;
  void scroll_up(uint8_t top, uint8_t bottom, uint8_t lines, uint8_t attribute) override;
  void write_cells(uint8_t row, uint8_t column, const uint8_t* chars, size_t count,
                   uint8_t attribute) override;
  void write_repeated(uint8_t row, uint8_t column, uint8_t ch, size_t count,
                      uint8_t attribute) override;

 private:
  // The environment string last handed out, copied from its far block.
  static constexpr size_t kEnvironmentText = 256;
  uint8_t environment_text_[kEnvironmentText];
  size_t environment_index_ = 0;
  uint16_t environment_offset_ = 0;  // where string environment_index_ starts

  // Interrupt vectors found at start: INT 0, INT 4, INT 24h (offset, segment).
  uint16_t saved_vectors_[3][2];
  bool handlers_taken_ = false;

  // The display as found at start.
  uint16_t video_segment_ = 0xB800;
  uint16_t page_offset_ = 0;
  uint8_t width_ = 80;
  uint8_t page_ = 0;

  // The disk transfer area of find first / find next.
  uint8_t transfer_area_[43];

  // The scratch file's full name: DOS knows a file by its name alone, and
  // nothing else runs on DOS to give the name another file.
  char scratch_name_[130] = {};
};

}  // namespace huecoat
