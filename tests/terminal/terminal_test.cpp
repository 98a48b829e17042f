// The run on a real terminal: what the screen shows at the end, at several
// terminal sizes.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "e2e/program.h"
#include "support/expected_output.h"
#include "terminal/pty_terminal.h"

namespace {

constexpr int kRed = 1, kYellow = 3, kBlue = 4;

struct Size {
  int columns, rows;
};

void PrintTo(const Size& s, std::ostream* out) {
  *out << s.columns << "x" << s.rows;
}

std::string lines_file(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

using expected::decorated;

std::vector<std::string> numbered(const std::string& stem, int count) {
  std::vector<std::string> v;
  for (int i = 1; i <= count; ++i) v.push_back(stem + std::to_string(i));
  return v;
}

class OnTerminal : public ::testing::TestWithParam<Size> {
 protected:
  int W() const { return GetParam().columns; }
  int R() const { return GetParam().rows; }

  // A run on NEWS.TXT holding `lines`, coloured with `attribute`.
  term::Run news(const std::vector<std::string>& lines, const std::string& attribute) {
    dir_ = e2e::temp_directory();
    e2e::write_file(dir_ + "/NEWS.TXT", lines_file(lines));
    term::Run run;
    run.rows = R();
    run.columns = W();
    run.directory = dir_;
    run.args = {"NEWS.TXT", attribute};
    return run;
  }
  std::string target() const { return e2e::read_file(dir_ + "/NEWS.TXT"); }

  std::string dir_;
};

// Row `row` shows `text` from column 1 in bold `fg` on `bg`, the rest of
// the row blank in the default colours.
void expect_row(const term::Screen& s, int row, const std::string& text, int fg, int bg = -1) {
  SCOPED_TRACE("row " + std::to_string(row));
  EXPECT_EQ(s.row_text(row), text);
  for (int c = 1; c <= int(text.size()) && c <= s.columns; ++c) {
    EXPECT_EQ(s.at(row, c).fg, fg) << "column " << c;
    EXPECT_EQ(s.at(row, c).bg, bg) << "column " << c;
    EXPECT_TRUE(s.at(row, c).bold) << "column " << c;
  }
  EXPECT_TRUE(s.blank_from(row, int(text.size()) + 1));
}

void expect_cursor(const term::Screen& s, int row, int column) {
  EXPECT_EQ(s.cursor_row, row);
  EXPECT_EQ(s.cursor_column, column);
  EXPECT_TRUE(s.cursor_visible);
}

// Whatever the program left behind, a shell can go on: the cursor shows,
// the whole screen scrolls, text comes out in the default colours.
void expect_usable(term::Outcome& o, int rows) {
  EXPECT_TRUE(o.screen.cursor_visible);
  o.terminal->feed("\x1b[" + std::to_string(rows) + ";1Hprompt$ \r\n");
  term::Screen after = o.terminal->screen();
  EXPECT_EQ(after.row_text(rows - 1), "prompt$") << "the bottom row did not scroll";
  for (int c = 1; c <= 8; ++c) {
    EXPECT_EQ(after.at(rows - 1, c).fg, -1);
    EXPECT_EQ(after.at(rows - 1, c).bg, -1);
    EXPECT_FALSE(after.at(rows - 1, c).bold);
  }
}

// A long run ended by `number` once 40,000 bytes are on the screen; the
// program must end by that signal with the terminal usable.
term::Outcome signalled_mid_run(term::Run run, int number) {
  bool sent = false;
  run.watch = [&](term::Control& c) {
    if (!sent && c.output().size() > 40000) {
      c.signal(number);
      sent = true;
    }
  };
  term::Outcome o = term::run(run);
  EXPECT_TRUE(sent && !o.timed_out);
  EXPECT_EQ(o.signal, number);
  expect_usable(o, run.rows);
  return o;
}

TEST_P(OnTerminal, MoreLinesThanRowsScrollTheTextAreaAlone) {
  const int n = R() + 5;
  term::Run run = news(numbered("line ", n), "31");
  term::Outcome o = term::run(run);
  ASSERT_TRUE(o.exited && !o.timed_out);
  // Every break from row R-1 scrolled rows 1 to R-1, the last one as well:
  // rows 1 to R-2 hold the last R-2 lines and row R-1 is blank.
  for (int r = 1; r <= R() - 2; ++r)
    expect_row(o.screen, r, "line " + std::to_string(n - (R() - 2) + r), kRed);
  EXPECT_TRUE(o.screen.blank_from(R() - 1));
  EXPECT_TRUE(o.screen.blank_from(R()));
  expect_cursor(o.screen, R() - 1, 1);

  // Just before that last break, the text area showed the last R-1 lines.
  std::string last = decorated("31", "line " + std::to_string(n));
  term::Screen before = term::replay(run, o.output, o.output.rfind(last) + last.size());
  for (int r = 1; r <= R() - 1; ++r)
    expect_row(before, r, "line " + std::to_string(n - (R() - 1) + r), kRed);
  EXPECT_TRUE(before.blank_from(R()));
  EXPECT_FALSE(before.cursor_visible);
  expect_usable(o, R());
}

// A line that leaves its colour on (an open quote swallows its reset and
// the next line's colour): the scroll after it still brings in a row blank
// in the default colours, and the colour goes on where the bulletin left it.
TEST_P(OnTerminal, ScrollAfterALineThatLeavesItsColourOn) {
  std::vector<std::string> lines = numbered("line ", R() + 5);
  lines.push_back("x\x1b[\"");
  lines.push_back("\"pmore");
  lines.push_back("last");
  term::Run run = news(lines, "44");
  term::Outcome o = term::run(run);
  ASSERT_TRUE(o.exited && !o.timed_out);
  expect_row(o.screen, R() - 4, "x", -1, kBlue);
  expect_row(o.screen, R() - 3, "more", -1, kBlue);
  expect_row(o.screen, R() - 2, "last", -1, kBlue);
  EXPECT_TRUE(o.screen.blank_from(R() - 1));
  EXPECT_TRUE(o.screen.blank_from(R()));
  expect_cursor(o.screen, R() - 1, 1);
  expect_usable(o, R());
}

TEST_P(OnTerminal, EmptyFileLeavesABlankScreen) {
  term::Run run = news({}, "31");
  term::Outcome o = term::run(run);
  ASSERT_TRUE(o.exited && !o.timed_out);
  for (int r = 1; r <= R(); ++r) EXPECT_TRUE(o.screen.blank_from(r)) << r;
  expect_cursor(o.screen, 1, 1);
  EXPECT_EQ(target(), "");
}

TEST_P(OnTerminal, NextLineStartsBelowTheFirstRowOfAWideLine) {
  std::string wide(size_t(W() + 20), 'A');
  term::Outcome o = term::run(news({wide, "BBBBBBBBBB", "C"}, "31"));
  ASSERT_TRUE(o.exited && !o.timed_out);
  expect_row(o.screen, 1, std::string(size_t(W()), 'A'), kRed);
  // Over the wrapped part, which shows beyond the shorter line.
  expect_row(o.screen, 2, "BBBBBBBBBB" + std::string(10, 'A'), kRed);
  expect_row(o.screen, 3, "C", kRed);
  expect_cursor(o.screen, 4, 1);
}

TEST_P(OnTerminal, WideLastTextLineWrapsOntoTheBottomRowTillTheEnd) {
  std::vector<std::string> lines = numbered("line ", R() - 2);
  std::string wide(size_t(W() + 10), 'W');
  lines.push_back(wide);
  lines.push_back("after 1");
  lines.push_back("after 2");
  term::Run run = news(lines, "31");
  term::Outcome o = term::run(run);
  ASSERT_TRUE(o.exited && !o.timed_out);

  // Two scrolls later the wrapped part is still on the bottom row.
  std::string last = decorated("31", "after 2");
  term::Screen before = term::replay(run, o.output, o.output.rfind(last) + last.size());
  expect_row(before, R(), std::string(10, 'W'), kRed);
  expect_row(before, R() - 1, "after 2", kRed);
  expect_row(before, R() - 3, std::string(size_t(W()), 'W'), kRed);

  // The end blanks it.
  EXPECT_TRUE(o.screen.blank_from(R()));
  expect_row(o.screen, R() - 4, std::string(size_t(W()), 'W'), kRed);
  expect_row(o.screen, R() - 3, "after 1", kRed);
  expect_row(o.screen, R() - 2, "after 2", kRed);
  EXPECT_TRUE(o.screen.blank_from(R() - 1));
  expect_cursor(o.screen, R() - 1, 1);
}

TEST_P(OnTerminal, PaddedLinesFillTheirRows) {
  term::Outcome o = term::run(news({"one", "two", "three"}, "33;44"));
  ASSERT_TRUE(o.exited && !o.timed_out);
  const char* texts[] = {"one", "two", "three"};
  for (int r = 1; r <= 3; ++r) {
    SCOPED_TRACE(r);
    // Each padded line covers its row in its colours, no empty row after
    // it; on a narrower screen the next line covers the wrapped part.
    EXPECT_EQ(o.screen.row_text(r), texts[r - 1]);
    for (int c = 1; c <= std::min(W(), 80); ++c) {
      EXPECT_EQ(o.screen.at(r, c).bg, kBlue) << c;
      EXPECT_EQ(o.screen.at(r, c).fg, kYellow) << c;
    }
    if (W() > 80) {
      EXPECT_TRUE(o.screen.blank_from(r, 81));
    }
  }
  if (W() >= 80) {
    EXPECT_TRUE(o.screen.blank_from(4));
  } else {
    // The second half of the last line.
    EXPECT_EQ(o.screen.row_text(4), "");
    for (int c = 1; c <= 80 - W(); ++c) EXPECT_EQ(o.screen.at(4, c).bg, kBlue) << c;
  }
  expect_cursor(o.screen, 4, 1);
}

TEST_P(OnTerminal, RedirectedOutputGetsItAllTheScreenIsOnlyCleared) {
  std::vector<std::string> lines = {"first", "x\xffy", "", "last"};
  term::Run run = news(lines, "31");
  run.standard_output = dir_ + "/out.txt";
  term::Outcome o = term::run(run);
  ASSERT_TRUE(o.exited && !o.timed_out);
  std::string file = expected::kCredit;
  for (const auto& l : lines) file += decorated("31", l == "x\xffy" ? "x y" : l) + "\r\n";
  EXPECT_EQ(e2e::read_file(run.standard_output), file);
  for (int r = 1; r <= R(); ++r) EXPECT_TRUE(o.screen.blank_from(r)) << r;
  expect_cursor(o.screen, 1, 1);
  std::string rewritten;
  for (const auto& l : lines) rewritten += decorated("31", l) + "\r\n";
  EXPECT_EQ(target(), rewritten);
}

TEST_P(OnTerminal, SigtermLeavesTheTerminalUsableAndTheTargetWhole) {
  std::vector<std::string> lines = numbered("line ", 20000);
  term::Run run = news(lines, "31");
  std::string original = target();
  signalled_mid_run(run, SIGTERM);
  std::string now = target();
  std::string whole;
  for (const auto& l : lines) whole += decorated("31", l) + "\r\n";
  EXPECT_TRUE(now == original || now == whole) << now.size() << " bytes";
}

// Ctrl-C typed at the terminal ends the run as SIGTERM does.
TEST_P(OnTerminal, CtrlCInALongRunEndsItCleanly) {
  std::vector<std::string> lines = numbered("line ", 20000);
  term::Run run = news(lines, "31");
  std::string original = target();
  bool typed = false;
  run.watch = [&](term::Control& c) {
    if (!typed && c.output().size() > 40000) {
      c.type("\x03");
      typed = true;
    }
  };
  term::Outcome o = term::run(run);
  ASSERT_TRUE(typed && !o.timed_out);
  EXPECT_EQ(o.signal, SIGINT);
  expect_usable(o, run.rows);
  std::string whole;
  for (const auto& l : lines) whole += decorated("31", l) + "\r\n";
  std::string now = target();
  EXPECT_TRUE(now == original || now == whole) << now.size() << " bytes";
  EXPECT_FALSE(e2e::exists(dir_ + "/temp"));
}

INSTANTIATE_TEST_SUITE_P(Sizes, OnTerminal,
                         ::testing::Values(Size{80, 25}, Size{40, 25}, Size{80, 50}, Size{132, 43}),
                         [](const ::testing::TestParamInfo<Size>& p) {
                           return std::to_string(p.param.columns) + "x" +
                                  std::to_string(p.param.rows);
                         });

// A bulletin as sysops write them: the PC's character set and a console's
// sequences, on the screen sizes of a PC.
class BulletinOnTerminal : public OnTerminal {};

constexpr int kGreen = 2;

// The characters of `count` cells of a row from column 1.
std::vector<std::string> cells(const term::Screen& s, int row, size_t count) {
  std::vector<std::string> v;
  for (size_t c = 1; c <= count; ++c) v.push_back(s.at(row, int(c)).text);
  return v;
}

// A UTF-8 text's characters, one a cell.
std::vector<std::string> characters(const std::string& utf8) {
  std::vector<std::string> v;
  for (size_t i = 0; i < utf8.size();) {
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    v.push_back(utf8.substr(i, n));
    i += n;
  }
  return v;
}

void expect_colours(const term::Screen& s, int row, int from, int to, int fg) {
  for (int c = from; c <= to; ++c) {
    EXPECT_EQ(s.at(row, c).fg, fg) << "row " << row << " column " << c;
    EXPECT_EQ(s.at(row, c).bg, -1) << "row " << row << " column " << c;
    EXPECT_TRUE(s.at(row, c).bold) << "row " << row << " column " << c;
  }
}

const std::vector<std::string> kCp437Bulletin = {
    "\xc9\xcd\xcd\xbb box \xb0\xb1\xb2",
    "\x1b[32m\x01\x02\x1b[0;1;31m \xdb\xdc\xdf\xb3\xc4\xc5\x7f",
    "\xc8\xcd\xcd\xbc caf\x82 \x9b",
};

TEST_P(BulletinOnTerminal, Cp437InAUtf8LocaleShowsThePcsGlyphs) {
  term::Run run = news(kCp437Bulletin, "31");
  term::Outcome o = term::run(run);
  ASSERT_TRUE(o.exited && !o.timed_out);
  const std::string rows[] = {
      "\u2554\u2550\u2550\u2557 box \u2591\u2592\u2593",
      "\u263A\u263B \u2588\u2584\u2580\u2502\u2500\u253C\u2302",
      "\u255A\u2550\u2550\u255D caf\u00E9 \u00A2",
  };
  for (int r = 1; r <= 3; ++r) {
    std::vector<std::string> want = characters(rows[r - 1]);
    EXPECT_EQ(cells(o.screen, r, want.size()), want) << "row " << r;
    EXPECT_TRUE(o.screen.blank_from(r, int(want.size()) + 1)) << "row " << r;
  }
  expect_colours(o.screen, 1, 1, 12, kRed);
  expect_colours(o.screen, 2, 1, 2, kGreen);  // the bulletin's own colour
  expect_colours(o.screen, 2, 3, 10, kRed);
  expect_colours(o.screen, 3, 1, 11, kRed);
  // The bulletin's own reset of the colour is noted after its rows.
  EXPECT_EQ(o.screen.row_text(4).rfind("huecoat: NEWS.TXT: line 2: an escape", 0), 0u);
  EXPECT_EQ(o.screen.cursor_column, 1);
  EXPECT_EQ(target(),
            lines_file({decorated("31", kCp437Bulletin[0]), decorated("31", kCp437Bulletin[1]),
                        decorated("31", kCp437Bulletin[2])}));
  expect_usable(o, R());
}

// A terminal in another character set gets the bytes themselves; those it
// would take for controls show as '?'.
TEST_P(BulletinOnTerminal, Cp437InTheCLocaleGoesOutRaw) {
  term::Run run = news(kCp437Bulletin, "31");
  run.locale = "C";
  term::Outcome o = term::run(run);
  ASSERT_TRUE(o.exited && !o.timed_out);
  EXPECT_NE(o.output.find(decorated("31", kCp437Bulletin[0])), std::string::npos);
  EXPECT_NE(o.output.find(decorated("31", "\x1b[32m??\x1b[0;1;31m \xdb\xdc\xdf\xb3\xc4\xc5?")),
            std::string::npos);
  EXPECT_NE(o.output.find(decorated("31", "\xc8\xcd\xcd\xbc caf? ?")), std::string::npos);
  EXPECT_EQ(cells(o.screen, 2, 2), (std::vector<std::string>{"?", "?"}));
  expect_colours(o.screen, 2, 1, 2, kGreen);
}

// A locale that is not installed on this machine (a LANG that ssh carried
// over) still names the terminal's character set, by the variable that the
// C library would take first.
TEST_P(BulletinOnTerminal, ALocaleNotInstalledIsTakenByItsName) {
  struct Case {
    std::string lc_all;
    std::vector<std::string> environment;
    bool utf8;
  } cases[] = {
      {"xx_XX.UTF-8", {}, true},
      {"", {"LC_CTYPE=xx_XX.utf8"}, true},
      {"", {"LANG=xx_XX.UTF-8@euro"}, true},
      {"", {"LC_CTYPE=xx_XX.ISO-8859-1", "LANG=xx_XX.UTF-8"}, false},
      {"xx_XX.ISO-8859-1", {"LANG=C.UTF-8"}, false},
      {"", {"LANG=xx_XX"}, false},
  };
  for (const Case& c : cases) {
    term::Run run = news(kCp437Bulletin, "31");
    run.locale = c.lc_all;
    run.environment = c.environment;
    term::Outcome o = term::run(run);
    ASSERT_TRUE(o.exited && !o.timed_out);
    std::string what = c.lc_all + (c.environment.empty() ? "" : " " + c.environment[0]);
    EXPECT_EQ(o.output.find("\xe2\x95\x94") != std::string::npos, c.utf8) << what;
    EXPECT_EQ(o.output.find(decorated("31", kCp437Bulletin[0])) != std::string::npos, !c.utf8)
        << what;
  }
}

const std::vector<std::string> kHostileBulletin = {
    "before",
    "\x1b]0;owned\x07title",
    "\x1b]52;c;SGVsbG8=\x1b\\clip",
    "\x1bP$qm\x1b\\dcs",
    "\x1b"
    "cris",
    "\x1b[0;68;\"dir\";13pkeys",
    "\x1b[32mgreen",
    "\x1b]2;owned",  // never ended: the rest of the line is the string's
    "after",
};

// Of a bulletin's sequences the terminal sees only the console's own.
TEST_P(BulletinOnTerminal, OnlyConsoleSequencesReachTheTerminal) {
  term::Run run = news(kHostileBulletin, "31");
  term::Outcome o = term::run(run);
  ASSERT_TRUE(o.exited && !o.timed_out);
  const char* shown[] = {"before", "title", "clip", "dcs", "ris", "keys", "green", "", "after"};
  for (int r = 1; r <= 9; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(o.screen.row_text(r), shown[r - 1]);
    int width = int(std::string(shown[r - 1]).size());
    expect_colours(o.screen, r, 1, width, r == 7 ? kGreen : kRed);
  }
  EXPECT_TRUE(o.terminal->titles().empty());
  EXPECT_TRUE(o.terminal->strings().empty());
  EXPECT_EQ(o.terminal->answers(), "");
  for (const char* gone : {"owned", "SGVsbG8", "$q",
                           "\x1b"
                           "c",
                           "dir"})
    EXPECT_EQ(o.output.find(gone), std::string::npos) << gone;
  expect_cursor(o.screen, 10, 1);
  expect_usable(o, R());
}

// Standard output redirected: every byte as the file has it.
TEST_P(BulletinOnTerminal, RedirectedStandardOutputHoldsEveryByte) {
  std::vector<std::string> lines = kCp437Bulletin;
  lines.insert(lines.end(), kHostileBulletin.begin(), kHostileBulletin.end());
  term::Run run = news(lines, "31");
  run.standard_output = dir_ + "/out.txt";
  term::Outcome o = term::run(run);
  ASSERT_TRUE(o.exited && !o.timed_out);
  std::string file = expected::kCredit;
  for (const auto& l : lines) file += decorated("31", l) + "\r\n";
  EXPECT_EQ(e2e::read_file(run.standard_output), file);
  EXPECT_TRUE(o.terminal->titles().empty());
  EXPECT_EQ(o.terminal->answers(), "");
}

// A terminal that cannot place its cursor is no display: only the echo
// reaches it, each echoed line ended by CR LF.
TEST_P(BulletinOnTerminal, NoCursorAddressingNoDisplay) {
  for (const char* term : {"dumb", ""}) {
    SCOPED_TRACE(term);
    term::Run run = news({"one", "\x1b]0;owned\x07two"}, "31");
    run.term = term;
    term::Outcome o = term::run(run);
    ASSERT_TRUE(o.exited && !o.timed_out);
    // The terminal's own output processing may add a CR before each LF.
    std::string output = o.output;
    for (size_t at; (at = output.find("\r\r\n")) != std::string::npos;) output.erase(at, 1);
    EXPECT_EQ(output, decorated("31", "one") + "\r\n" + decorated("31", "two") + "\r\n");
    EXPECT_EQ(o.screen.row_text(1), "one");
    EXPECT_EQ(o.screen.row_text(2), "two");
  }
}

INSTANTIATE_TEST_SUITE_P(PcSizes, BulletinOnTerminal, ::testing::Values(Size{80, 25}, Size{40, 25}),
                         [](const ::testing::TestParamInfo<Size>& p) {
                           return std::to_string(p.param.columns) + "x" +
                                  std::to_string(p.param.rows);
                         });

TEST(OnTerminalEnd, HangupAndQuitLeaveTheTerminalUsableToo) {
  for (int number : {SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(number);
    std::string dir = e2e::temp_directory();
    std::string original = lines_file(numbered("line ", 20000));
    e2e::write_file(dir + "/NEWS.TXT", original);
    term::Run run;
    run.directory = dir;
    run.args = {"NEWS.TXT", "31"};
    signalled_mid_run(run, number);
    EXPECT_EQ(e2e::read_file(dir + "/NEWS.TXT"), original);
  }
}

TEST(OnTerminalEnd, BrokenStandardOutputDoesNotStopTheRun) {
  std::string dir = e2e::temp_directory();
  std::vector<std::string> lines = numbered("line ", 3000);
  e2e::write_file(dir + "/NEWS.TXT", lines_file(lines));
  term::Run run;
  run.directory = dir;
  run.args = {"NEWS.TXT", "31"};
  run.broken_standard_output = true;
  term::Outcome o = term::run(run);
  ASSERT_FALSE(o.timed_out);
  EXPECT_TRUE(o.exited);
  EXPECT_EQ(o.exit_code, 0);
  std::string whole;
  for (const auto& l : lines) whole += decorated("31", l) + "\r\n";
  EXPECT_EQ(e2e::read_file(dir + "/NEWS.TXT"), whole);
  for (int r = 1; r <= run.rows; ++r) EXPECT_TRUE(o.screen.blank_from(r)) << r;
  expect_usable(o, run.rows);
}

TEST(OnTerminalEnd, AnErrorStopWaitsForAKeyAndLeavesTheTerminalUsable) {
  term::Run run;
  run.directory = e2e::temp_directory();
  run.args = {"NONE.TXT", "31"};
  int typed = 0;
  auto last = std::chrono::steady_clock::now();
  run.watch = [&](term::Control& c) {
    if (c.output().find("Hit any key to return to system") == std::string::npos) return;
    // Keys typed before the program reads are thrown away: type again
    // until it has gone.
    auto now = std::chrono::steady_clock::now();
    if (typed == 0 || now - last > std::chrono::milliseconds(200)) {
      c.type("x");
      ++typed;
      last = now;
    }
  };
  term::Outcome o = term::run(run);
  ASSERT_FALSE(o.timed_out);
  EXPECT_TRUE(o.exited);
  EXPECT_GE(typed, 1);
  expect_usable(o, run.rows);
}

}  // namespace

namespace {

TEST(OnTerminalEnd, SigtermDuringTheKeyWaitGivesBackTheLineModes) {
  term::Run run;
  run.directory = e2e::temp_directory();
  run.args = {"NONE.TXT", "31"};
  bool sent = false;
  run.watch = [&](term::Control& c) {
    // Once the key is awaited, keys are neither echoed nor gathered in lines.
    if (!sent && c.output().find("Hit any key") != std::string::npos &&
        (c.local_modes() & (ICANON | ECHO)) == 0) {
      c.signal(SIGTERM);
      sent = true;
    }
  };
  term::Outcome o = term::run(run);
  ASSERT_TRUE(sent && !o.timed_out);
  EXPECT_EQ(o.signal, SIGTERM);
  // A new terminal's modes, as the program found them.
  const tcflag_t lines = ICANON | ECHO | ISIG;
  EXPECT_EQ(o.local_modes & lines, lines);
  expect_usable(o, run.rows);
}

}  // namespace

namespace {

// Ctrl-Z stops a run as a shell's user expects: before the stop the
// terminal is the shell's again (its words in its own colours, the cursor
// shown), and with fg the run goes on where it stopped, in its colour,
// the cursor hidden again, and colours the whole file. Its long lines
// keep a colour on at almost any point of the stop.
TEST(OnTerminalEnd, CtrlZGivesTheShellItsTerminalUntilTheRunGoesOn) {
  term::Run run;
  run.directory = e2e::temp_directory();
  const std::vector<std::string> lines(600, std::string(250, 'x'));
  e2e::write_file(run.directory + "/NEWS.TXT", lines_file(lines));
  run.args = {"NEWS.TXT", "32"};
  run.job_control = true;
  const std::string prompt = term::kShellPrompt, goes_on = term::kShellGoesOn;
  size_t at_prompt = std::string::npos;
  bool typed = false;
  run.watch = [&](term::Control& c) {
    if (!typed && c.output().size() > 40000) {
      c.type("\x1a");
      typed = true;
    }
    if (typed && at_prompt == std::string::npos) {
      size_t at = c.output().find(prompt);
      if (at == std::string::npos) return;
      at_prompt = at + prompt.size();
      c.type("fg\n");
    }
  };
  term::Outcome o = term::run(run);
  ASSERT_TRUE(at_prompt != std::string::npos && !o.timed_out);
  EXPECT_EQ(o.exit_code, 0);
  std::string whole;
  for (const auto& l : lines) whole += decorated("32", l) + "\r\n";
  EXPECT_EQ(e2e::read_file(run.directory + "/NEWS.TXT"), whole);

  term::Screen shell = term::replay(run, o.output, at_prompt);
  EXPECT_TRUE(shell.cursor_visible);
  ASSERT_EQ(shell.row_text(shell.cursor_row), "shell$");
  for (int c = 1; c <= 6; ++c) {
    EXPECT_EQ(shell.at(shell.cursor_row, c).fg, -1) << "column " << c;
    EXPECT_FALSE(shell.at(shell.cursor_row, c).bold) << "column " << c;
  }

  // The first of the line's characters after fg.
  size_t after = o.output.find(goes_on, at_prompt);
  ASSERT_NE(after, std::string::npos);
  size_t next = o.output.find('x', after + goes_on.size());
  ASSERT_NE(next, std::string::npos);
  term::Screen again = term::replay(run, o.output, next + 1);
  EXPECT_FALSE(again.cursor_visible);
  ASSERT_GT(again.cursor_column, 1);
  const term::Cell& drawn = again.at(again.cursor_row, again.cursor_column - 1);
  EXPECT_EQ(drawn.text, "x");
  EXPECT_EQ(drawn.fg, 2);
  EXPECT_TRUE(drawn.bold);
  expect_usable(o, run.rows);
}

// A stop while a key is awaited (from outside: the key wait takes Ctrl-Z
// as a key) gives the shell the line modes back; with fg the wait goes
// on in its own modes, and a key ends it.
TEST(OnTerminalEnd, AStopDuringTheKeyWaitGivesTheShellItsLineModes) {
  term::Run run;
  run.directory = e2e::temp_directory();
  run.args = {"NONE.TXT", "31"};
  run.job_control = true;
  const tcflag_t lines = ICANON | ECHO;
  const std::string prompt = term::kShellPrompt;
  int state = 0;
  tcflag_t at_prompt = 0;
  auto last = std::chrono::steady_clock::now();
  run.watch = [&](term::Control& c) {
    bool waiting =
        c.output().find("Hit any key") != std::string::npos && (c.local_modes() & lines) == 0;
    if (state == 0 && waiting) {
      c.signal_foreground(SIGTSTP);
      state = 1;
    } else if (state == 1 && c.output().find(prompt) != std::string::npos) {
      at_prompt = c.local_modes();
      c.type("fg\n");
      state = 2;
    } else if (state == 2 && c.output().find(term::kShellGoesOn) != std::string::npos && waiting) {
      // Keys typed before the program reads are thrown away: type again
      // until it has gone.
      auto now = std::chrono::steady_clock::now();
      if (now - last > std::chrono::milliseconds(200)) {
        c.type("x");
        last = now;
      }
    }
  };
  term::Outcome o = term::run(run);
  ASSERT_EQ(state, 2);
  ASSERT_FALSE(o.timed_out);
  EXPECT_EQ(at_prompt & lines, lines);
  EXPECT_EQ(o.exit_code, 53);
  EXPECT_EQ(o.local_modes & lines, lines);
  expect_usable(o, run.rows);
}

// Ctrl-C in one file's run of several stops the whole command: the files
// after it are not started; the file it stopped and those are named.
TEST(OnTerminalEnd, CtrlCStopsSeveralFiles) {
  term::Run run;
  run.directory = e2e::temp_directory();
  const std::string big = lines_file(numbered("line ", 20000)), small = "small\r\n";
  e2e::write_file(run.directory + "/A.TXT", small);
  e2e::write_file(run.directory + "/B.TXT", big);
  e2e::write_file(run.directory + "/C.TXT", small);
  run.args = {"A.TXT", "B.TXT", "C.TXT", "31"};
  bool typed = false;
  run.watch = [&](term::Control& c) {
    if (!typed && c.output().size() > 40000) {
      c.type("\x03");
      typed = true;
    }
  };
  term::Outcome o = term::run(run);
  ASSERT_TRUE(typed && !o.timed_out);
  EXPECT_EQ(o.signal, SIGINT);
  EXPECT_EQ(e2e::read_file(run.directory + "/A.TXT"), decorated("31", "small") + "\r\n");
  EXPECT_EQ(e2e::read_file(run.directory + "/B.TXT"), big);
  EXPECT_EQ(e2e::read_file(run.directory + "/C.TXT"), small);
  // Each on a row of its own, below the interrupted run's last line.
  std::vector<std::string> rows;
  for (int r = 1; r <= o.screen.rows; ++r) rows.push_back(o.screen.row_text(r));
  auto said = std::find(rows.begin(), rows.end(),
                        "huecoat: interrupted while colouring B.TXT, which is left as it was");
  ASSERT_NE(said, rows.end()) << o.output;
  ASSERT_NE(said + 1, rows.end());
  EXPECT_EQ(said[1], "huecoat: not reached, so not coloured: C.TXT");
  EXPECT_EQ(o.output.find("files failed"), std::string::npos);
  expect_usable(o, run.rows);
}

// Several files on a terminal: each run clears the screen, so a failed
// file's diagnostic is said again at the end, after the last screen.
TEST(OnTerminalEnd, SeveralFilesSayTheFailuresAgainAfterTheLastScreen) {
  term::Run run;
  run.directory = e2e::temp_directory();
  e2e::write_file(run.directory + "/WIDE.TXT", std::string(81, 'w') + "\r\n");
  e2e::write_file(run.directory + "/A.TXT", "a\r\n");
  run.args = {"WIDE.TXT", "A.TXT", "33;44"};
  auto last = std::chrono::steady_clock::now();
  int typed = 0;
  run.watch = [&](term::Control& c) {
    if (c.output().find("Hit any key") == std::string::npos ||
        (c.local_modes() & (ICANON | ECHO)) != 0)
      return;
    // Keys typed before the program reads are thrown away: type again
    // until it has gone.
    auto now = std::chrono::steady_clock::now();
    if (typed == 0 || now - last > std::chrono::milliseconds(200)) {
      c.type("x");
      ++typed;
      last = now;
    }
  };
  term::Outcome o = term::run(run);
  ASSERT_TRUE(typed > 0 && !o.timed_out);
  EXPECT_EQ(o.exit_code, 5);
  const std::string said = "huecoat: WIDE.TXT: line 1: Illegal function call";
  std::string screen;
  for (int r = 1; r <= o.screen.rows; ++r) screen += o.screen.row_text(r) + "\n";
  EXPECT_NE(screen.find(said), std::string::npos) << screen;
  EXPECT_NE(screen.find("huecoat: 1 of 2 files failed: WIDE.TXT"), std::string::npos) << screen;
  EXPECT_LT(screen.find(said), screen.find("files failed")) << screen;
  EXPECT_EQ(e2e::read_file(run.directory + "/A.TXT"), decorated("33;44", "a") + "\r\n");
}

// With -q no run draws on the terminal, so nothing clears what standard
// error said: each failed file's diagnostic is said once, and only the
// summary comes after.
TEST(OnTerminalEnd, QuietSeveralFilesSayEachFailureOnce) {
  term::Run run;
  run.directory = e2e::temp_directory();
  e2e::write_file(run.directory + "/L1.TXT", std::string(100, 'x') + "\r\n");
  e2e::write_file(run.directory + "/L2.TXT", std::string(100, 'y') + "\r\n");
  run.args = {"-q", "L1.TXT", "L2.TXT", "33;44"};
  term::Outcome o = term::run(run);
  ASSERT_FALSE(o.timed_out);
  EXPECT_EQ(o.exit_code, 5);
  for (const std::string said : {"huecoat: L1.TXT: line 1: Illegal function call",
                                 "huecoat: L2.TXT: line 1: Illegal function call"}) {
    size_t first = o.output.find(said);
    ASSERT_NE(first, std::string::npos) << o.output;
    EXPECT_EQ(o.output.find(said, first + 1), std::string::npos) << said << " twice:\n" << o.output;
  }
  EXPECT_NE(o.output.find("huecoat: 2 of 2 files failed: L1.TXT L2.TXT"), std::string::npos)
      << o.output;
}

// At the key prompt Ctrl-C is a key like any other: it ends the wait, and
// the run ends with its error's status.
TEST(OnTerminalEnd, CtrlCAtTheKeyPromptEndsTheWait) {
  term::Run run;
  run.directory = e2e::temp_directory();
  run.args = {"NONE.TXT", "31"};
  auto last = std::chrono::steady_clock::now();
  int typed = 0;
  run.watch = [&](term::Control& c) {
    if (c.output().find("Hit any key") == std::string::npos ||
        (c.local_modes() & (ICANON | ECHO | ISIG)) != 0)
      return;
    // Keys typed before the program reads are thrown away: type again
    // until it has gone.
    auto now = std::chrono::steady_clock::now();
    if (typed == 0 || now - last > std::chrono::milliseconds(200)) {
      c.type("\x03");
      ++typed;
      last = now;
    }
  };
  term::Outcome o = term::run(run);
  ASSERT_TRUE(typed > 0 && !o.timed_out);
  EXPECT_TRUE(o.exited);
  EXPECT_EQ(o.exit_code, 53);
  expect_usable(o, run.rows);
}

// The report and the prompt as the screen shows them, and when no key is
// awaited at all.
TEST(OnTerminalEnd, ReportOnRow2PromptOnRow4OnlyWhenBothHandlesAreTheTerminal) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool input_redirected;
    int exit_code;
    bool prompt;
  } cases[] = {
      {"missing target", {"NONE.TXT", "31"}, false, 53, true},
      {"missing target, input from /dev/null", {"NONE.TXT", "31"}, true, 53, false},
      {"normal run", {"NEWS.TXT", "31"}, false, 0, false},
  };
  for (const Case& c : cases) {
    term::Run run;
    run.directory = e2e::temp_directory();
    e2e::write_file(run.directory + "/NEWS.TXT", "x\r\n");
    run.args = c.args;
    if (c.input_redirected) run.standard_input = "/dev/null";
    bool awaited = false;
    term::Screen at_prompt;
    run.watch = [&](term::Control& control) {
      if (control.output().find("Hit any key to return to system") == std::string::npos) return;
      if (!awaited && (control.local_modes() & (ICANON | ECHO)) == 0) {
        awaited = true;
        at_prompt = term::replay(run, control.output(), control.output().size());
      }
      if (awaited) control.type("k");
    };
    term::Outcome o = term::run(run);
    ASSERT_FALSE(o.timed_out) << c.what;
    EXPECT_EQ(o.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(awaited, c.prompt) << c.what;
    EXPECT_EQ(o.output.find("Hit any key") != std::string::npos, c.prompt) << c.what;
    if (c.exit_code != 0) {
      const term::Screen& s = c.prompt ? at_prompt : o.screen;
      EXPECT_EQ(s.row_text(1), "") << c.what;
      EXPECT_EQ(s.row_text(2).substr(0, 45), "File not found" + expected::kReportMark) << c.what;
      // Standard error is the terminal too: the diagnostic follows the
      // whole ending, so it is never there while the key is awaited.
      EXPECT_EQ(s.row_text(3).substr(0, 34), c.prompt ? "" : "huecoat: NONE.TXT: File not found:")
          << c.what;
      if (c.prompt) {
        EXPECT_EQ(s.row_text(4), "Hit any key to return to system");
      }
    }
    const tcflag_t lines = ICANON | ECHO | ISIG;
    EXPECT_EQ(o.local_modes & lines, lines) << c.what;
  }
}

}  // namespace

namespace {

// A line that leaves the console driver inside a sequence (here a quoted
// key reassignment string, which swallows up to 128 bytes) never hides the
// report and the prompt: the program's own text ends what the echo left
// open.
TEST(OnTerminalEnd, ReportAndPromptShowWhateverTheEchoLeftOpen) {
  term::Run run;
  run.directory = e2e::temp_directory();
  e2e::write_file(run.directory + "/NEWS.TXT",
                  std::string(74, 'a') + "\x1b[0;\"\r\n" + std::string(81, 'b') + "\r\n");
  run.args = {"NEWS.TXT", "33;44"};
  run.limit = std::chrono::milliseconds(10000);
  term::Screen at_prompt;
  bool awaited = false;
  run.watch = [&](term::Control& control) {
    term::Screen now = term::replay(run, control.output(), control.output().size());
    bool shown = false;
    for (int r = 1; r <= now.rows; ++r)
      shown |= now.row_text(r) == "Hit any key to return to system";
    if (!shown || (control.local_modes() & (ICANON | ECHO)) != 0) return;
    if (!awaited) at_prompt = now;
    awaited = true;
    control.type("k");
  };
  term::Outcome o = term::run(run);
  ASSERT_FALSE(o.timed_out) << "the prompt never showed";
  EXPECT_EQ(o.exit_code, 5);
  ASSERT_TRUE(awaited);
  bool reported = false;
  for (int r = 1; r <= at_prompt.rows; ++r)
    reported |=
        at_prompt.row_text(r).rfind("Illegal function call" + expected::kReportMark, 0) == 0;
  EXPECT_TRUE(reported);
}

// NO87's value is anyone's who sets the environment: on the terminal it
// shows as the echo would, its terminal controls taken out.
TEST(OnTerminalEnd, No87ValueGoesThroughTheEchosFilter) {
  term::Run run;
  run.directory = e2e::temp_directory();
  e2e::write_file(run.directory + "/NEWS.TXT", "x\r\n");
  run.args = {"NEWS.TXT", "31"};
  run.environment = {"NO87=\x1b]0;PWNED\a\x1b[6n\x1b[?1049hshown"};
  term::Outcome o = term::run(run);
  ASSERT_TRUE(o.exited && !o.timed_out);
  EXPECT_EQ(o.exit_code, 0);
  EXPECT_TRUE(o.terminal->titles().empty());
  EXPECT_EQ(o.terminal->answers(), "");
  EXPECT_EQ(o.output.find("PWNED"), std::string::npos);
  EXPECT_EQ(o.output.find("[6n"), std::string::npos);
  EXPECT_EQ(o.output.find("[?1049h"), std::string::npos);
  EXPECT_NE(o.output.find("shown"), std::string::npos);
}

}  // namespace
