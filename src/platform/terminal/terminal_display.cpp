// The display on the controlling terminal, drawn with plain ECMA-48 and VT100
// sequences. The echo shares this terminal, so nothing here takes the screen
// over (no curses, no alternate screen). Each primitive goes out as one write
// (or as one piece of standard output, when that is this terminal) and, like
// the video BIOS and the video memory, leaves the terminal's own cursor and
// rendition as it found them (DECSC ... DECRC), so that the echo goes on
// where it was; only a scroll under a rendition known to be the default
// leaves the cursor for the screen layer to place (see scroll_up).
// The sequences are the same on every host; the terminal itself (open,
// size, write) is the host's own (native_terminal.h).
#include "platform/terminal/terminal_display.h"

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

// On a terminal without cursor addressing the run's line break (the
// cursor to column 1 of the next row, or a scroll) becomes CR LF, but only
// after an echo: the screen layer's own text is not drawn there.
void TerminalDisplay::end_open_line() {
  if (terminal_ < 0 || !line_open_) return;
  add("\r\n");
  send();
  line_open_ = false;
}

void TerminalDisplay::set_cursor(uint8_t row, uint8_t column) {
  if (!drawable()) {
    if (column == 1) end_open_line();
    return;
  }
  if (cursor_known_ && known_row_ == row && known_column_ == column) return;
  place(row, column);
  send();
  cursor_known_ = true;
  known_row_ = row;
  known_column_ = column;
}

void TerminalDisplay::set_cursor_shape(uint16_t shape) {
  if (!drawable()) return;
  cursor_hidden_ = shape == kCursorHidden;
  if (shape == kCursorHidden)
    add("\x1b[?25l");
  else
    add("\x1b[?25h");
  send();
}

// While the echo's rendition is known to be the default, a scroll sends
// only what it must and leaves the cursor on the rows it scrolled: the
// screen layer places the cursor after every scroll anyway (and a line
// break's place is where the scroll leaves it). Otherwise the rendition
// (and with it the cursor) is saved and put back around it.
void TerminalDisplay::scroll_up(uint8_t top, uint8_t bottom, uint8_t lines, uint8_t) {
  if (!drawable()) {
    if (lines != 0) end_open_line();
    return;
  }
  if (bottom > height_) bottom = height_;
  if (top < 1 || top > bottom) return;
  bool keep = !rendition_plain_;
  if (keep) {
    add(kSave);
    add(kDefaultRendition);
  }
  if (lines == 0 || lines > bottom - top) {
    // Blanking: the whole screen at once, or row by row.
    if (top == 1 && bottom == height_) {
      add("\x1b[2J");
    } else {
      for (unsigned row = top; row <= bottom; ++row) {
        place(row, 1);
        add("\x1b[2K");
      }
    }
  } else {
    // The top rows deleted (DL) pull every row below them up, the rows
    // under `bottom` too; as many blank rows inserted (IL) under the moved
    // ones push those back down. No scroll region: nothing to undo, and
    // the echo's own wrap and scroll stay the whole screen's.
    // Both leave the cursor in column 1 of its row.
    unsigned row = top;
    place(row, 1);
    csi(lines, 0, 'M');
    if (bottom < height_) {
      row = unsigned(bottom - lines + 1);
      place(row, 1);
      csi(lines, 0, 'L');
    }
    cursor_known_ = !keep;
    known_row_ = uint8_t(row);
    known_column_ = 1;
  }
  if (keep)
    add(kRestore);
  else if (lines == 0 || lines > bottom - top)
    cursor_known_ = false;
  send();
}

void TerminalDisplay::write_cells(uint8_t row, uint8_t column, const uint8_t* chars, size_t count,
                                  uint8_t) {
  if (!start_cells(row, column, &count)) return;
  for (size_t i = 0; i < count; ++i) add_glyph(chars[i]);
  add(kRestore);
  send();
}

void TerminalDisplay::write_repeated(uint8_t row, uint8_t column, uint8_t ch, size_t count,
                                     uint8_t) {
  if (!start_cells(row, column, &count)) return;
  if (ch == ' ')
    csi(unsigned(count), 0, 'X');  // ECH: blanks in place, the cursor stays
  else
    for (size_t i = 0; i < count; ++i) add_glyph(ch);
  add(kRestore);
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

// The DECSC of leave() keeps the cursor and the rendition in effect at the
// stop, as the terminal has them: the run's own idea of them may be ahead
// of the terminal, by the bytes it holds for its next write.
void TerminalDisplay::suspend() {
  if (!drawable()) return;
  leave();
  suspended_ = true;
}

void TerminalDisplay::resume(bool wrap_off) {
  if (!suspended_ || !native_terminal_in_foreground(terminal_)) return;
  suspended_ = false;
  static const char kBack[] = "\0338";
  static const char kHidden[] = "\x1b[?25l";
  static const char kNoWrap[] = "\x1b[?7l";
  write_native_terminal(terminal_, kBack, sizeof kBack - 1);
  if (cursor_hidden_) write_native_terminal(terminal_, kHidden, sizeof kHidden - 1);
  if (wrap_off) write_native_terminal(terminal_, kNoWrap, sizeof kNoWrap - 1);
}

// Cells from (row, column) on, no further than the right edge: the terminal
// must neither wrap nor scroll because of them.
bool TerminalDisplay::start_cells(uint8_t row, uint8_t column, size_t* count) {
  if (!drawable() || row < 1 || row > height_ || column < 1 || column > width_) return false;
  size_t room = size_t(width_ - column + 1);
  if (*count > room) *count = room;
  if (*count == 0) return false;  // ECH 0 would still blank one cell
  add(kSave);
  add(kDefaultRendition);
  place(row, column);
  return true;
}

// A cell shows the PC's glyph for its byte, never a control: the terminal
// would act on it. Printable ASCII is itself in every character set, so
// only another byte asks which one the terminal speaks.
void TerminalDisplay::add_glyph(uint8_t ch) {
  if (ch >= 0x20 && ch < 0x7F) {
    char same = char(ch);
    return add(&same, 1);
  }
  uint8_t glyph[kMaxGlyphUtf8];
  add(reinterpret_cast<const char*>(glyph), terminal_glyph(ch, terminal_glyph_encoding(), glyph));
}

void TerminalDisplay::add(const char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (out_count_ == sizeof out_) send();
    out_[out_count_++] = bytes[i];
  }
}

// CUP; the column (and a row) of 1 left to its default.
void TerminalDisplay::place(unsigned row, unsigned column) {
  if (column == 1)
    csi(row, 0, 'H');
  else
    csi(row, column, 'H');
}

// A control sequence of one or two numbers; a first number of 1 alone is
// left to its default, as is a 0.
void TerminalDisplay::csi(unsigned first, unsigned second, char final) {
  char text[16];
  size_t n = 0;
  text[n++] = '\x1b';
  text[n++] = '[';
  auto number = [&text, &n](unsigned value) {
    char digits[10];
    size_t count = 0;
    do digits[count++] = char('0' + value % 10);
    while ((value /= 10) != 0);
    while (count > 0) text[n++] = digits[--count];
  };
  if (second != 0 || first > 1) number(first);
  if (second != 0) {
    text[n++] = ';';
    number(second);
  }
  text[n++] = final;
  add(text, n);
}

void TerminalDisplay::send() {
  if (out_count_ == 0) return;
  if (sink_ != nullptr)
    sink_(sink_context_, out_, out_count_);
  else
    write_native_terminal(terminal_, out_, out_count_);
  out_count_ = 0;
}

bool TerminalDisplay::is_this_terminal(int handle) const {
  return terminal_ >= 0 && native_terminal_is(terminal_, handle);
}

}  // namespace huecoat
