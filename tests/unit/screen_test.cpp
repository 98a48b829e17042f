#include "console/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "console/echo.h"
#include "runtime/program_end.h"
#include "support/byte_strings.h"
#include "support/run_capture.h"

namespace huecoat::testing {
namespace {

using Position = std::pair<int, int>;

// The fake display of a given size that also keeps every placement, every
// shape set, every cell write and every direct console output call.
class ScreenDos : public FakeDos {
 public:
  explicit ScreenDos(int w = 80, int h = 25) {
    width = w;
    height = h;
    cells.assign(size_t(h), std::vector<Cell>(size_t(w)));
    // No key prompt after an error: the cursor's way is then the report's.
    standard_input_info = 2;
  }
  std::vector<Position> placements;
  std::vector<uint16_t> shapes;
  std::vector<size_t> cell_writes;  // the count of each write_cells
  std::vector<Position> cell_positions;
  int console_calls = 0;

  void set_cursor(uint8_t row, uint8_t column) override {
    placements.emplace_back(row, column);
    FakeDos::set_cursor(row, column);
  }
  void set_cursor_shape(uint16_t shape) override {
    shapes.push_back(shape);
    FakeDos::set_cursor_shape(shape);
  }
  void write_cells(uint8_t row, uint8_t column, const uint8_t* chars, size_t count,
                   uint8_t attribute) override {
    cell_writes.push_back(count);
    cell_positions.emplace_back(row, column);
    FakeDos::write_cells(row, column, chars, count, attribute);
  }
  void console_output(const uint8_t* bytes, size_t count) override {
    ++console_calls;
    FakeDos::console_output(bytes, count);
  }

  // Every row marked with its own number in an attribute the layer never uses.
  void mark_rows() {
    for (int r = 1; r <= height; ++r) {
      std::string mark = "row " + std::to_string(r);
      for (size_t c = 0; c < mark.size(); ++c)
        cells[size_t(r - 1)][c] = Cell{uint8_t(mark[c]), 0x1E};
    }
  }
  bool row_blank_in_text_attribute(int row) const {
    for (const Cell& c : cells[size_t(row - 1)])
      if (c.ch != ' ' || c.attribute != 7) return false;
    return true;
  }
};

// Letters in order, so that a misplaced or repeated byte shows.
std::string letters(size_t from, size_t count) {
  std::string s;
  for (size_t i = from; i < from + count; ++i) s += char('A' + i % 26);
  return s;
}

const Position kSizes[] = {{80, 25}, {40, 25}, {80, 50}};

TEST(PrintTextLine, WrapsOnlyWhenTheNextByteComes) {
  struct Case {
    int column;  // where the screen cursor stands before the print
    int length;  // relative to W when `of_width`
    bool of_width;
    std::vector<std::string> rows;  // rows 1.. afterwards
    int cursor_row;
    size_t writes;  // write_cells calls: 1 when the text fits
  };
  for (auto [w, h] : kSizes) {
    const size_t W = size_t(w);
    const Case cases[] = {
        // Exactly the width: one pass, column W+1, no empty row after it.
        {1, 0, true, {letters(0, W), ""}, 2, 1},
        // One more: byte by byte, the last byte alone on the next row.
        {1, 1, true, {letters(0, W), letters(W, 1), ""}, 3, W + 1},
        // Twice the width: two full rows, still no empty row.
        {1, w, true, {letters(0, W), letters(W, W), ""}, 3, 2 * W},
        // Fits the rest of the row from column 5.
        {5, -4, true, {"    " + letters(0, W - 4), ""}, 2, 1},
        // One more than the rest: a line break first, then one pass.
        {5, -3, true, {"", letters(0, W - 3), ""}, 3, 1},
        // The empty text only breaks the line.
        {5, 0, false, {"", ""}, 2, 0},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << w << "x" << h << " column " << c.column << " length "
                                        << c.length << (c.of_width ? "+W" : ""));
      ScreenDos dos(w, h);
      std::string text = letters(0, size_t((c.of_width ? w : 0) + c.length));
      EXPECT_EQ(run_until_end(dos,
                              [&] {
                                start_screen();
                                clear_screen();
                                locate(1, c.column);
                                dos.cell_writes.clear();
                                print_text_line(bs(text));
                              }),
                -1);
      for (size_t r = 0; r < c.rows.size(); ++r)
        EXPECT_EQ(dos.row_text(int(r + 1)), c.rows[r]) << "row " << r + 1;
      EXPECT_EQ(dos.placements.back(), Position(c.cursor_row, 1));
      EXPECT_EQ(dos.cell_writes.size(), c.writes);
      for (Cell cell : dos.cells[0]) EXPECT_EQ(cell.attribute, 7);
    }
  }
}

TEST(PrintTextLine, LineBreakScrollsTheTextAreaFromItsLastAndTheBottomRow) {
  for (auto [w, h] : kSizes) {
    const int R = h;
    for (int from : {R - 2, R - 1, R}) {
      SCOPED_TRACE(::testing::Message() << w << "x" << h << " from row " << from);
      ScreenDos dos(w, h);
      dos.mark_rows();
      run_until_end(dos, [&] {
        start_screen();
        locate(from, 1);
        print_text_line(literal(""));
      });
      EXPECT_EQ(dos.placements.back(), Position(R - 1, 1));
      bool scrolled = from != R - 2;
      for (int r = 1; r <= R - 2; ++r)
        EXPECT_EQ(dos.row_text(r), "row " + std::to_string(scrolled ? r + 1 : r));
      if (scrolled)
        EXPECT_TRUE(dos.row_blank_in_text_attribute(R - 1));
      else
        EXPECT_EQ(dos.row_text(R - 1), "row " + std::to_string(R - 1));
      EXPECT_EQ(dos.row_text(R), "row " + std::to_string(R));  // the bottom row stays
    }
  }
}

TEST(PrintTextLine, ManyLinesNeverScrollTheBottomRow) {
  ScreenDos dos;
  std::vector<std::string> lines;
  for (int i = 1; i <= 60; ++i) lines.push_back("line " + std::to_string(i));
  run_until_end(dos, [&] {
    start_screen();
    clear_screen();
    dos.mark_rows();
    for (const std::string& line : lines) print_text_line(bs(line));
  });
  // The last break scrolled too: rows 1..R-2 hold the last R-2 lines.
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(dos.row_text(r), lines[size_t(60 - 23 + r - 1)]);
  EXPECT_TRUE(dos.row_blank_in_text_attribute(24));
  EXPECT_EQ(dos.row_text(25), "row 25");
}

TEST(AdvanceScreenCursor, FollowsALineBreakWithoutDrawing) {
  const int R = 25;
  for (auto [from, to] :
       {Position{3, 4}, Position{R - 2, R - 1}, Position{R - 1, R - 1}, Position{R, R - 1}}) {
    SCOPED_TRACE(from);
    ScreenDos dos;
    dos.mark_rows();
    size_t calls = 0;
    run_until_end(dos, [&] {
      start_screen();
      locate(from, 7);
      calls = dos.calls.size();
      advance_screen_cursor();
      EXPECT_EQ(dos.calls.size(), calls);  // nothing written, scrolled or placed
      print_text_line(literal("Z"));
    });
    EXPECT_EQ(dos.cell_positions.back(), Position(to, 1));
    EXPECT_EQ(dos.row_text(R), "row 25");
  }
}

TEST(Locate, AcceptsTheBottomRowAndRaisesFiveOutsideTheScreen) {
  for (auto [w, h] : kSizes) {
    const int W = w, R = h;
    struct Case {
      int row, column;
      bool valid;
    } cases[] = {{0, 1, false}, {R, 1, true},      {R + 1, 1, false}, {1, 0, false},
                 {1, W, true},  {1, W + 1, false}, {R, W, true},      {-1, -1, false}};
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << w << "x" << h << " at " << c.row << "," << c.column);
      ScreenDos dos(w, h);
      size_t before = 0;
      int code = run_until_end(dos, [&] {
        record_start_state(false, true);
        start_screen();
        locate(3, 4);
        before = dos.placements.size();
        locate(c.row, c.column);
      });
      std::vector<Position> after(dos.placements.begin() + long(before), dos.placements.end());
      if (c.valid) {
        EXPECT_EQ(code, -1);
        EXPECT_EQ(after, std::vector<Position>{Position(c.row, c.column)});
      } else {
        EXPECT_EQ(code, 5);
        // Not placed: the only placement left is the end's, at (3,4) moved
        // on by the two line breaks of the report.
        EXPECT_EQ(after, std::vector<Position>{Position(5, 1)});
        EXPECT_NE(dos.console.find("Illegal function call"), std::string::npos);
      }
    }
  }
}

TEST(RestoreScreen, DoesNothingWhenTheScreenWasNotUsed) {
  ScreenDos dos;
  dos.mark_rows();
  run_until_end(dos, [] {
    start_screen();
    advance_screen_cursor();
    restore_screen();
  });
  EXPECT_TRUE(dos.calls.empty());
  EXPECT_EQ(dos.row_text(25), "row 25");
}

TEST(RestoreScreen, BlanksTheBottomRowPlacesTheCursorAndBringsBackTheShape) {
  ScreenDos dos(40, 50);
  dos.cursor_shape = 0x0D0E;  // whatever token the display gave at start
  run_until_end(dos, [&] {
    start_screen();
    clear_screen();
    print_text_line(literal("one"));
    print_text_line(literal("two"));
    dos.mark_rows();
    restore_screen();
  });
  EXPECT_TRUE(dos.row_blank_in_text_attribute(50));
  EXPECT_EQ(dos.row_text(2), "row 2");  // nothing else drawn
  EXPECT_EQ(dos.placements.back(), Position(3, 1));
  EXPECT_EQ(dos.calls.back(), DosCall(DisplayCall::kSetCursorShape));
  EXPECT_EQ(dos.shapes, (std::vector<uint16_t>{kCursorHidden, 0x0D0E}));
}

TEST(ClearScreen, BlanksEverythingAndHidesTheCursorBeforeTheFirstPlacement) {
  ScreenDos dos;
  dos.mark_rows();
  run_until_end(dos, [] {
    start_screen();
    clear_screen();
    print_text_line(literal("credit"));
    clear_screen();
  });
  for (int r = 1; r <= 25; ++r) EXPECT_TRUE(dos.row_blank_in_text_attribute(r)) << r;
  EXPECT_EQ(dos.placements.back(), Position(1, 1));
  // Hidden once, before the cursor is first placed, and never shown again.
  EXPECT_EQ(dos.shapes, std::vector<uint16_t>{kCursorHidden});
  auto first = [&](DisplayCall call) {
    for (size_t i = 0; i < dos.calls.size(); ++i)
      if (dos.calls[i] == call) return i;
    return dos.calls.size();
  };
  EXPECT_LT(first(DisplayCall::kSetCursorShape), first(DisplayCall::kSetCursor));
}

TEST(PrintTextLine, StandardOutputNotTheConsoleGetsTheTextAndCrLfByteByByte) {
  const uint16_t kinds[] = {2, kDeviceIsCharacter | kDeviceIsNull};
  for (uint16_t kind : kinds) {
    for (bool failing : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "device info " << kind << (failing ? " failing" : ""));
      ScreenDos dos;
      dos.standard_output_info = kind;
      dos.mark_rows();
      int writes = 0;
      dos.fault = [&](FileCall call, uint16_t handle) {
        if (call != FileCall::kWrite || handle != kStandardOutput) return DosError::kNone;
        ++writes;
        return failing ? DosError::kAccessDenied : DosError::kNone;
      };
      size_t placed = 0;
      EXPECT_EQ(run_until_end(dos,
                              [&] {
                                start_screen();
                                clear_screen();
                                locate(3, 4);
                                placed = dos.placements.size();
                                dos.cell_writes.clear();
                                print_text_line(literal("abc"));
                                print_text_line(literal(""));
                              }),
                -1);
      EXPECT_FALSE(standard_output_is_console());
      EXPECT_EQ(dos.standard_output, failing ? "" : "abc\r\n\r\n");
      EXPECT_EQ(writes, 3 + 2 + 2);
      // The display was cleared, and nothing else happened to it.
      EXPECT_EQ(dos.placements.size(), placed);
      EXPECT_TRUE(dos.cell_writes.empty());
      EXPECT_TRUE(dos.row_blank_in_text_attribute(1));
    }
  }
}

TEST(EchoRaw, SendsEveryByteInOrderWithFFAsABlank) {
  ScreenDos dos;
  std::string head = "\x1b[1;31m",
              body =
                  "a\xff\xff"
                  "b\xff",
              tail = "\x1b[0m";
  const std::string body_before = body;
  Text text;
  text.head = bs(head);
  text.body = bs(body);
  text.blanks = 83;  // more than one block of blanks
  text.tail = bs(tail);
  run_until_end(dos, [&] {
    start_screen();
    echo_raw(text);
  });
  EXPECT_EQ(dos.console, head + "a  b " + std::string(83, ' ') + tail);
  EXPECT_EQ(body, body_before);
  EXPECT_TRUE(dos.placements.empty());  // the screen layer is passed by
}

// A host that lends its standard output buffer gets, redirected, the same
// bytes in the same order: the echo with 0xFF as a blank and the line break,
// without a call a byte; on the console the echo still goes to 06h.
TEST(EchoRaw, RedirectedIntoALentBufferInOrderWithTheLineBreaks) {
  for (bool redirected : {true, false}) {
    SCOPED_TRACE(redirected ? "redirected" : "console");
    ScreenDos dos;
    dos.lends_standard_output = true;
    if (redirected) dos.standard_output_info = 2;
    int writes = 0;
    dos.fault = [&](FileCall call, uint16_t handle) {
      if (call == FileCall::kWrite && handle == kStandardOutput) ++writes;
      return DosError::kNone;
    };
    std::string body = "x\xffy";
    Text text;
    text.head = literal("\x1b[1;33;44m");
    text.body = bs(body);
    text.blanks = 77;
    text.tail = literal("\x1b[0m");
    const std::string shown = "\x1b[1;33;44mx y" + std::string(77, ' ') + "\x1b[0m";
    run_until_end(dos, [&] {
      start_screen();
      print_text_line(literal("credit"));
      echo_raw(text);
      print_text_line(literal(""));
      echo_raw(literal("\xff"));
      print_text_line(literal(""));
    });
    if (redirected) {
      EXPECT_EQ(dos.standard_output, "credit\r\n" + shown + "\r\n \r\n");
      EXPECT_EQ(dos.console, "");
      EXPECT_EQ(writes, 5);  // one lending a call, none a byte
    } else {
      EXPECT_EQ(dos.standard_output, "");
      EXPECT_EQ(dos.console, shown + " ");
    }
    EXPECT_EQ(body, "x\xffy");
  }
}

TEST(EchoRaw, EmptyTextMakesNoCall) {
  ScreenDos dos;
  run_until_end(dos, [] {
    start_screen();
    echo_raw(Text());
    echo_raw(literal(""));
  });
  EXPECT_EQ(dos.console_calls, 0);
}

}  // namespace
}  // namespace huecoat::testing
