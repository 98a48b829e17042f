// The seam, display part: the video BIOS (INT 10h) and the text video
// memory. None of these calls fails; without a display (`present` false)
// they do nothing. Rows and columns count from 1.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace huecoat {

// What the video BIOS tells of the text screen at start (functions 0Fh, 03h,
// 11h/30h).
struct DisplayInfo {
  // false: no display to draw on (no controlling terminal, or one whose
  // cursor cannot be placed)
  bool present;
  uint8_t width;
  uint8_t height;
  uint8_t page;
  uint8_t cursor_row;
  uint8_t cursor_column;
  uint16_t cursor_shape;
};

constexpr uint16_t kCursorHidden = 0x2000;

class DisplayServices {
 public:
  // 0Fh, 03h and 11h/30h: mode, page, cursor and rows, asked once at start.
  virtual DisplayInfo display_info() = 0;
  // 02h: the cursor to a cell.
  virtual void set_cursor(uint8_t row, uint8_t column) = 0;
  // 01h: the cursor's shape; kCursorHidden hides it.
  virtual void set_cursor_shape(uint16_t shape) = 0;
  // 06h: scroll rows top..bottom (full width) up by `lines`; 0 blanks them.
  virtual void scroll_up(uint8_t top, uint8_t bottom, uint8_t lines, uint8_t attribute) = 0;
  // Character cells written straight into the video memory (B800h/B000h).
  virtual void write_cells(uint8_t row, uint8_t column, const uint8_t* chars, size_t count,
                           uint8_t attribute) = 0;
  // 09h: `count` copies of one character from the cursor on.
  virtual void write_repeated(uint8_t row, uint8_t column, uint8_t ch, size_t count,
                              uint8_t attribute) = 0;

 protected:
  ~DisplayServices() = default;
};

// The display services the core runs on; set once by the platform's start
// (use_dos_services sets all four concerns at once).
extern DisplayServices* display_services_in_use;
inline DisplayServices& dos_display() {
  return *display_services_in_use;
}
void use_display_services(DisplayServices* services);

}  // namespace huecoat
