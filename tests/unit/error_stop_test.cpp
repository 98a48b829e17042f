/*
 * Runs the program whole against a simulated DOS and checks how it ends, normally or by an error.
 * A case prepares a FakeDos (command tail, files, handle kinds, environment, injected faults),
 * passes it to run_program, and then reads back the exit code, the output and the recorded
 * outcome. Covered are the form of the error report, the key prompt, the state put back at the
 * end, the start-up checks, and the cause and line told to the platform. The fake must be set up
 * before the run, as the start-up already depends on it.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core_entry.h"
#include "runtime/run_time_error.h"
#include "support/byte_strings.h"
#include "support/expected_output.h"
#include "support/run_capture.h"

namespace huecoat::testing {
namespace {

// A whole run on the fake, from the start-up on.
int run_program(FakeDos& dos) {
  return run_until_end(dos, [] { start_program(RunOptions{}); });
}

// A report both opens and closes with a line break, so the slice runs from the first CR LF at or
// after `from` through the next one, both included. With no CR LF to find, substr throws.
std::string report_of(const std::string& console, size_t from = 0) {
  size_t start = console.find("\r\n", from);
  // Searching from start + 2 steps over the opening break, which would otherwise be found again as
  // the end.
  size_t end = console.find("\r\n", start + 2);
  return console.substr(start, end + 2 - start);
}

TEST(ErrorReport, ExactFormWithTheCallSiteAsAddress) {
  FakeDos dos;
  dos.set_tail("NONE.TXT 31");
  EXPECT_EQ(run_program(dos), 53);
  std::string r = report_of(dos.console);
  // The parts add up to 58: 47 characters through the fixed text, 9 of address and the closing
  // break. ASSERT stops here because the offsets below fit only this length.
  ASSERT_EQ(r.size(), 2 + 14 + 4 + 7 + 8 + 12 + 9 + 2) << r;
  EXPECT_EQ(r.substr(0, 47), expected::report("File not found"));
  EXPECT_EQ(r.substr(47, 5), "1234:");
  for (char c : r.substr(52, 4)) EXPECT_TRUE(isdigit(c) || (c >= 'A' && c <= 'F')) << r;
  EXPECT_EQ(r.substr(56), "\r\n");
}

TEST(ErrorReport, EachCallSiteHasItsOwnOffsetAndKeepsIt) {
  auto address_of = [](const std::string& tail, const std::string& contents) {
    FakeDos dos;
    dos.set_tail(tail);
    dos.files["C:\\NEWS.TXT"].data = bytes(contents);
    run_program(dos);
    std::string r = report_of(dos.console);
    // Counting from the end makes the message length irrelevant: the last 11 characters are the 9
    // of the address and the closing CR LF.
    return r.substr(r.size() - 11, 9);
  };
  std::string open_site = address_of("NONE.TXT 31", "");
  std::string empty_tail = address_of("", "");
  std::string decoration = address_of("NEWS.TXT 33;44", std::string(81, 'x'));
  // The same failure one line further down must give the same address: it tells the place in the
  // program, not in the text.
  std::string later_line = address_of("NEWS.TXT 33;44", "ok\r\n" + std::string(81, 'x'));
  EXPECT_EQ(open_site, empty_tail);  // both fail in the open of the target
  EXPECT_NE(open_site, decoration);
  EXPECT_EQ(decoration, later_line);
  EXPECT_EQ(open_site, address_of("OTHER.TXT 1", ""));
}

TEST(ErrorReport, NumbersWithoutTextAreUnprintable) {
  // The text comes as pointer and length, so the string is built from both instead of relying on a
  // terminator.
  for (int n : {1, 8, 12, 15, 77, 254, 255})
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(error_message(uint8_t(n)).data),
                          error_message(uint8_t(n)).length),
              "Unprintable error")
        << n;
  ByteString m = error_message(75);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(m.data), m.length), "Path/File access error");
}

TEST(KeyPrompt, OnlyAfterAnErrorWithBothStandardHandlesOnTheConsole) {
  const uint16_t console_in = kDeviceIsCharacter | kDeviceIsConsoleInput;
  const uint16_t console_out = kDeviceIsCharacter | kDeviceIsConsoleOutput;
  const uint16_t file = 2, null_device = kDeviceIsCharacter | kDeviceIsNull;
  // The first case prompts; the others each change one condition: input from a file, input from
  // the null device (a character device, but not the console), output to a file, and a run that
  // succeeds.
  struct Case {
    std::string tail;
    uint16_t in, out;
    bool prompt;
  } cases[] = {
      {"NONE.TXT 31", console_in, console_out, true},   {"NONE.TXT 31", file, console_out, false},
      {"NONE.TXT 31", null_device, console_out, false}, {"NONE.TXT 31", console_in, file, false},
      {"NEWS.TXT 31", console_in, console_out, false},
  };
  for (const Case& c : cases) {
    FakeDos dos;
    dos.set_tail(c.tail);
    dos.files["C:\\NEWS.TXT"].data = bytes("x\r\n");
    dos.standard_input_info = c.in;
    dos.standard_output_info = c.out;
    run_program(dos);
    bool prompted = dos.console.find("Hit any key to return to system") != std::string::npos;
    EXPECT_EQ(prompted, c.prompt) << c.tail << " " << c.in << " " << c.out;
    EXPECT_EQ(dos.keys_read, c.prompt ? 1 : 0);
  }
}

// The report's opening break leaves row 1 empty and its closing break moves to row 3. The prompt
// starts with a break of its own, so row 3 stays empty and the text lands on row 4.
TEST(KeyPrompt, ScreenShowsReportAndPromptOnRowsTwoAndFour) {
  FakeDos dos;
  dos.console_draws = true;
  dos.set_tail("NONE.TXT 31");
  EXPECT_EQ(run_program(dos), 53);
  EXPECT_EQ(dos.row_text(1), "");
  // 45 is the 47 characters before the address less the opening CR LF, which fills no cell.
  EXPECT_EQ(dos.row_text(2).substr(0, 45), "File not found" + expected::kReportMark);
  EXPECT_EQ(dos.row_text(3), "");
  EXPECT_EQ(dos.row_text(4), "Hit any key to return to system");
  EXPECT_EQ(dos.console.substr(dos.console.size() - 35), "\r\nHit any key to return to system\r\n");
}

TEST(Ending, FailureWhileClosingGivesASecondReportAndOnePrompt) {
  FakeDos dos;
  dos.set_tail("NEWS.TXT 33;44");
  dos.files["C:\\NEWS.TXT"].data = bytes("ok\r\n" + std::string(81, 'x'));
  // Opens and reads still work, so the run gets as far as the line of 81 characters and reports
  // that first; the refused write shows up only afterwards.
  dos.fault = [](FileCall call, uint16_t handle) {
    return call == FileCall::kWrite && handle != kStandardOutput ? DosError::kAccessDenied
                                                                 : DosError::kNone;
  };
  EXPECT_EQ(run_program(dos), 75);  // the last error raised
  size_t first = dos.console.find("Illegal function call");
  size_t second = dos.console.find("Path/File access error");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_EQ(dos.keys_read, 1);
  // First and last occurrence coincide, so the second report brings no second prompt.
  EXPECT_EQ(dos.console.find("Hit any key"), dos.console.rfind("Hit any key"));
  EXPECT_EQ(dos.files["C:\\NEWS.TXT"].data, bytes("ok\r\n" + std::string(81, 'x')));
}

TEST(Ending, PutsBackWhatTheStartUpChanged) {
  // One tail ends normally and the other by an error; both ways out must restore the same state.
  for (const char* tail : {"NEWS.TXT 31", "NONE.TXT 31"}) {
    FakeDos dos;
    dos.set_tail(tail);
    dos.files["C:\\NEWS.TXT"].data = bytes("x\r\n");
    // The fault lambda captures nothing and reaches the fake through these statics. The pointer is
    // set anew in each pass because the previous FakeDos is gone by then.
    static FakeDos* fake;
    fake = &dos;
    static bool break_during_run;
    dos.fault = [](FileCall call, uint16_t) {
      if (call == FileCall::kOpen) break_during_run = fake->break_on;
      return DosError::kNone;
    };
    run_program(dos);
    EXPECT_FALSE(break_during_run);
    EXPECT_TRUE(dos.break_on);
    EXPECT_FALSE(dos.handlers_taken);
    EXPECT_EQ(dos.cursor_shape, 0x0607);
  }
}

TEST(StartUp, DosVersionChecks) {
  // The minor version compares as a number, so {2, 9} is older than {2, 10}. Version 1.25 prints
  // nothing and gives 256, a value outside the range of a one-byte exit code.
  struct Case {
    DosVersion version;
    int exit_code;
    std::string console;
  } cases[] = {
      {{1, 25}, 256, ""},
      {{2, 0}, 1, "\r\nRequires DOS 2.10 or later"},
      {{2, 9}, 1, "\r\nRequires DOS 2.10 or later"},
      {{2, 10}, 0, ""},
      {{3, 0}, 0, ""},
  };
  for (const Case& c : cases) {
    FakeDos dos;
    dos.dos_version = c.version;
    dos.set_tail("NEWS.TXT 31");
    dos.files["C:\\NEWS.TXT"].data = bytes("x\r\n");
    dos.standard_output_info = 2;  // redirected, so the credit goes to handle 1
    EXPECT_EQ(run_program(dos), c.exit_code);
    if (c.exit_code != 0) {
      EXPECT_EQ(dos.console, c.console);
      // No credit has been written, so the version check comes before it.
      EXPECT_EQ(dos.standard_output, "");
      EXPECT_EQ(dos.files["C:\\NEWS.TXT"].data, bytes("x\r\n"));
      EXPECT_EQ(dos.keys_read, 0);
    }
  }
}

TEST(StartUp, No87ValueIsWrittenFirst) {
  // Leading blanks of the value are dropped, and a value with nothing left prints no line at all.
  // The name must match in case and right up to the equals sign, so no87 and NO87X do not count.
  struct Case {
    std::vector<std::string> environment;
    std::string first;
  } cases[] = {
      {{"PATH=C:\\", "NO87=  x"}, "x\r\n"},
      {{"NO87=Coprocessor ignored"}, "Coprocessor ignored\r\n"},
      {{"NO87="}, ""},
      {{"NO87=   "}, ""},
      {{"no87=x"}, ""},
      {{"NO87X=x"}, ""},
  };
  for (const Case& c : cases) {
    FakeDos dos;
    dos.environment_strings = c.environment;
    dos.standard_output_info = 2;
    dos.set_tail("NONE.TXT 31");
    run_program(dos);
    // 7 is the length of "Written", the start of the credit. Where `first` is empty, the credit
    // must therefore open the output.
    EXPECT_EQ(dos.standard_output.substr(0, c.first.size() + 7), c.first + "Written")
        << c.environment.back();
  }
}

}  // namespace
}  // namespace huecoat::testing

namespace huecoat::testing {
namespace {

// The end of the process carries what the core knows of a failure: the
// error and its text, why, the target's line that it is about, and whether
// that line holds LF bytes; a normal end carries nothing.
// 910 lines that fill 65520 bytes, then one of 100 bytes over the end of
// a 64 KiB block, with every line ended by `end`.
std::string across_block_end(const std::string& end) {
  // The line end counts towards the 72 bytes, so CR LF and LF give the same layout: 910 * 72 =
  // 65520, leaving 16 bytes of the last line before the edge at 65536 and the rest beyond it.
  std::string text;
  for (int i = 0; i < 910; ++i) text += std::string(72 - end.size(), 'x') + end;
  return text + std::string(100, 'y') + end;
}

// LF alone does not end a line for the program, so 700 of these count as one line of 700 * 61 =
// 42700 bytes.
std::string unix_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(60, 'b') + "\n";
  return text;
}

TEST(Ending, TellsThePlatformWhatFailedAndOnWhichLine) {
  const std::string wide(81, 'x');
  // A CR LF pair does not set `lf`; an LF without CR does, and the line count then stays where it
  // was. The 32760-byte line fails only with its colour sequences added. In both TEMP cases that
  // file exists, yet naming it as the target gives 55 and not 58, so that check comes first.
  struct Case {
    const char* what;
    std::string tail, text;
    int error;
    FailureCause cause;
    uint32_t line;
    bool lf;
    const char* file = "C:\\NEWS.TXT";  // where the text is
  } cases[] = {
      {"normal end", "NEWS.TXT 31", "a\r\nb\r\n", 0, FailureCause::kNone, 0, false},
      {"too wide on line 3", "NEWS.TXT 33;44", "a\r\nb\r\n" + wide + "\r\nc\r\n", 5,
       FailureCause::kLineTooWide, 3, false},
      {"too wide, LF line ends", "NEWS.TXT 33;44", "a\nb\n" + wide + "\n", 5,
       FailureCause::kLineTooWide, 1, true},
      {"LF after the CR of the line only", "NEWS.TXT 33;44", "ok\r\n" + wide + "\r\n", 5,
       FailureCause::kLineTooWide, 2, false},
      {"too long to read whole", "NEWS.TXT 31", "a\r\n" + std::string(40000, 'y') + "\n", 5,
       FailureCause::kLineTooLong, 2, true},
      {"too long with its sequences", "NEWS.TXT 31", std::string(32760, 'y') + "\r\n", 5,
       FailureCause::kLineTooLong, 1, false},
      {"not about a line", "NONE.TXT 31", "", 53, FailureCause::kNone, 0, false},
      {"no file name", "", "", 52, FailureCause::kNoFileName, 0, false},
      {"temp in the way", "NEWS.TXT 31", "", 58, FailureCause::kScratchExists, 0, false,
       "C:\\TEMP"},
      {"the target is temp", "TEMP 31", "", 55, FailureCause::kTargetIsScratch, 0, false,
       "C:\\TEMP"},
      // Lines that cross the end of a block are gathered apart from it.
      {"too wide across a block end", "NEWS.TXT 33;44", across_block_end("\r\n"), 5,
       FailureCause::kLineTooWide, 911, false},
      // With LF alone the whole file is one line, too long to read.
      {"LF line ends across a block end", "NEWS.TXT 33;44", across_block_end("\n"), 5,
       FailureCause::kLineTooLong, 1, true},
      {"too long from a block end on", "NEWS.TXT 31",
       across_block_end("\r\n").substr(0, 65520) + unix_lines(700), 5, FailureCause::kLineTooLong,
       911, true},
  };
  for (const Case& c : cases) {
    FakeDos dos;
    dos.set_tail(c.tail);
    dos.files["C:\\NEWS.TXT"].data = bytes("x\r\n");
    // For NEWS.TXT this replaces the contents set just above; for TEMP it adds a second file
    // beside it.
    dos.files[c.file].data = bytes(c.text);
    EXPECT_EQ(run_program(dos), c.error) << c.what;
    EXPECT_EQ(dos.outcome.error, c.error) << c.what;
    EXPECT_EQ(dos.outcome.cause, c.cause) << c.what;
    EXPECT_EQ(dos.outcome.line, c.line) << c.what;
    EXPECT_EQ(dos.outcome.line_has_lf, c.lf) << c.what;
    ByteString message = error_message(uint8_t(c.error));
    EXPECT_EQ(dos.outcome_message,
              c.error == 0 ? "" : std::string(message.data, message.data + message.length))
        << c.what;
  }
}

}  // namespace
}  // namespace huecoat::testing
