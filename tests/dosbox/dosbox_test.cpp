// HUECOAT.COM under DOSBox: the bytes it leaves in files and redirected
// output, its error reports and exit codes, its start-up checks, the
// screen it leaves and the key prompt. Each test is one DOSBox run with a
// batch of cases, each case in a directory of its own.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>

#include "dosbox/dosbox_run.h"
#include "support/expected_output.h"
#include "support/step_sites.h"

namespace {

using dosbox::Machine;
using dosbox::Screen;

using expected::kCredit;

std::string deco(const std::string& attribute, const std::string& line) {
  return expected::decorated(attribute, line);
}

std::string decorated_file(const std::string& attribute, const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += deco(attribute, l) + "\r\n";
  return s;
}

// The report line: its text, and the address in it.
struct Report {
  bool matched = false;
  std::string before;  // everything before the report
  unsigned segment = 0, offset = 0;
};

Report find_report(const std::string& out, const std::string& message) {
  std::regex form(expected::report(message) + "([0-9A-F]{4}):([0-9A-F]{4})\r\n$");
  std::smatch m;
  Report r;
  if (!std::regex_search(out, m, form)) return r;
  r.matched = true;
  r.before = out.substr(0, size_t(m.position(0)));
  r.segment = unsigned(std::stoul(m[1].str(), nullptr, 16));
  r.offset = unsigned(std::stoul(m[2].str(), nullptr, 16));
  return r;
}

std::string row_of(const std::string& text, int columns = 80) {
  return text + std::string(size_t(columns) - text.size(), ' ');
}

std::string attributes(std::vector<std::pair<size_t, uint8_t>> runs) {
  std::string s;
  for (auto [n, a] : runs) s += std::string(n, char(a));
  return s;
}

constexpr uint8_t kPlain = 0x07;
constexpr uint8_t kBoldRed = 0x0C;         // 1;31
constexpr uint8_t kBoldYellowBlue = 0x1E;  // 1;33;44

TEST(Dosbox, RewritesFilesByteExactAndCopiesToRedirectedOutput) {
  struct Case {
    std::string directory, attribute, before;
    std::vector<std::string> lines;
  };
  const std::string big_line(30000, 'b');
  std::string big = big_line + "\r\n";
  std::vector<std::string> big_lines{big_line};
  for (int i = 0; i < 60; ++i) {
    std::string l = "line " + std::to_string(i) + std::string(size_t(40 + i), '.');
    big += l + "\r\n";
    big_lines.push_back(l);
  }
  // A 0 and the end mark blocks after the start, each past lines whose ends
  // were sought before them.
  std::string late;
  std::vector<std::string> late_lines;
  for (int i = 0; i < 60; ++i) {
    std::string l = "late " + std::to_string(i) + std::string(size_t(i % 7 * 5), '-');
    if (i == 30) l += std::string("x\0y", 3);
    if (i == 59)
      l += "\x1a"
           "gone";
    late += l + "\r\n";
    late_lines.push_back(i == 30 ? l.substr(0, l.size() - 3) + "xy" : l.substr(0, l.find('\x1a')));
  }
  const std::vector<Case> cases = {
      {"PLAIN", "31", "Hello\r\nWorld\r\n", {"Hello", "World"}},
      {"PADDED",
       "33;44",
       "Short\r\n" + std::string(80, 'P') + "\r\n\r\nlast",
       {"Short", std::string(80, 'P'), "", "last"}},
      {"EOF26",
       "32",
       "A\r\nB\x1a"
       "after\r\n",
       {"A", "B"}},
      {"FIRST26",
       "32",
       "\x1a"
       "ABC\r\n",
       {}},
      {"ZEROS", "32", std::string("A\0B\r\n\0C", 7), {"AB", "C"}},
      {"CRONLY", "31", "A\rB\rC", {"A", "B", "C"}},
      {"LFONLY", "31", "A\nB\n", {"A\nB\n"}},
      {"LFCR", "31", "A\n\rB\r\nA\r\r\n", {"A\n\rB", "A", ""}},
      {"EMPTY", "31", "", {}},
      {"HIGH", "31", "x\xFFy\x80\r\n", {"x\xFFy\x80"}},
      {"BIG", "31", big, big_lines},
      {"LATE", "31", late, late_lines},
      // The longest line whose decorated form is within the string limit.
      {"LIMIT", "31", std::string(32756, 'm') + "\r\n", {std::string(32756, 'm')}},
  };
  // The long lines go to NUL: their echo is not the point.
  auto quiet = [](const std::string& d) { return d == "BIG" || d == "LIMIT"; };
  Machine m;
  for (const Case& c : cases) {
    m.make_directory(c.directory);
    m.write(c.directory + "\\NEWS.TXT", c.before);
    m.huecoat(c.directory, "NEWS.TXT " + c.attribute, quiet(c.directory) ? " > NUL" : " > OUT.TXT");
  }
  // A long name means its 8.3 form; a relative path reaches a subdirectory.
  m.make_directory("NAMES");
  m.make_directory("NAMES\\SUB");
  m.write("NAMES\\LONGFILE.NAM", "long\r\n");
  m.write("NAMES\\SUB\\NEWS.TXT", "sub\r\n");
  m.huecoat("NAMES", "longfilename 31 > NUL");
  m.command("HUECOAT sub\\news.txt 32 > NUL");
  m.command("CALL RC.BAT NAMES2");
  ASSERT_TRUE(m.run()) << m.log();

  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    std::string file = decorated_file(c.attribute, c.lines);
    EXPECT_EQ(m.read(c.directory + "\\NEWS.TXT"), file);
    EXPECT_EQ(m.exit_code(c.directory), 0);
    if (quiet(c.directory)) {
      EXPECT_EQ(m.listing(c.directory), "NEWS.TXT");
      continue;
    }
    EXPECT_EQ(m.listing(c.directory), "NEWS.TXT OUT.TXT");
    // The echo sends 0xFF as a blank; the file keeps it.
    std::string echoed = file;
    for (char& ch : echoed)
      if (ch == '\xFF') ch = ' ';
    EXPECT_EQ(m.read(c.directory + "\\OUT.TXT"), kCredit + echoed);
  }
  EXPECT_EQ(m.read("NAMES\\LONGFILE.NAM"), decorated_file("31", {"long"}));
  EXPECT_EQ(m.read("NAMES\\SUB\\NEWS.TXT"), decorated_file("32", {"sub"}));
  EXPECT_EQ(m.listing("NAMES"), "LONGFILE.NAM SUB");
  EXPECT_EQ(m.exit_code("NAMES"), 0);
  EXPECT_EQ(m.exit_code("NAMES2"), 0);
}

TEST(Dosbox, ErrorStopsReportTheirCallSiteAndEndWithTheErrorNumber) {
  struct Case {
    std::string directory, tail, message;
    int code;
    std::string step;  // the step of the command flow that fails
  };
  const std::vector<Case> cases = {
      {"E53", "NEWS.TXT 31", "File not found", 53, "open_input"},
      {"E53B", "NEWS.TXT 31", "File not found", 53, "open_input"},
      {"E52", "", "Bad file name or number", 52, "open_input"},
      {"E64", "*.TXT 31", "Bad file name", 64, "open_input"},
      {"E76", "NODIR\\NEWS.TXT 31", "Path not found", 76, "open_input"},
      {"LPT", "LPT1: 31", "Bad file mode", 54, "open_input"},
      {"PIPE", "PIPE: 31", "Device unavailable", 68, "open_input"},
      // DOS's own devices open like files, but are no target: NUL would
      // give bytes for ever and CON wait for keys.
      {"DNUL", "NUL 31", "File not found", 53, "open_input"},
      {"DCON", "CON 31", "File not found", 53, "open_input"},
      {"DLPT1", "LPT1 31", "File not found", 53, "open_input"},
      {"KYBD", "KYBD: 31", "Illegal function call", 5, "at_end"},
      {"E5", "NEWS.TXT 33;44", "Illegal function call", 5, "decorate_line"},
      // Past the string limit: in the decoration, and while the line is read.
      {"OVER", "NEWS.TXT 31", "Illegal function call", 5, "decorate_line"},
      {"LONG", "NEWS.TXT 31", "Illegal function call", 5, "read_line"},
      {"E74", "D:\\NEWS.TXT 31", "Rename across disks", 74, "check_replacement"},
      {"E58", "NEWS.TXT 31", "File already exists", 58, "open_scratch"},
      // The scratch file itself, under the spellings DOS takes for it.
      {"TEMPDOT", "TEMP. 31", "File already open", 55, "open_scratch"},
      {"TEMPMIX", "TeMp. 31", "File already open", 55, "open_scratch"},
  };
  const std::string long_line(81, 'L');
  Machine m;
  m.snapshot("BEFORE.BIN BREAKON");
  for (const Case& c : cases) {
    m.make_directory(c.directory);
    if (c.directory == "E64") m.write("E64\\A.TXT", "a\r\n");
    if (c.directory == "E5") m.write("E5\\NEWS.TXT", "ok\r\n" + long_line + "\r\nlater\r\n");
    if (c.directory == "OVER") m.write("OVER\\NEWS.TXT", std::string(32757, 'o') + "\r\n");
    if (c.directory == "LONG") m.write("LONG\\NEWS.TXT", std::string(40000, 'l'));
    if (c.directory == "E58") m.write("E58\\NEWS.TXT", "news\r\n");
    if (c.directory == "E58" || c.directory.rfind("TEMP", 0) == 0)
      m.write(c.directory + "\\TEMP", "mine\r\n");
    m.huecoat(c.directory, c.tail, " > OUT.TXT");
  }
  m.write("NEWS.TXT", "on d\r\n", 'D');
  m.snapshot("ADDR.BIN");
  ASSERT_TRUE(m.run()) << m.log();

  // Each report names the point just after the failing step's call in the
  // command flow, counted from the start of the image (loaded at PSP:0100h).
  const std::string code = step_sites::disassemble(OBJDUMP, "-m i8086", HUECOAT_COM_ELF);
  const uint64_t image_start = step_sites::symbol(OBJDUMP, HUECOAT_COM_ELF, "_start");
  std::map<std::string, std::set<unsigned>> offsets;
  std::set<unsigned> segments;
  size_t image = 0;
  {
    Machine probe;
    image = probe.read("BIN\\HUECOAT.COM").size();
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.directory);
    std::string out = m.read(c.directory + "\\OUT.TXT");
    Report r = find_report(out, c.message);
    ASSERT_TRUE(r.matched) << out;
    EXPECT_EQ(m.exit_code(c.directory), c.code);
    EXPECT_LT(r.offset, image);
    std::vector<uint64_t> returns = step_sites::return_points(code, c.step);
    ASSERT_EQ(returns.size(), 1u) << c.step;
    EXPECT_EQ(r.offset, returns[0] - image_start) << c.step;
    offsets[c.step].insert(r.offset);
    segments.insert(r.segment);
    std::string expected_before = kCredit;
    if (c.directory == "E5") expected_before += deco("33;44", "ok") + "\r\n";
    if (c.directory == "E74") expected_before += deco("31", "on d") + "\r\n";
    EXPECT_EQ(r.before, expected_before);
  }
  // Nothing is touched by a failure, and the scratch file it had written
  // is gone again.
  EXPECT_EQ(m.listing("E53"), "OUT.TXT");
  EXPECT_EQ(m.listing("E64"), "A.TXT OUT.TXT");
  EXPECT_EQ(m.read("E5\\NEWS.TXT"), "ok\r\n" + long_line + "\r\nlater\r\n");
  EXPECT_EQ(m.listing("E5").find("TEMP"), std::string::npos) << m.listing("E5");
  EXPECT_EQ(m.read("OVER\\TEMP"), "");
  EXPECT_EQ(m.read("LONG\\TEMP"), "");
  EXPECT_EQ(m.read("NEWS.TXT", 'D'), "on d\r\n");
  EXPECT_EQ(m.listing("E74").find("TEMP"), std::string::npos) << m.listing("E74");
  EXPECT_EQ(m.read("E58\\NEWS.TXT"), "news\r\n");
  EXPECT_EQ(m.read("E58\\TEMP"), "mine\r\n");
  for (const char* d : {"DNUL", "DCON", "DLPT1"}) EXPECT_EQ(m.listing(d), "OUT.TXT") << d;
  for (const char* d : {"TEMPDOT", "TEMPMIX"}) {
    EXPECT_EQ(m.listing(d), "OUT.TXT TEMP") << d;
    EXPECT_EQ(m.read(std::string(d) + "\\TEMP"), "mine\r\n") << d;
  }

  // One offset per call site, a different one for each site.
  std::set<unsigned> all;
  for (const auto& [site, set] : offsets) {
    EXPECT_EQ(set.size(), 1u) << site;
    all.insert(set.begin(), set.end());
  }
  EXPECT_EQ(all.size(), offsets.size());
  // The segment is the PSP's plus 10h; the helper run next is loaded at the
  // same place.
  ASSERT_EQ(segments.size(), 1u);
  Screen s = m.screen("ADDR.BIN");
  EXPECT_EQ(*segments.begin(), s.psp + 0x10u);
  // The handlers and the Ctrl-Break state are as they were before.
  Screen before = m.screen("BEFORE.BIN");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.vectors[i], before.vectors[i]) << i;
  EXPECT_TRUE(before.break_checking);
  EXPECT_TRUE(s.break_checking);
}

TEST(Dosbox, HandlersTurnCriticalErrorsAndFaultsIntoErrorStops) {
  struct Case {
    char probe;
    std::string message;
    int code;
  } cases[] = {
      {'a', "Disk not ready", 71},     {'b', "Device timeout", 24},   {'c', "Disk not ready", 71},
      {'d', "Permission denied", 70},  {'e', "Out of paper", 27},     {'f', "Device fault", 25},
      {'g', "Device unavailable", 68}, {'h', "Disk-media error", 72}, {'i', "Device I/O error", 57},
      {'j', "Device I/O error", 57},   {'z', "Division by zero", 11}, {'o', "Overflow", 6},
  };
  Machine m;
  m.snapshot("BEFORE.BIN BREAKON");
  for (const Case& c : cases) {
    std::string d = std::string("P") + c.probe;
    m.make_directory(d);
    m.command("CD \\" + d);
    m.command(std::string("HPROBE ") + c.probe + " > OUT.TXT");
    m.command("CALL RC.BAT " + d);
  }
  m.make_directory("PN");
  m.command("CD \\PN");
  m.command("HPROBE n > OUT.TXT");
  m.command("CALL RC.BAT PN");
  m.snapshot("AFTER.BIN");
  ASSERT_TRUE(m.run()) << m.log();

  for (const Case& c : cases) {
    std::string d = std::string("P") + c.probe;
    SCOPED_TRACE(d);
    std::string out = m.read(d + "\\OUT.TXT");
    Report r = find_report(out, c.message);
    EXPECT_TRUE(r.matched) << out;
    EXPECT_EQ(r.before, "");
    EXPECT_EQ(m.exit_code(d), c.code);
    // The ending closed the channel that was open.
    EXPECT_EQ(m.read(d + "\\PROBE.OUT"), "data\r\n");
  }
  EXPECT_EQ(m.read("PN\\OUT.TXT"), "");
  EXPECT_EQ(m.read("PN\\PROBE.OUT"), "data\r\nignored\r\n");
  EXPECT_EQ(m.exit_code("PN"), 0);
  Screen before = m.screen("BEFORE.BIN"), after = m.screen("AFTER.BIN");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(after.vectors[i], before.vectors[i]) << i;
  EXPECT_TRUE(after.break_checking);
}

TEST(Dosbox, StartUpChecksTheVersionAndEchoesNo87) {
  Machine m;
  for (const char* d : {"DOS20", "DOS10", "DOS210", "DOS210X", "NO87", "NO87B"})
    m.make_directory(d);
  for (const char* d : {"DOS20", "DOS10", "DOS210", "DOS210X", "NO87", "NO87B"})
    m.write(std::string(d) + "\\NEWS.TXT", "news\r\n");
  m.write("DOS210X\\TEMP", "");
  m.command("VER SET 2 0");
  m.huecoat("DOS20", "NEWS.TXT 31", " > OUT.TXT");
  m.command("VER SET 1 0");
  m.huecoat("DOS10", "NEWS.TXT 31", " > OUT.TXT");
  // DOS 2.10 runs, without the DOS 3 calls (exclusive create, commit).
  m.command("VER SET 2 10");
  m.huecoat("DOS210", "NEWS.TXT 31", " > OUT.TXT");
  m.huecoat("DOS210X", "NEWS.TXT 31", " > OUT.TXT");
  m.command("VER SET 5 0");
  m.command("SET NO87=  x");
  m.huecoat("NO87", "NEWS.TXT 31", " > OUT.TXT");
  m.command("SET NO87=   ");
  m.huecoat("NO87B", "NEWS.TXT 31", " > OUT.TXT");
  m.command("SET NO87=");
  ASSERT_TRUE(m.run()) << m.log();

  const std::string news = decorated_file("31", {"news"});
  EXPECT_EQ(m.read("DOS20\\OUT.TXT"), "\r\nRequires DOS 2.10 or later");
  EXPECT_EQ(m.exit_code("DOS20"), 1);
  EXPECT_EQ(m.read("DOS10\\OUT.TXT"), "");
  EXPECT_EQ(m.exit_code("DOS10"), 0);
  for (const char* d : {"DOS20", "DOS10"}) {
    EXPECT_EQ(m.read(std::string(d) + "\\NEWS.TXT"), "news\r\n") << d;
    EXPECT_EQ(m.listing(d), "NEWS.TXT OUT.TXT") << d;
  }
  EXPECT_EQ(m.read("DOS210\\NEWS.TXT"), news);
  EXPECT_EQ(m.read("DOS210\\OUT.TXT"), kCredit + news);
  EXPECT_EQ(m.exit_code("DOS210"), 0);
  Report r = find_report(m.read("DOS210X\\OUT.TXT"), "File already exists");
  EXPECT_TRUE(r.matched);
  EXPECT_EQ(m.exit_code("DOS210X"), 58);
  EXPECT_EQ(m.read("DOS210X\\TEMP"), "");
  EXPECT_EQ(m.read("NO87\\OUT.TXT"), "x\r\n" + kCredit + news);
  EXPECT_EQ(m.read("NO87B\\OUT.TXT"), kCredit + news);
}

TEST(Dosbox, ScreenShowsTheEchoedLinesInTheirColours) {
  Machine m;
  std::vector<std::string> scroll;
  std::string scroll_file;
  for (int i = 1; i <= 30; ++i) {
    scroll.push_back("Line " + std::to_string(i));
    scroll_file += scroll.back() + "\r\n";
  }
  m.make_directory("SCROLL");
  m.write("SCROLL\\NEWS.TXT", scroll_file);
  m.make_directory("SHORT");
  m.write("SHORT\\NEWS.TXT", "one\r\ntwo\r\nthree\r\n");
  m.make_directory("WIDE");
  m.write("WIDE\\NEWS.TXT", std::string(100, 'X') + "\r\nB\r\n");
  std::string bottom_file;
  for (int i = 1; i <= 23; ++i) bottom_file += "Row " + std::to_string(i) + "\r\n";
  bottom_file += std::string(100, 'W') + "\r\n";
  m.make_directory("BOTTOM");
  m.write("BOTTOM\\NEWS.TXT", bottom_file);

  m.snapshot("BEFORE.BIN");
  m.huecoat("SCROLL", "NEWS.TXT 33;44");
  m.snapshot("SCROLL.BIN");
  m.huecoat("SHORT", "NEWS.TXT 31");
  m.snapshot("SHORT.BIN");
  m.huecoat("WIDE", "NEWS.TXT 31");
  m.snapshot("WIDE.BIN");
  m.huecoat("BOTTOM", "NEWS.TXT 31");
  m.snapshot("BOTTOM.BIN");
  m.make_directory("PROBE");
  m.command("CD \\PROBE");
  m.command("HPROBE w");
  m.snapshot("PROBE.BIN");
  ASSERT_TRUE(m.run()) << m.log();

  Screen before = m.screen("BEFORE.BIN");
  ASSERT_EQ(before.rows, 25);
  ASSERT_EQ(before.columns, 80);
  const std::string blank = row_of("");
  const std::string plain = attributes({{80, kPlain}});

  {
    // The text area holds the last lines; a scroll brings in a plain blank
    // row; the bottom row is blank; the cursor and its shape are back.
    SCOPED_TRACE("scroll");
    Screen s = m.screen("SCROLL.BIN");
    ASSERT_EQ(s.rows, 25);
    for (int row = 1; row <= 23; ++row) {
      EXPECT_EQ(s.text(row), row_of(scroll[size_t(row + 6)])) << row;
      EXPECT_EQ(s.attributes(row), attributes({{80, kBoldYellowBlue}})) << row;
    }
    for (int row = 24; row <= 25; ++row) {
      EXPECT_EQ(s.text(row), blank) << row;
      EXPECT_EQ(s.attributes(row), plain) << row;
    }
    EXPECT_EQ(s.cursor_row, 24);
    EXPECT_EQ(s.cursor_column, 1);
    EXPECT_EQ(s.cursor_shape, before.cursor_shape);
  }
  {
    SCOPED_TRACE("short");
    Screen s = m.screen("SHORT.BIN");
    ASSERT_EQ(s.rows, 25);
    const char* lines[] = {"one", "two", "three"};
    for (int row = 1; row <= 3; ++row) {
      size_t n = strlen(lines[row - 1]);
      EXPECT_EQ(s.text(row), row_of(lines[row - 1]));
      EXPECT_EQ(s.attributes(row), attributes({{n, kBoldRed}, {80 - n, kPlain}}));
    }
    for (int row = 4; row <= 25; ++row) EXPECT_EQ(s.text(row), blank) << row;
    EXPECT_EQ(s.cursor_row, 4);
    EXPECT_EQ(s.cursor_column, 1);
  }
  {
    // The next line goes to the row below the start of a wrapped one, over
    // its wrapped part.
    SCOPED_TRACE("wide");
    Screen s = m.screen("WIDE.BIN");
    ASSERT_EQ(s.rows, 25);
    EXPECT_EQ(s.text(1), std::string(80, 'X'));
    EXPECT_EQ(s.attributes(1), attributes({{80, kBoldRed}}));
    EXPECT_EQ(s.text(2), row_of("B" + std::string(19, 'X')));
    EXPECT_EQ(s.attributes(2), attributes({{20, kBoldRed}, {60, kPlain}}));
    EXPECT_EQ(s.text(3), blank);
    EXPECT_EQ(s.cursor_row, 3);
  }
  {
    // Wrapped onto the bottom row, which no scroll moves and the end blanks.
    SCOPED_TRACE("bottom");
    Screen s = m.screen("BOTTOM.BIN");
    ASSERT_EQ(s.rows, 25);
    for (int row = 1; row <= 22; ++row)
      EXPECT_EQ(s.text(row), row_of("Row " + std::to_string(row + 1))) << row;
    EXPECT_EQ(s.text(23), std::string(80, 'W'));
    EXPECT_EQ(s.text(24), blank);
    EXPECT_EQ(s.text(25), blank);
    EXPECT_EQ(s.attributes(25), plain);
    EXPECT_EQ(s.cursor_row, 24);
  }
  {
    // Text of the screen layer itself, in the text attribute.
    SCOPED_TRACE("screen text");
    Screen s = m.screen("PROBE.BIN");
    ASSERT_EQ(s.rows, 25);
    EXPECT_EQ(s.text(3), row_of("    cells"));
    EXPECT_EQ(s.text(4), std::string(80, 'w'));
    EXPECT_EQ(s.text(5), row_of(std::string(20, 'w')));
    for (int row = 3; row <= 5; ++row) EXPECT_EQ(s.attributes(row), plain) << row;
    EXPECT_EQ(s.cursor_row, 6);
    EXPECT_EQ(s.cursor_column, 1);
    EXPECT_EQ(s.cursor_shape, before.cursor_shape);
  }
  for (const char* d : {"SCROLL", "SHORT", "WIDE", "BOTTOM"}) EXPECT_EQ(m.exit_code(d), 0) << d;
}

TEST(Dosbox, KeyPromptWaitsForAKeyOnlyOnTheConsole) {
  Machine m;
  // Standard input from NUL: no prompt (inside DOSBox a wait would never end).
  m.huecoat("NOPROMPT", "NEWS.TXT 31", " < NUL");
  m.snapshot("NOPROMPT.BIN");
  // A key typed ahead (Y) is discarded; the key fed when the prompt reads
  // (X) is taken.
  m.command("KEYFEED X Y");
  m.huecoat("PROMPT", "NEWS.TXT 31");
  m.snapshot("PROMPT.BIN");
  m.command("KEYFEED ?");
  m.command("CALL RC.BAT FED");
  ASSERT_TRUE(m.run()) << m.log();

  const std::string report = "File not found" + expected::kReportMark;
  {
    SCOPED_TRACE("no prompt");
    Screen s = m.screen("NOPROMPT.BIN");
    ASSERT_EQ(s.rows, 25);
    EXPECT_EQ(s.text(1), row_of(""));
    EXPECT_EQ(s.text(2).substr(0, report.size()), report);
    EXPECT_EQ(s.text(3), row_of(""));
    EXPECT_EQ(s.cursor_row, 3);
    EXPECT_EQ(m.exit_code("NOPROMPT"), 53);
  }
  {
    SCOPED_TRACE("prompt");
    Screen s = m.screen("PROMPT.BIN");
    ASSERT_EQ(s.rows, 25);
    EXPECT_EQ(s.text(1), row_of(""));
    EXPECT_EQ(s.text(2).substr(0, report.size()), report);
    EXPECT_EQ(s.text(3), row_of(""));
    EXPECT_EQ(s.text(4), row_of("Hit any key to return to system"));
    EXPECT_EQ(s.text(5), row_of(""));
    EXPECT_EQ(s.cursor_row, 5);
    EXPECT_EQ(s.cursor_column, 1);
    EXPECT_EQ(m.exit_code("PROMPT"), 53);
    EXPECT_EQ(m.exit_code("FED"), 0);
  }
}

}  // namespace
