// The display: the video BIOS (INT 10h) and the text video memory.
#include "platform/dos/bios_calls.h"
#include "platform/dos/real_dos.h"

namespace huecoat {

namespace {

constexpr uint8_t kMonochromeMode = 7;
constexpr uint16_t kBiosData = 0x40;
constexpr uint16_t kBiosPageStart = 0x4E;

}  // namespace

DisplayInfo RealDos::display_info() {
  DisplayInfo info{};
  Registers mode = video_call(0x0F00);
  width_ = mode.ah();
  page_ = uint8_t(mode.bx >> 8);
  video_segment_ = mode.al() == kMonochromeMode ? 0xB000 : 0xB800;
  page_offset_ = far_peek16(kBiosData, kBiosPageStart);
  Registers cursor = video_call(0x0300, uint16_t(page_ << 8));
  // 11h/30h gives the rows less one in DL; a CGA or MDA BIOS leaves DL alone.
  Registers font = video_call(0x1130, 0, 0, 24);
  info.present = true;
  info.width = width_;
  info.height = uint8_t((font.dx & 0xFF) + 1);
  info.page = page_;
  info.cursor_row = uint8_t((cursor.dx >> 8) + 1);
  info.cursor_column = uint8_t((cursor.dx & 0xFF) + 1);
  info.cursor_shape = cursor.cx;
  return info;
}

void RealDos::set_cursor(uint8_t row, uint8_t column) {
  video_request(0x0200, uint16_t(page_ << 8), 0, uint16_t(((row - 1) << 8) | (column - 1)));
}

void RealDos::set_cursor_shape(uint16_t shape) {
  video_request(0x0100, 0, shape);
}

void RealDos::scroll_up(uint8_t top, uint8_t bottom, uint8_t lines, uint8_t attribute) {
  video_request(uint16_t(0x0600 | lines), uint16_t(attribute << 8), uint16_t((top - 1) << 8),
                uint16_t(((bottom - 1) << 8) | (width_ - 1)));
}

// Straight into the video memory, one cell per byte.
void RealDos::write_cells(uint8_t row, uint8_t column, const uint8_t* chars, size_t count,
                          uint8_t attribute) {
  uint16_t offset = uint16_t(page_offset_ + ((row - 1) * width_ + (column - 1)) * 2);
  for (size_t i = 0; i < count; ++i, offset = uint16_t(offset + 2))
    far_poke16(video_segment_, offset, uint16_t((attribute << 8) | chars[i]));
}

// 09h writes from the cursor, which is put there first.
void RealDos::write_repeated(uint8_t row, uint8_t column, uint8_t ch, size_t count,
                             uint8_t attribute) {
  set_cursor(row, column);
  video_request(uint16_t(0x0900 | ch), uint16_t((page_ << 8) | attribute), uint16_t(count));
}

}  // namespace huecoat
