// SPDX-License-Identifier: MIT
#include "platform/win32/win32_console_screen.h"

#include "platform/host/cp437.h"

namespace huecoat {

namespace {

constexpr uint8_t kTextAttribute = 7;
constexpr uint16_t kShownShape = 0x0607;
constexpr int kTabStop = 8;
constexpr uint16_t kWrapMode = 7;
// ANSI colour numbers (red 1, green 2, blue 4) as PC attribute bits.
constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int clamp(int value, int low, int high) {
  return value < low ? low : value > high ? high : value;
}

// Applies one SGR parameter to a PC attribute: bits 0-2 are the foreground, 3 its brightness, 4-6
// the background, 7 blink. Each parameter works on the result of the one before: from 07, the
// parameters 1, 33, 44 give 0F, 0E, 1E. Parameter 7 swaps the two colours but leaves bits 3 and 7
// where they are, so 1E becomes 69. An unknown parameter changes nothing.
uint8_t apply_rendition(uint8_t attribute, uint16_t p) {
  if (p == 0) return kTextAttribute;
  if (p == 1) return uint8_t(attribute | 0x08);
  if (p == 5) return uint8_t(attribute | 0x80);
  // 4, underline, shows as nothing on a colour screen.
  if (p == 7)
    return uint8_t((attribute & 0x88) | ((attribute & 0x07) << 4) | ((attribute >> 4) & 0x07));
  // Concealed text takes the background's colour and loses the bright bit, which would make it
  // show: 1E becomes 11.
  if (p == 8) return uint8_t((attribute & 0xF0) | ((attribute >> 4) & 0x07));
  // The bright bit is kept, so 1 and 31 give 0C from 07 in either order.
  if (p >= 30 && p <= 37) return uint8_t((attribute & 0xF8) | kPcColour[p - 30]);
  if (p >= 40 && p <= 47) return uint8_t((attribute & 0x8F) | (kPcColour[p - 40] << 4));
  return attribute;
}

}  // namespace

void ConsoleScreen::open() {
  // CONOUT$ reaches the console even when standard output is redirected. Read access is there for
  // the queries about the buffer.
  out_ = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     nullptr, OPEN_EXISTING, 0, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO sb;
  // A handle that cannot answer is given up here, so present() also means that the buffer could be
  // queried.
  if (out_ != INVALID_HANDLE_VALUE && !GetConsoleScreenBufferInfo(out_, &sb)) {
    CloseHandle(out_);
    out_ = INVALID_HANDLE_VALUE;
  }
}

bool ConsoleScreen::is_this_console(HANDLE handle) const {
  DWORD mode;
  // GetConsoleMode fails on files and pipes; the mode it returns is not used.
  return present() && handle != INVALID_HANDLE_VALUE && handle != nullptr &&
         GetConsoleMode(handle, &mode);
}

// Besides answering, this stores the window's place and size, by which all drawing is done, and
// the cursor's look, which set_cursor_shape() and leave() need. Until it is called again, a window
// moved or resized goes unnoticed.
DisplayInfo ConsoleScreen::display_info() {
  DisplayInfo d{false, 80, 25, 0, 1, 1, kShownShape};
  CONSOLE_SCREEN_BUFFER_INFO sb;
  if (!present() || !GetConsoleScreenBufferInfo(out_, &sb)) return d;
  left_ = sb.srWindow.Left;
  top_ = sb.srWindow.Top;
  // DisplayInfo holds each size in a byte and put_cells() has room for 256 cells, so of a wider
  // window only the left 255 columns are used.
  width_ = clamp(sb.srWindow.Right - sb.srWindow.Left + 1, 1, 255);
  height_ = clamp(sb.srWindow.Bottom - sb.srWindow.Top + 1, 2, 255);
  // The buffer counts from 0 and the display from 1: with top_ 100, Y 104 is row 5. A cursor
  // outside the window is brought to its nearest edge.
  row_ = clamp(sb.dwCursorPosition.Y - top_ + 1, 1, height_);
  column_ = clamp(sb.dwCursorPosition.X - left_ + 1, 1, width_);
  cursor_known_ = GetConsoleCursorInfo(out_, &start_cursor_) != 0;
  d.present = true;
  d.width = uint8_t(width_);
  d.height = uint8_t(height_);
  d.cursor_row = uint8_t(row_);
  d.cursor_column = uint8_t(column_);
  d.cursor_shape = cursor_known_ && !start_cursor_.bVisible ? kCursorHidden : kShownShape;
  return d;
}

void ConsoleScreen::set_cursor(uint8_t row, uint8_t column) {
  // Output still held back has to go out first, or it would appear after this change.
  before_drawing();
  if (!present()) return;
  row_ = clamp(row, 1, height_);
  column_ = clamp(column, 1, width_);
  place_cursor();
}

void ConsoleScreen::set_cursor_shape(uint16_t shape) {
  before_drawing();
  if (!present() || !cursor_known_) return;
  // Only the visibility follows `shape`; the size stays as display_info() found it.
  CONSOLE_CURSOR_INFO c = start_cursor_;
  c.bVisible = shape != kCursorHidden;
  SetConsoleCursorInfo(out_, &c);
}

void ConsoleScreen::scroll_up(uint8_t top, uint8_t bottom, uint8_t lines, uint8_t attribute) {
  before_drawing();
  if (!present()) return;
  int last = bottom < height_ ? bottom : height_;
  if (top < 1 || top > last) return;
  scroll_window(SHORT(top), SHORT(last), SHORT(lines), attribute);
}

void ConsoleScreen::write_cells(uint8_t row, uint8_t column, const uint8_t* chars, size_t count,
                                uint8_t attribute) {
  before_drawing();
  if (!present() || row < 1 || row > height_ || column < 1 || column > width_) return;
  // What passes the right edge is cut, not wrapped: at column 78 of 80 there is room for 3.
  size_t room = size_t(width_ - column + 1);
  put_cells(row, column, chars, count < room ? count : room, attribute);
}

// Glyphs in one row from `column` on, all of them within the row.
void ConsoleScreen::put_cells(int row, int column, const uint8_t* chars, size_t count,
                              uint8_t attribute) {
  // Callers keep `count` within the row, which is at most 255 cells wide.
  CHAR_INFO cells[256];
  for (size_t i = 0; i < count; ++i) {
    cells[i].Char.UnicodeChar = WCHAR(cp437_glyph(chars[i]));
    cells[i].Attributes = attribute;
  }
  // The region's edges are inclusive, hence the second -1: 3 cells from column 1 with left_ 0 span
  // 0 to 2.
  SMALL_RECT region{SHORT(left_ + column - 1), buffer_row(row),
                    SHORT(left_ + column - 1 + count - 1), buffer_row(row)};
  WriteConsoleOutputW(out_, cells, COORD{SHORT(count), 1}, COORD{0, 0}, &region);
}

void ConsoleScreen::write_repeated(uint8_t row, uint8_t column, uint8_t ch, size_t count,
                                   uint8_t attribute) {
  before_drawing();
  if (!present() || row < 1 || row > height_ || column < 1 || column > width_) return;
  size_t room = size_t(width_ - column + 1);
  fill(SHORT(row), SHORT(column), DWORD(count < room ? count : room), WCHAR(cp437_glyph(ch)),
       attribute);
}

void ConsoleScreen::echo(const uint8_t* bytes, size_t count) {
  if (!present()) return;
  interpreter_.feed(bytes, count);
  ConsoleOp op;
  while (interpreter_.next(&op)) apply(op);
  // The operations only move row_ and column_; the console's own cursor follows once, after the
  // last of them.
  place_cursor();
}

void ConsoleScreen::leave() {
  // Brings back the cursor's look, not its position.
  if (present() && cursor_known_) SetConsoleCursorInfo(out_, &start_cursor_);
}

void ConsoleScreen::text(const uint8_t* bytes, size_t count) {
  while (count > 0) {
    // column_ stays within 1..width_ between runs, so there is room for at least one glyph and the
    // loop moves on.
    size_t room = size_t(width_ - column_ + 1);
    size_t n = count < room ? count : room;
    // "ABCD" at column 79 of 80 shows A, then D in the last cell.
    if (!wrap_ && n < count) {
      // Without the wrap, what passes the right edge lands on its last cell.
      put_run(bytes, n);
      column_ = width_;
      put_run(bytes + count - 1, 1);
      return;
    }
    put_run(bytes, n);
    bytes += n;
    count -= n;
  }
}

// A run of glyphs that fits in the rest of the row; a filled row wraps.
void ConsoleScreen::put_run(const uint8_t* bytes, size_t count) {
  put_cells(row_, column_, bytes, count, echo_attribute_);
  column_ += int(count);
  // The wrap comes as soon as the last cell is filled, not with the next glyph, so a full row
  // followed by CR LF skips the row below it.
  if (column_ > width_) {
    if (!wrap_) {
      column_ = width_;
      return;
    }
    column_ = 1;
    new_line();
  }
}

// Down one row; from the last row the whole screen moves up.
void ConsoleScreen::new_line() {
  if (row_ < height_) {
    ++row_;
    return;
  }
  // The row that comes free takes the echo's current colours. The column is kept, as a line feed
  // alone goes straight down.
  scroll_window(1, SHORT(height_), 1, echo_attribute_);
}

void ConsoleScreen::control(uint8_t byte) {
  switch (byte) {
    case '\r':
      column_ = 1;
      break;
    case '\n':
      new_line();
      break;
    case '\b':
      if (column_ > 1) --column_;
      break;
    case '\t': {
      static const uint8_t kBlanks[kTabStop] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
      // The blanks overwrite what is there and can wrap like any text. Column 1 gets 8 of them and
      // column 8 gets 1; both end at column 9.
      text(kBlanks, size_t(kTabStop - (column_ - 1) % kTabStop));
      break;
    }
    default:
      break;  // no bell from a bulletin
  }
}

void ConsoleScreen::apply(const ConsoleOp& op) {
  // A parameter left out reads as 0. The moves take that as 1, the erasures as their form 0.
  uint16_t first = op.parameter_count > 0 ? op.parameters[0] : 0;
  uint16_t second = op.parameter_count > 1 ? op.parameters[1] : 0;
  int count = first == 0 ? 1 : first;
  switch (op.kind) {
    case ConsoleOp::kText:
      text(op.bytes, op.count);
      break;
    case ConsoleOp::kControl:
      control(op.bytes[0]);
      break;
    case ConsoleOp::kSelectRendition:
      if (op.parameter_count == 0) echo_attribute_ = kTextAttribute;
      for (uint8_t i = 0; i < op.parameter_count; ++i)
        echo_attribute_ = apply_rendition(echo_attribute_, op.parameters[i]);
      break;
    case ConsoleOp::kCursorPosition:
      row_ = clamp(first == 0 ? 1 : first, 1, height_);
      column_ = clamp(second == 0 ? 1 : second, 1, width_);
      break;
    case ConsoleOp::kCursorUp:
      row_ = clamp(row_ - count, 1, height_);
      break;
    case ConsoleOp::kCursorDown:
      // Stops at the last row; unlike a line feed, it does not scroll.
      row_ = clamp(row_ + count, 1, height_);
      break;
    case ConsoleOp::kCursorForward:
      column_ = clamp(column_ + count, 1, width_);
      break;
    case ConsoleOp::kCursorBack:
      column_ = clamp(column_ - count, 1, width_);
      break;
    case ConsoleOp::kEraseDisplay:
      if (first == 2) {
        // Zero lines makes scroll_window() blank the rows instead of moving them.
        scroll_window(1, SHORT(height_), 0, echo_attribute_);
        row_ = column_ = 1;
      } else if (first == 0) {
        // First the rest of the cursor's row, then the whole rows below it. The cursor stays where
        // it is.
        fill(SHORT(row_), SHORT(column_), DWORD(width_ - column_ + 1), L' ', echo_attribute_);
        if (row_ < height_) scroll_window(SHORT(row_ + 1), SHORT(height_), 0, echo_attribute_);
      } else {
        if (row_ > 1) scroll_window(1, SHORT(row_ - 1), 0, echo_attribute_);
        fill(SHORT(row_), 1, DWORD(column_), L' ', echo_attribute_);
      }
      break;
    case ConsoleOp::kEraseLine:
      if (first == 0)
        fill(SHORT(row_), SHORT(column_), DWORD(width_ - column_ + 1), L' ', echo_attribute_);
      else if (first == 1)
        fill(SHORT(row_), 1, DWORD(column_), L' ', echo_attribute_);
      else
        fill(SHORT(row_), 1, DWORD(width_), L' ', echo_attribute_);
      break;
    case ConsoleOp::kSaveCursor:
      saved_row_ = row_;
      saved_column_ = column_;
      break;
    case ConsoleOp::kRestoreCursor:
      // With nothing saved before, this is the top left corner, the members' starting value.
      row_ = saved_row_;
      column_ = saved_column_;
      break;
    case ConsoleOp::kSetMode:
    case ConsoleOp::kResetMode:
      // The text screen stays as it is; only the wrap can be switched.
      if (first == kWrapMode) wrap_ = op.kind == ConsoleOp::kSetMode;
      break;
  }
}

// Rows top..bottom of the window move up by `lines`; 0 blanks them.
void ConsoleScreen::scroll_window(SHORT top, SHORT bottom, SHORT lines, WORD attribute) {
  // When no row would remain, there is nothing to move: of rows 1 to 25, scrolling by 24 keeps
  // one, by 25 none.
  if (lines == 0 || lines > bottom - top) {
    for (SHORT row = top; row <= bottom; ++row) fill(row, 1, DWORD(width_), L' ', attribute);
    return;
  }
  // The rows that stay move up onto the first ones; the rows they leave are
  // blanked. (No clipping rectangle: consoles differ in how they take one.)
  SMALL_RECT moving{left_, buffer_row(top + lines), SHORT(left_ + width_ - 1), buffer_row(bottom)};
  CHAR_INFO blank;
  blank.Char.UnicodeChar = L' ';
  blank.Attributes = attribute;
  // Scrolling rows 1 to 25 by 1 moves rows 2 to 25 onto 1 to 24; the loop below then blanks row
  // 25.
  ScrollConsoleScreenBufferW(out_, &moving, nullptr, COORD{left_, buffer_row(top)}, &blank);
  for (SHORT row = SHORT(bottom - lines + 1); row <= bottom; ++row)
    fill(row, 1, DWORD(width_), L' ', attribute);
}

void ConsoleScreen::fill(SHORT row, SHORT column, DWORD count, WCHAR ch, WORD attribute) {
  // `count` must end within the window's row: the console carries a longer fill on into the buffer
  // cells that follow, which may lie outside the window.
  COORD at{SHORT(left_ + column - 1), buffer_row(row)};
  DWORD done;
  FillConsoleOutputCharacterW(out_, ch, count, at, &done);
  FillConsoleOutputAttribute(out_, attribute, count, at, &done);
}

void ConsoleScreen::place_cursor() {
  SetConsoleCursorPosition(out_, COORD{SHORT(left_ + column_ - 1), buffer_row(row_)});
}

}  // namespace huecoat
