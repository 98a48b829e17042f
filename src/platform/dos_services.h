// The one seam between the portable core and the machine it runs on: the
// DOS services, the display and the keyboard that the core needs, in DOS
// terms (handles, DOS error codes, video cells). Each platform implements it
// once; tests wrap or fake it.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/dos_error.h"

namespace huecoat {

struct DosVersion {
  uint8_t major;
  uint8_t minor;
};

// What find first / find next leave in the disk transfer area.
struct FoundFile {
  uint8_t attribute;
  char name[130];      // the name found, in capitals, NUL-ended (8.3 on DOS)
  uint8_t search[64];  // the platform's own search state
};

// What the video BIOS tells of the text screen at start (functions 0Fh, 03h,
// 11h/30h). Rows and columns count from 1.
struct DisplayInfo {
  bool present;  // false: no display to draw on (no controlling terminal)
  uint8_t width;
  uint8_t height;
  uint8_t page;
  uint8_t cursor_row;
  uint8_t cursor_column;
  uint16_t cursor_shape;
};

constexpr uint16_t kStandardInput = 0;
constexpr uint16_t kStandardOutput = 1;

class DosServices {
 public:
  // Start-up and end of the process.
  virtual DosVersion version() = 0;
  // The command tail area: the bytes from PSP offset 81h on, as DOS stores
  // them (a host builds its own), ended by a CR.
  virtual const uint8_t* command_tail(size_t* length) = 0;
  // The environment strings one by one; false past the last.
  virtual bool environment(size_t index, const uint8_t** text, size_t* length) = 0;
  virtual bool break_checking() = 0;
  virtual void set_break_checking(bool on) = 0;
  virtual void take_over_handlers() = 0;
  virtual void restore_handlers() = 0;
  [[noreturn]] virtual void end_process(uint8_t exit_code) = 0;  // 4Ch
  [[noreturn]] virtual void end_process_dos1() = 0;              // INT 20h
  // Segment and offset of a code address, for the error report.
  virtual void code_address(const void* code, uint16_t* segment, uint16_t* offset) = 0;

  // Files. Names are full names, NUL-ended.
  virtual uint8_t current_drive() = 0;  // 0 = A
  // The current directory of a drive (1 = A) without drive and leading "\".
  virtual DosError current_directory(uint8_t drive, char* text, size_t capacity) = 0;
  virtual DosError open(const char* name, uint8_t access, uint16_t* handle) = 0;
  virtual DosError create(const char* name, uint8_t attribute, uint16_t* handle) = 0;
  // Create a file that must not exist yet (DOS 3 function 5Bh).
  virtual DosError create_new(const char* name, uint8_t attribute, uint16_t* handle) = 0;
  virtual DosError close(uint16_t handle) = 0;
  virtual DosError read(uint16_t handle, void* buffer, size_t count, size_t* done) = 0;
  // A count of 0 cuts the file at the current position.
  virtual DosError write(uint16_t handle, const void* buffer, size_t count, size_t* done) = 0;
  virtual DosError seek(uint16_t handle, int32_t offset, uint8_t method, uint32_t* position) = 0;
  virtual DosError device_info(uint16_t handle, uint16_t* info) = 0;
  virtual DosError set_device_info(uint16_t handle, uint16_t info) = 0;
  // Flush a file's data to stable storage (DOS 3.3 function 68h).
  virtual DosError commit(uint16_t handle) = 0;
  virtual uint16_t extended_error() = 0;  // 59h; only asked under DOS 3.0 or later
  virtual DosError find_first(const char* pattern, uint8_t attribute, FoundFile* found) = 0;
  virtual DosError find_next(FoundFile* found) = 0;
  virtual DosError remove(const char* name) = 0;
  virtual DosError rename(const char* from, const char* to) = 0;
  virtual void disk_reset() = 0;

  // Safe replacement of a file by the scratch file.
  // Whether the handle and the name designate one and the same file.
  virtual bool same_file(uint16_t handle, const char* name) = 0;
  // Give the file of `to` the permissions (and owner) of the file of `from`.
  virtual DosError copy_permissions(uint16_t from, uint16_t to) = 0;
  // Whether `from` could be renamed to `to`, which exists and will be
  // replaced; nothing is changed.
  virtual DosError check_replace(const char* from, const char* to) = 0;
  // Put `from` in the place of `to` in one step. kInvalidFunction when the
  // platform cannot do that; the caller then deletes and renames.
  virtual DosError replace(const char* from, const char* to) = 0;

  // The console. Direct console output (06h) of each byte, all of them out
  // before the call returns.
  virtual void console_output(const uint8_t* bytes, size_t count) = 0;
  // Discard typed keys, then read one key without echo or Ctrl-C check.
  virtual uint8_t read_key() = 0;

  // The display: the video BIOS and the text video memory.
  virtual DisplayInfo display_info() = 0;
  virtual void set_cursor(uint8_t row, uint8_t column) = 0;
  virtual void set_cursor_shape(uint16_t shape) = 0;  // kCursorHidden hides it
  // Scroll rows top..bottom (full width) up by `lines`; 0 blanks them.
  virtual void scroll_up(uint8_t top, uint8_t bottom, uint8_t lines, uint8_t attribute) = 0;
  // Character cells written straight into the video memory.
  virtual void write_cells(uint8_t row, uint8_t column, const uint8_t* chars, size_t count,
                           uint8_t attribute) = 0;
  // `count` copies of one character from the cursor on (10h function 09h).
  virtual void write_repeated(uint8_t row, uint8_t column, uint8_t ch, size_t count,
                              uint8_t attribute) = 0;

 protected:
  ~DosServices() = default;
};

constexpr uint16_t kCursorHidden = 0x2000;

// The services the core runs on; set once by the platform's start.
extern DosServices* dos_services_in_use;
inline DosServices& dos() {
  return *dos_services_in_use;
}
void use_dos_services(DosServices* services);

}  // namespace huecoat
