// SPDX-License-Identifier: MIT
// huecoat.exe on a console under wine, read back from the console itself by
// a probe in the same console: where the echo lands, in which colours, what
// the end leaves, and the error stop's report and prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "e2e/program.h"
#include "support/expected_output.h"
#include "wine/wine_run.h"

namespace {

using e2e::read_file;
using e2e::temp_directory;
using e2e::write_file;

#define SKIP_WITHOUT_WINE() \
  if (wine::prefix().empty()) GTEST_SKIP() << "no wine prefix"

constexpr int kYellowOnBlue = 0x1E;  // 33;44 with bold
constexpr int kRed = 0x0C;           // 31 with bold
constexpr int kGrey = 0x07;

struct Console {
  int cursor_row = 0, cursor_column = 0, width = 0, height = 0;
  bool cursor_visible = false;
  std::vector<std::string> text;  // [row - 1], UTF-8, trailing blanks dropped
  std::vector<std::vector<int>> attributes;

  std::string row(int r) const { return text.at(size_t(r - 1)); }
  // One attribute over the whole row.
  bool row_in(int r, int attribute) const {
    for (int a : attributes.at(size_t(r - 1)))
      if (a != attribute) return false;
    return true;
  }
};

Console parse(const std::string& probe) {
  Console c;
  std::istringstream in(probe);
  std::string word, line;
  int visible = 0;
  in >> word >> c.cursor_row >> c.cursor_column >> visible >> c.width >> c.height;
  c.cursor_visible = visible != 0;
  std::getline(in, line);
  while (std::getline(in, line)) {
    size_t tab = line.rfind('\t');
    std::string chars = line.substr(0, tab), hex = line.substr(tab + 1);
    while (!chars.empty() && chars.back() == ' ') chars.pop_back();
    c.text.push_back(chars);
    std::vector<int> a;
    for (size_t i = 0; i + 1 < hex.size() + 1 && i < hex.size(); i += 2)
      a.push_back(std::stoi(hex.substr(i, 2), nullptr, 16));
    c.attributes.push_back(a);
  }
  return c;
}

std::string numbered_lines(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

const wine::Step kLook{wine::Step::kWait, PROBE_EXE, " screen.txt"};

// A run in a console of `rows` by `columns`, then the probe's look at it.
Console after_run(const std::string& d, const std::string& tail, int rows, int columns) {
  int status =
      wine::run_in_console(d, {{wine::Step::kWait, HUECOAT_EXE, " " + tail}, kLook}, rows, columns);
  EXPECT_EQ(status, 0) << tail;
  return parse(read_file(d + "/screen.txt"));
}

TEST(WineConsole, ThirtyPaddedLinesAt80x25) {
  SKIP_WITHOUT_WINE();
  std::string d = temp_directory();
  write_file(d + "/news.txt", numbered_lines(30));
  Console c = after_run(d, "news.txt 33;44", 25, 80);
  ASSERT_EQ(c.height, 25);
  ASSERT_EQ(c.width, 80);
  // Every break from row 24 scrolled rows 1 to 24, the last one too.
  for (int r = 1; r <= 23; ++r) {
    EXPECT_EQ(c.row(r), "line " + std::to_string(r + 7)) << r;
    EXPECT_TRUE(c.row_in(r, kYellowOnBlue)) << r;
  }
  EXPECT_EQ(c.row(24), "");
  EXPECT_TRUE(c.row_in(24, kGrey));
  EXPECT_EQ(c.row(25), "");
  EXPECT_TRUE(c.row_in(25, kGrey));
  EXPECT_EQ(c.cursor_row, 24);
  EXPECT_EQ(c.cursor_column, 1);
  EXPECT_TRUE(c.cursor_visible);
}

TEST(WineConsole, ThirtyPaddedLinesAt40x25WrapAsADosConsole) {
  SKIP_WITHOUT_WINE();
  std::string d = temp_directory();
  write_file(d + "/news.txt", numbered_lines(30));
  Console c = after_run(d, "news.txt 33;44", 25, 40);
  ASSERT_EQ(c.width, 40);
  // Each line covers two rows; the next one is echoed over its second half.
  // Line 24, echoed on row 24, wraps onto the bottom row and past it: the
  // console scrolls the whole screen, then the break scrolls the text area,
  // so from then on every line moves the text up by two rows.
  for (int r = 1; r <= 10; ++r) EXPECT_EQ(c.row(r), "line " + std::to_string(r + 14)) << r;
  for (int r = 11; r <= 23; ++r) {
    std::string expected = (r % 2 == 0) ? "line " + std::to_string(25 + (r - 12) / 2) : "";
    EXPECT_EQ(c.row(r), expected) << r;
  }
  for (int r = 1; r <= 23; ++r) EXPECT_TRUE(c.row_in(r, kYellowOnBlue)) << r;
  EXPECT_EQ(c.row(24), "");
  EXPECT_TRUE(c.row_in(24, kGrey));
  EXPECT_TRUE(c.row_in(25, kGrey)) << "the end blanks the bottom row";
  EXPECT_EQ(c.cursor_row, 24);
  EXPECT_TRUE(c.cursor_visible);
}

TEST(WineConsole, PcGlyphsAndOnlyTheDriversSequences) {
  SKIP_WITHOUT_WINE();
  std::string d = temp_directory();
  // Box drawing, a shade, smileys; an OSC title and a key reassignment,
  // which an ANSI console driver never shows or acts on.
  write_file(d + "/news.txt",
             "\xc9\xcd\xbb \xb0 \x01\x02\r\n"
             "a\x1b]0;title\x07z\x1b[0;68;\"dir\";13pq\r\n");
  Console c = after_run(d, "news.txt 31", 25, 80);
  EXPECT_EQ(c.row(1), "\u2554\u2550\u2557 \u2591 \u263a\u263b");
  EXPECT_EQ(c.row(2), "azq");
  for (int col = 0; col < 3; ++col) EXPECT_EQ(c.attributes[0][size_t(col)], kRed);
  EXPECT_EQ(c.cursor_row, 3);
}

TEST(WineConsole, EmptyFileLeavesABlankScreen) {
  SKIP_WITHOUT_WINE();
  std::string d = temp_directory();
  write_file(d + "/news.txt", "");
  Console c = after_run(d, "news.txt 31", 25, 80);
  for (int r = 1; r <= 25; ++r) {
    EXPECT_EQ(c.row(r), "") << r;
    EXPECT_TRUE(c.row_in(r, kGrey)) << r;
  }
  EXPECT_EQ(c.cursor_row, 1);
  EXPECT_EQ(c.cursor_column, 1);
  EXPECT_TRUE(c.cursor_visible);
}

// The report on row 2, the prompt on row 4 only when both standard
// handles are the console, a key typed into the console ends the wait.
TEST(WineConsole, ErrorStopPromptsOnTheConsoleOnly) {
  SKIP_WITHOUT_WINE();
  const wine::Step kKeyAtThePrompt{wine::Step::kBackground, PROBE_EXE,
                                   " --key \"Hit any key to return to system\" prompt.txt"};
  struct Case {
    const char* what;
    std::vector<wine::Step> steps;
    bool prompt;
  } cases[] = {
      {"on the console",
       {kKeyAtThePrompt, {wine::Step::kWait, HUECOAT_EXE, " none.txt 31"}, kLook},
       true},
      {"input from NUL", {{wine::Step::kFromNul, HUECOAT_EXE, " none.txt 31"}, kLook}, false},
  };
  for (const Case& c : cases) {
    std::string d = temp_directory();
    int status = wine::run_in_console(d, c.steps, 25, 80);
    EXPECT_EQ(status, 53) << c.what;
    Console end = parse(read_file(d + "/screen.txt"));
    EXPECT_EQ(e2e::exists(d + "/prompt.txt"), c.prompt) << c.what;
    const Console shown = c.prompt ? parse(read_file(d + "/prompt.txt")) : end;
    EXPECT_EQ(shown.row(1), "") << c.what;
    EXPECT_EQ(shown.row(2).substr(0, 45), "File not found" + expected::kReportMark) << c.what;
    // Standard error is the console too: why the name was refused follows
    // the whole ending, so it is never there while the key is awaited.
    EXPECT_EQ(shown.row(3).substr(0, 35), c.prompt ? "" : "huecoat: none.txt: File not found: ")
        << c.what;
    if (c.prompt) {
      EXPECT_EQ(shown.row(4), "Hit any key to return to system") << c.what;
    }
    EXPECT_TRUE(end.cursor_visible) << c.what;
  }
}

// Ctrl-C in one file's run of several: the file it stopped is left as it
// was, and the console says so on a row of its own, with the files not
// reached.
TEST(WineConsole, CtrlCDuringSeveralFilesSaysWhatWasNotColoured) {
  SKIP_WITHOUT_WINE();
  std::string d = temp_directory();
  for (const char* f : {"/A.TXT", "/B.TXT", "/C.TXT"}) write_file(d + f, "x\r\n");
  wine::run_in_console(d, {{wine::Step::kCtrlCPaused, PAUSED_EXE, " A.TXT B.TXT C.TXT 31"}, kLook},
                       25, 80, {"HUECOAT_PAUSE_AT=replace"});
  Console end = parse(read_file(d + "/screen.txt"));
  std::vector<std::string> rows = end.text;
  auto said = std::find(rows.begin(), rows.end(),
                        "huecoat: interrupted while colouring A.TXT, which is left as it was");
  ASSERT_NE(said, rows.end()) << read_file(d + "/screen.txt");
  ASSERT_NE(said + 1, rows.end());
  EXPECT_EQ(said[1], "huecoat: not reached, so not coloured: B.TXT C.TXT");
  for (const char* f : {"/A.TXT", "/B.TXT", "/C.TXT"}) EXPECT_EQ(read_file(d + f), "x\r\n") << f;
}

}  // namespace
