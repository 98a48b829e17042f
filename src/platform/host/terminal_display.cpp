// The display on the controlling terminal, drawn with plain ECMA-48 and VT100
// sequences. The echo shares this terminal, so nothing here takes the screen
// over (no curses, no alternate screen). Each primitive goes out as one write
// (or as one piece of standard output, when that is this terminal) and, like
// the video BIOS and the video memory, leaves the terminal's own cursor and
// rendition as it found them (DECSC ... DECRC), so that the echo goes on
// where it was.
// The sequences are the same on every host; the terminal itself (open,
// size, write) is the host's own (native_terminal.h).
#include "platform/host/terminal_display.h"

namespace huecoat {

namespace {

constexpr uint8_t kFallbackWidth = 80;
constexpr uint8_t kFallbackHeight = 25;
// Any shape but the hidden one shows the cursor; this is the one reported.
constexpr uint16_t kShownShape = 0x0607;

constexpr char kSave[] = "\0337";     // DECSC: ESC 7
constexpr char kRestore[] = "\0338";  // DECRC: ESC 8
constexpr char kDefaultRendition[] = "\x1b[0m";

uint8_t clamp_size(unsigned value, uint8_t fallback) {
  if (value == 0) return fallback;
  return value > 255 ? uint8_t(255) : uint8_t(value);
}

}  // namespace

void TerminalDisplay::open() {
  terminal_ = open_native_terminal();
}

DisplayInfo TerminalDisplay::info() {
  width_ = kFallbackWidth;
  height_ = kFallbackHeight;
  unsigned columns = 0, rows = 0;
  if (terminal_ >= 0 && native_terminal_size(terminal_, &columns, &rows)) {
    width_ = clamp_size(columns, kFallbackWidth);
    height_ = clamp_size(rows, kFallbackHeight);
  }
  // The terminal's cursor cannot be asked without reading from it; the run
  // places it before anything depends on it.
  return DisplayInfo{drawable(), width_, height_, 0, 1, 1, kShownShape};
}

void TerminalDisplay::set_cursor(uint8_t row, uint8_t column) {
  if (!drawable()) return;
  place(row, column);
  send();
}

void TerminalDisplay::set_cursor_shape(uint16_t shape) {
  if (!drawable()) return;
  out_ += shape == kCursorHidden ? "\x1b[?25l" : "\x1b[?25h";
  send();
}

void TerminalDisplay::scroll_up(uint8_t top, uint8_t bottom, uint8_t lines, uint8_t) {
  if (!drawable()) return;
  if (bottom > height_) bottom = height_;
  if (top < 1 || top > bottom) return;
  out_ += kSave;
  out_ += kDefaultRendition;
  if (lines == 0 || lines > bottom - top) {
    // Blanking: the whole screen at once, or row by row.
    if (top == 1 && bottom == height_) {
      out_ += "\x1b[2J";
    } else {
      for (unsigned row = top; row <= bottom; ++row) {
        place(row, 1);
        out_ += "\x1b[2K";
      }
    }
  } else {
    // A scroll region of just these rows; a line feed at its bottom margin
    // moves them up and brings in a blank row, leaving every other row be.
    csi(top, bottom, 'r');
    place(bottom, 1);
    out_.append(lines, '\n');
    out_ += "\x1b[r";
  }
  out_ += kRestore;
  send();
}

void TerminalDisplay::write_cells(uint8_t row, uint8_t column, const uint8_t* chars, size_t count,
                                  uint8_t) {
  if (!start_cells(row, column, &count)) return;
  for (size_t i = 0; i < count; ++i) add_glyph(chars[i]);
  out_ += kRestore;
  send();
}

void TerminalDisplay::write_repeated(uint8_t row, uint8_t column, uint8_t ch, size_t count,
                                     uint8_t) {
  if (!start_cells(row, column, &count)) return;
  if (ch == ' ')
    csi(unsigned(count), 0, 'X');  // ECH: blanks in place, the cursor stays
  else
    for (size_t i = 0; i < count; ++i) add_glyph(ch);
  out_ += kRestore;
  send();
}

void TerminalDisplay::leave() {
  if (!drawable()) return;
  // CAN ends any sequence cut short by a signal; the scroll region is reset
  // without losing the cursor; the cursor is shown after DECRC, which may
  // bring back a saved visibility; the wrap that the echo may have switched
  // off is back on.
  static const char kLeave[] = "\x18\0337\x1b[r\0338\x1b[0m\x1b[?25h\x1b[?7h";
  write_native_terminal(terminal_, kLeave, sizeof kLeave - 1);
}

// Cells from (row, column) on, no further than the right edge: the terminal
// must neither wrap nor scroll because of them.
bool TerminalDisplay::start_cells(uint8_t row, uint8_t column, size_t* count) {
  if (!drawable() || row < 1 || row > height_ || column < 1 || column > width_) return false;
  size_t room = size_t(width_ - column + 1);
  if (*count > room) *count = room;
  if (*count == 0) return false;  // ECH 0 would still blank one cell
  out_ += kSave;
  out_ += kDefaultRendition;
  place(row, column);
  return true;
}

// A cell shows the PC's glyph for its byte, never a control: the terminal
// would act on it.
void TerminalDisplay::add_glyph(uint8_t ch) {
  uint8_t glyph[kMaxGlyphUtf8];
  out_.append(reinterpret_cast<const char*>(glyph), terminal_glyph(ch, encoding_, glyph));
}

void TerminalDisplay::place(unsigned row, unsigned column) {
  csi(row, column, 'H');
}

void TerminalDisplay::csi(unsigned first, unsigned second, char final) {
  out_ += "\x1b[";
  out_ += std::to_string(first);
  if (second != 0) {
    out_ += ';';
    out_ += std::to_string(second);
  }
  out_ += final;
}

void TerminalDisplay::send() {
  if (sink_ != nullptr)
    sink_(sink_context_, out_.data(), out_.size());
  else
    write_native_terminal(terminal_, out_.data(), out_.size());
  out_.clear();
}

bool TerminalDisplay::is_standard_output() const {
  return terminal_ >= 0 && native_terminal_is_standard_output(terminal_);
}

}  // namespace huecoat
