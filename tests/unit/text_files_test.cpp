/*
 * Checks that text files are read, written, copied, deleted and renamed as expected, against
 * FakeDos, whose files are plain bytes kept under their full paths. A test fills those files, may
 * set a fault or a full disk, and hands run_until_end a body that makes the calls under test. The
 * result is -1 when the body simply returned, 0 after end_program, and the error's number when an
 * error ended the run. Lines written wait in the channel's block, so the tests compare a file's
 * final bytes only after a close or the run's end.
 */
#include "runtime/text_files.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "command/decoration.h"
#include "runtime/byte_scan.h"
#include "runtime/run_time_error.h"
#include "support/byte_strings.h"
#include "support/read_all.h"
#include "support/run_capture.h"

namespace huecoat::testing {
namespace {

using Lines = std::vector<std::string>;

// CR ends a line and takes one LF after it along; an LF elsewhere is data, and so is a CR right
// after such an LF. In "A\r\n\nB\r\n" the first LF goes with the CR and the second starts the next
// line, "\nB". Zeros drop out, and 0x1A ends the file even in the middle of a line.
TEST(ReadLine, LineEndRules) {
  struct Case {
    // A file with a 0 inside has to be built with its length given, since a plain literal would
    // stop at the first 0.
    std::string file;
    // Text left at the end counts as a line without any line end, but an end mark or the file's
    // end right after a line end adds no empty line: "A\r\x1a" gives just "A".
    Lines lines;
  } cases[] = {
      {"", {}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\r\nB", {"A", "B"}},
      {"A\rB\rC", {"A", "B", "C"}},
      {"A\nB\nC\n", {"A\nB\nC\n"}},
      {"A\n\rB\r\n", {"A\n\rB"}},
      {"A\r\n\nB\r\n", {"A", "\nB"}},
      {"A\r\r\n", {"A", ""}},
      {std::string("A\0B\0\r\n", 6), {"AB"}},
      {std::string("A\r\nB\x1a"
                   "C\r\nD\r\n"),
       {"A", "B"}},
      {std::string("\x1a"
                   "A\r\n"),
       {}},
      {std::string("A\r\x1a"), {"A"}},
      {"\x1b[31mX\xff\x80\r\n", {"\x1b[31mX\xff\x80"}},
      {"\r\n\r\n", {"", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_all(c.file), c.lines) << "file: " << ::testing::PrintToString(c.file);
  }
}

TEST(ReadLine, LongLinesAcrossBlocks) {
  std::string long_line(300, 'x');
  EXPECT_EQ(read_all(long_line + "\r\nY"), (Lines{long_line, "Y"}));
  // A CR LF split over the edge of a 64 KiB block still ends one line.
  std::string a(30000, 'a'), c(65535 - 2 * 30002, 'c');
  // Two lines of 30002 bytes and 5531 bytes of 'c' make 65535, so the third line's CR is the last
  // byte of the first 64 KiB and its LF the first byte of the next. An LF not recognised there
  // would show up as "\nZ".
  EXPECT_EQ(read_all(a + "\r\n" + a + "\r\n" + c + "\r\nZ\r\n"), (Lines{a, a, c, "Z"}));
  // 32767 bytes is the longest line a string holds; the next test goes one byte further.
  std::string at_limit(32767, 'q');
  EXPECT_EQ(read_all(at_limit + "\r\n"), Lines{at_limit});
}

TEST(ReadLine, LineLongerThanAStringRaisesFive) {
  int code = 0;
  // No line end follows, so the error has to come from the length alone and cannot wait for a CR.
  read_all(std::string(32768, 'q'), &code);
  EXPECT_EQ(code, 5);
}

TEST(ReadLine, PastTheEndRaisesSixtyTwo) {
  FakeDos dos;
  dos.files["C:\\IN.TXT"].data = bytes("A\r\n");
  EXPECT_EQ(run_until_end(dos,
                          [] {
                            open_input(literal("IN.TXT"), 1);
                            read_line(1);
                            // The file's one line is gone and at_end was not asked, so the read
                            // itself has to notice the end.
                            read_line(1);
                          }),
            62);
  EXPECT_NE(dos.console.find("Input past end of file"), std::string::npos);
}

TEST(WriteLine, PiecesThenCrLfWithoutWidthAndCutOnFirstWriteOut) {
  FakeDos dos;
  dos.files["C:\\OUT.TXT"].data = bytes("old contents that must go");
  static std::string body;
  // 0x1A is an end mark when a file is read, but here it goes out as data, like the ESC. The 202
  // bytes also show that no line break is put in at a screen's width.
  body = std::string(200, 'b') + "\x1a\x1b";
  run_until_end(dos, [] {
    open_output(literal("OUT.TXT"), 2);
    Text t;
    // The parts go out as head, body, blanks, tail, where blanks is a count of spaces and not a
    // text.
    t.head = literal("<");
    t.body = bs(body);
    t.blanks = 3;
    t.tail = literal(">");
    write_line(2, t);
    // An empty Text is still a line: it adds a bare CR LF, the second one at the end of the
    // expected bytes.
    write_line(2, Text());
    close_channel(2);
  });
  EXPECT_EQ(std::string(dos.files["C:\\OUT.TXT"].data.begin(), dos.files["C:\\OUT.TXT"].data.end()),
            "<" + body + "   >\r\n\r\n");
}

// The whole-line copy stores each piece whole, past its own end: the file
// must still hold exactly the steps' bytes, whatever the lengths before and
// after, and a line it cannot take is left untouched for the steps.
TEST(CopyLineQuick, SameBytesAsTheStepsAndLeavesTheRestToThem) {
  struct Case {
    const char* prefix;
    // The lengths lie on and beside 16, 64 and 96, where a copy in fixed pieces changes its
    // course. Short lines after long ones show whether bytes stored past a line's end are
    // overwritten by what follows.
    std::vector<size_t> lengths;
  } cases[] = {
      {"\x1b[1;31m", {0, 1, 15, 16, 17, 63, 64, 65, 95, 96, 97, 200, 0, 96, 1, 3000, 2}},
      // 81: too wide, which only the steps tell (the run would end there).
      {"\x1b[1;33;44m", {80, 0, 79, 1, 64, 16, 80, 81, 40}},
  };
  // The echo given as a text a line (copy_line_quick), or left in the block
  // for standard output, line after line (copy_lines_quick).
  for (bool from_block : {false, true})
    for (const Case& c : cases) {
      // Static, so that the body below reaches them without capturing. They outlive a case, so
      // each one is set afresh before it is used again.
      static std::string prefix_text;
      static size_t quick_lines;
      static std::string echo;
      static bool lent_echo;
      prefix_text = c.prefix;
      lent_echo = from_block;
      echo.clear();
      // The first prefix has 7 bytes, the second, which also sets a background, has 10. Only lines
      // under the second are filled up with blanks to 80 columns.
      const bool padded = prefix_text.size() > 7;
      std::string file, expected;
      size_t too_wide = 0;
      // Builds the output the slow way, a line at a time: under the second prefix a line of 79
      // gets one blank and a line of 80 none. A padded line over 80 must not come here, as 80 -
      // line.size() is unsigned and would wrap to a huge count.
      auto expect = [&](const std::string& line) {
        expected +=
            prefix_text + line + std::string(padded ? 80 - line.size() : 0, ' ') + "\x1b[0m\r\n";
      };
      for (size_t i = 0; i < c.lengths.size(); ++i) {
        // A letter of its own for each line, so that a line lost, repeated or out of place cannot
        // pass for its neighbour.
        std::string line(c.lengths[i], char('a' + i));
        file += line + "\r\n";
        if (padded && line.size() > 80)
          ++too_wide;
        else
          expect(line);
      }
      // Left to the steps: a line that begins with ESC, one whose CR comes
      // right after a LF (data, not a line end), one whose CR is the last byte.
      file += "\x1b[0m\r\nx\n\ry\r\nlast\r";
      // These lines get prefix and reset like the others, their ESC, LF and inner CR kept as data.
      // "last" ended in a lone CR but is written with CR LF.
      for (const char* line : {"\x1b[0m", "x\n\ry", "last"}) expect(line);

      FakeDos dos;
      dos.files["C:\\IN.TXT"].data = bytes(file);
      dos.standard_output_info = 2;  // a disk file
      dos.lends_standard_output = true;
      int code = run_until_end(dos, [] {
        open_input(literal("IN.TXT"), 1);
        open_output(literal("OUT.TXT"), 2);
        // Points at the bytes of prefix_text, which must therefore stay unchanged until the run is
        // over.
        ByteString prefix{reinterpret_cast<const uint8_t*>(prefix_text.data()),
                          uint16_t(prefix_text.size())};
        ByteString reset = colour_reset();
        QuickDecoration quick = quick_decoration(prefix, reset, true, lent_echo);
        // Where the blocks keep enough slack, the first case counts 16 of its 17 lengths and the
        // second 7 of its 9: the first line goes through read_line, and so does the one of 81.
        quick_lines = 0;
        // Each round takes one line by the steps and then lets the quick copy take as many as it
        // can. A line the quick copy declines is still unread, so the next round's read_line gets
        // it; without that, the loop would lose lines.
        while (!at_end(1)) {
          ByteString line = read_line(1);
          Text decorated;
          // False for the line of 81, which is then not written at all, just as it is absent from
          // the expected text.
          if (decorate_line_quick(line, prefix, reset, &decorated)) {
            write_line(2, decorated);
            // The line's echo as the flow's quick parts note it.
            ASSERT_TRUE(!lent_echo ||
                        (echo_from_block(decorated, decorated.length()) && line_end_from_block()));
          }
          if (lent_echo) {
            // Takes a run of lines in one call and returns how many. Their echo goes straight to
            // standard output, so it is checked there and not in `echo`.
            quick_lines += copy_lines_quick(1, 2, quick);
            continue;
          }
          // One line a call: the line is already in channel 2 when the call returns, and
          // `decorated` holds its text for the echo.
          for (; copy_line_quick(1, 2, quick, &decorated); ++quick_lines) {
            for_each_piece(decorated, [](const uint8_t* bytes, size_t count) {
              echo.append(reinterpret_cast<const char*>(bytes), count);
            });
            // The echo's text carries no line break; the one added here lets the check below split
            // the echo into lines again.
            echo += "\r\n";
          }
        }
        close_channel(1);
        close_channel(2);
      });
      // An error inside the body would show here as its number, before the bytes are compared.
      EXPECT_EQ(code, -1) << c.prefix;
      std::string out(dos.files["C:\\OUT.TXT"].data.begin(), dos.files["C:\\OUT.TXT"].data.end());
      EXPECT_EQ(out, expected) << c.prefix;
      // Every line but the first, those too wide and the three above; none
      // where the blocks keep no bytes past their end.
      EXPECT_EQ(quick_lines, kBlockSlack >= 96 ? c.lengths.size() - 1 - too_wide : 0) << c.prefix;
      if (from_block) {
        // Every line, from the block, in order.
        EXPECT_EQ(dos.standard_output, expected) << c.prefix;
        continue;
      }
      // The text given for the echo is each quick line as written, in order.
      size_t at = 0;
      // Takes the echo a line at a time and looks for each in the expected text from where the
      // last one ended. Lines that went by the steps are skipped over, while a quick line out of
      // order is not found.
      for (size_t from = 0; from < echo.size();) {
        size_t end = echo.find("\r\n", from) + 2;
        at = expected.find(echo.substr(from, end - from), at);
        ASSERT_NE(at, std::string::npos) << c.prefix;
        at += end - from;
        from = end;
      }
    }
}

TEST(OpenOutput, ExistingFileKeepsItsBytesUntilTheFirstWriteOut) {
  FakeDos dos;
  dos.files["C:\\OUT.TXT"].data = bytes("old");
  static std::vector<uint8_t> seen;
  // Gives the body a way to look into the fake's files while channel 2 is still open.
  static FakeDos* fake;
  fake = &dos;
  run_until_end(dos, [] {
    open_output(literal("OUT.TXT"), 2);
    write_line(2, literal("new"));
    seen = fake->files["C:\\OUT.TXT"].data;  // nothing written out yet
    close_channel(2);
  });
  EXPECT_EQ(seen, bytes("old"));
  EXPECT_EQ(dos.files["C:\\OUT.TXT"].data, bytes("new\r\n"));

  // Opening for output and closing without a line leaves the file empty: the old bytes go at the
  // close even when there is nothing to write.
  FakeDos never_written;
  never_written.files["C:\\OUT.TXT"].data = bytes("old");
  run_until_end(never_written, [] {
    open_output(literal("OUT.TXT"), 2);
    close_channel(2);
  });
  EXPECT_TRUE(never_written.files["C:\\OUT.TXT"].data.empty());
}

TEST(Channels, ErrorsOfTheChannelRules) {
  struct Case {
    const char* what;
    // A plain function pointer, so the bodies capture nothing and all they need is the files set
    // up in the loop below.
    void (*body)();
    int code;
  } cases[] = {
      {"empty name", [] { open_input(literal(""), 1); }, 52},
      {"channel 0", [] { open_input(literal("IN.TXT"), 0); }, 52},
      {"channel 256", [] { open_input(literal("IN.TXT"), 256); }, 52},
      {"channel open twice",
       [] {
         open_input(literal("IN.TXT"), 1);
         open_input(literal("IN.TXT"), 1);
       },
       55},
      {"same file on two input channels is fine, then eof",
       [] {
         open_input(literal("IN.TXT"), 1);
         open_input(literal("IN.TXT"), 3);
         read_line(3);
         read_line(3);
       },
       62},
      {"output of an open name",
       [] {
         open_input(literal("IN.TXT"), 1);
         // The name matches the open one although its case differs. Two inputs may share a file,
         // as the case above shows, but an output may not join them.
         open_output(literal("in.txt"), 2);
       },
       55},
      {"at_end of a closed channel", [] { at_end(4); }, 52},
      {"read_line of a closed channel", [] { read_line(4); }, 52},
      {"write_line of a closed channel", [] { write_line(4, literal("x")); }, 52},
      {"at_end on output",
       [] {
         open_output(literal("OUT.TXT"), 2);
         at_end(2);
       },
       54},
      {"write_line on input",
       [] {
         open_input(literal("IN.TXT"), 1);
         write_line(1, literal("x"));
       },
       54},
      {"missing file", [] { open_input(literal("NONE.TXT"), 1); }, 53},
      {"DOS device for input", [] { open_input(literal("CON "), 1); }, 53},
      {"missing directory", [] { open_input(literal("NODIR\\IN.TXT"), 1); }, 76},
      {"wildcard", [] { open_input(literal("*.TXT"), 1); }, 64},
      {"KYBD at_end",
       [] {
         open_input(literal("KYBD: "), 1);
         at_end(1);
       },
       5},
      {"LPT1 for input", [] { open_input(literal("lpt1: "), 1); }, 54},
      {"SCRN for input", [] { open_input(literal("SCRN: "), 1); }, 54},
      {"CONS for input", [] { open_input(literal("CONS: "), 1); }, 54},
      {"KYBD for output", [] { open_output(literal("KYBD:"), 2); }, 54},
      {"PIPE", [] { open_input(literal("PIPE: "), 1); }, 68},
      {"COM1", [] { open_input(literal("COM1: "), 1); }, 68},
      {"close of a closed channel is fine",
       [] {
         close_channel(9);
         // Ends the run with 0, which tells a close that was accepted from a body that merely
         // returned.
         end_program();
       },
       0},
      {"more records than there are",
       [] {
         // Repeated input of one file is allowed, so what runs out within these ten opens is the
         // room for channels, giving 7.
         for (Channel c = 10; c < 20; ++c) open_input(literal("IN.TXT"), c);
       },
       7},
  };
  for (const Case& c : cases) {
    FakeDos dos;
    dos.files["C:\\IN.TXT"].data = bytes("A\r\n");
    // With this entry DOS opens "CON " successfully, so the 53 expected above comes from its being
    // a device and not from a missing file.
    dos.files["C:\\CON"].device = true;
    EXPECT_EQ(run_until_end(dos, c.body), c.code) << c.what;
  }
}

// DOS opens its own device names like files. Lines are never read from one
// (its data may never end), so for input it is not found and its handle goes
// back at once; for output it stays a device channel.
TEST(OpenInput, NameThatDosTakesAsADeviceIsNotFound) {
  FakeDos dos;
  dos.files["C:\\NUL"].device = true;
  EXPECT_EQ(run_until_end(dos, [] { open_input(literal("NUL "), 1); }), 53);
  // The close is the last call recorded and follows the device check directly: nothing was read
  // from the device.
  std::vector<DosCall> tail(dos.calls.end() - 3, dos.calls.end());
  EXPECT_EQ(tail, (std::vector<DosCall>{FileCall::kOpen, FileCall::kDeviceInfo, FileCall::kClose}));

  FakeDos out;
  out.files["C:\\NUL"].device = true;
  EXPECT_EQ(run_until_end(out,
                          [] {
                            open_output(literal("NUL"), 2);
                            // The 0x1A does not reach a device, though the same byte is kept in a
                            // disk file (see the write_line test above).
                            write_line(2, literal("x\x1a"));
                            // Channel 2 is still open here; the line must reach the device without
                            // an explicit close.
                            end_program();
                          }),
            0);
  EXPECT_EQ(out.files["C:\\NUL"].data, bytes("x\r\n"));
}

TEST(OpenErrors, DosErrorsBecomeRunTimeErrors) {
  struct Case {
    FileCall call;
    DosError error;
    // The extended error refines a plain access denied: 32 and 33 (sharing and lock violations)
    // give 70, and 82 on a create gives 67. Version 2.11 has no such call, so there 32 is ignored
    // and an open gives 75, a create 67.
    uint16_t extended;
    DosVersion version;
    bool output;
    int code;
  } cases[] = {
      {FileCall::kOpen, DosError::kAccessDenied, 5, {5, 0}, false, 75},
      {FileCall::kOpen, DosError::kAccessDenied, 32, {5, 0}, false, 70},
      {FileCall::kOpen, DosError::kAccessDenied, 33, {3, 0}, false, 70},
      {FileCall::kOpen, DosError::kAccessDenied, 32, {2, 11}, false, 75},
      {FileCall::kOpen, DosError::kTooManyOpenFiles, 4, {5, 0}, false, 67},
      {FileCall::kOpen, DosError::kFileNotFound, 2, {5, 0}, false, 53},
      {FileCall::kOpen, DosError::kTooManyOpenFiles, 4, {5, 0}, true, 67},
      {FileCall::kOpen, DosError::kAccessDenied, 32, {5, 0}, true, 70},
      {FileCall::kOpen, DosError::kPathNotFound, 3, {5, 0}, true, 76},
      {FileCall::kCreate, DosError::kAccessDenied, 82, {5, 0}, true, 67},
      {FileCall::kCreate, DosError::kAccessDenied, 5, {5, 0}, true, 75},
      {FileCall::kCreate, DosError::kAccessDenied, 5, {2, 11}, true, 67},
      {FileCall::kCreate, DosError::kTooManyOpenFiles, 4, {5, 0}, true, 67},
      {FileCall::kRead, DosError::kAccessDenied, 5, {5, 0}, false, 75},
      {FileCall::kRead, DosError::kLockViolation, 33, {5, 0}, false, 70},
  };
  for (const Case& c : cases) {
    FakeDos dos;
    dos.dos_version = c.version;
    dos.files["C:\\IN.TXT"].data = bytes("A\r\n");
    dos.extended = c.extended;
    FileCall call = c.call;
    DosError error = c.error;
    // Fails each call of the chosen kind, whatever the handle, and lets the others through.
    dos.fault = [call, error](FileCall made, uint16_t) {
      return made == call ? error : DosError::kNone;
    };
    // The + turns both lambdas into plain function pointers; without it the two branches would
    // have unrelated types and the conditional would not compile.
    int code = run_until_end(
        dos, c.output ? +[] { open_output(literal("NEW.TXT"), 2); } : +[] {
          open_input(literal("IN.TXT"), 1);
          // Asking for the end needs the file's first bytes, so the cases with a failing kRead
          // meet their fault by here at the latest.
          at_end(1);
        });
    EXPECT_EQ(code, c.code) << ::testing::PrintToString(DosCall(c.call)) << " " << int(c.error)
                            << " ext " << c.extended;
  }
}

TEST(WriteOut, ShortWriteIsDiskFullAndFreesTheChannel) {
  FakeDos dos;
  // The disk takes half of what each write offers, which is a short count and not a DOS error.
  dos.disk_space = [](const std::string&, size_t count) { return count / 2; };
  static std::string big;
  big = std::string(30000, 'z');
  int code = run_until_end(dos, [] {
    open_output(literal("OUT.TXT"), 2);
    // Each line is 30002 bytes with its CR LF, so two make 60004 and the third fills the block of
    // 65536. That write stores 32768 bytes, and a second try at the end would make the file
    // longer.
    for (int i = 0; i < 3; ++i) write_line(2, bs(big));
  });
  EXPECT_EQ(code, 61);
  EXPECT_EQ(dos.files["C:\\OUT.TXT"].data.size(), 65536u / 2);
  // One report: the channel was given up, so the ending did not try again.
  EXPECT_EQ(dos.console.find("Disk full"), dos.console.rfind("Disk full"));
}

TEST(CloseChannel, FailureFreesTheChannelThenReports) {
  FakeDos dos;
  dos.fault = [](FileCall call, uint16_t) {
    return call == FileCall::kClose ? DosError::kAccessDenied : DosError::kNone;
  };
  int code = run_until_end(dos, [] {
    open_output(literal("OUT.TXT"), 2);
    write_line(2, literal("x"));
    close_channel(2);
  });
  EXPECT_EQ(code, 75);
  // The line was written out before the close failed, so the error costs no data.
  EXPECT_EQ(dos.files["C:\\OUT.TXT"].data, bytes("x\r\n"));
  // The message may not appear twice, as it would if the program's end tried to close the same
  // channel again.
  EXPECT_EQ(dos.console.find("Path/File access error"),
            dos.console.rfind("Path/File access error"));
}

TEST(DeleteAndRename, SearchOpenTestsAndErrors) {
  struct Case {
    const char* what;
    void (*body)();
    int code;
    // The files that remain, in alphabetical order. A delete by pattern is not undone when it
    // fails: A.TXT and B.TXT are gone by the time RO.TXT refuses.
    std::vector<std::string> left;
  } cases[] = {
      {"delete every match up to a failure",
       [] { delete_file(literal("*.TXT")); },
       75,
       {"C:\\KEEP.DAT", "C:\\RO.TXT"}},
      {"delete with trailing blank",
       [] {
         delete_file(literal("A.TXT "));
         end_program();
       },
       0,
       {"C:\\B.TXT", "C:\\KEEP.DAT", "C:\\RO.TXT"}},
      {"delete read-only",
       [] { delete_file(literal("RO.TXT")); },
       75,
       {"C:\\A.TXT", "C:\\B.TXT", "C:\\KEEP.DAT", "C:\\RO.TXT"}},
      {"delete nothing found",
       [] { delete_file(literal("NONE.TXT")); },
       53,
       {"C:\\A.TXT", "C:\\B.TXT", "C:\\KEEP.DAT", "C:\\RO.TXT"}},
      {"delete open file",
       [] {
         open_input(literal("A.TXT"), 1);
         delete_file(literal("A.TXT"));
       },
       55,
       {"C:\\A.TXT", "C:\\B.TXT", "C:\\KEEP.DAT", "C:\\RO.TXT"}},
      {"rename",
       [] {
         rename_file(literal("A.TXT"), literal("C.TXT"));
         end_program();
       },
       0,
       {"C:\\B.TXT", "C:\\C.TXT", "C:\\KEEP.DAT", "C:\\RO.TXT"}},
      {"rename onto existing",
       [] { rename_file(literal("A.TXT"), literal("B.TXT")); },
       58,
       {"C:\\A.TXT", "C:\\B.TXT", "C:\\KEEP.DAT", "C:\\RO.TXT"}},
      {"rename missing",
       [] { rename_file(literal("X.TXT"), literal("Y.TXT")); },
       53,
       {"C:\\A.TXT", "C:\\B.TXT", "C:\\KEEP.DAT", "C:\\RO.TXT"}},
      {"rename across drives",
       [] { rename_file(literal("A.TXT"), literal("D:\\A.TXT")); },
       74,
       {"C:\\A.TXT", "C:\\B.TXT", "C:\\KEEP.DAT", "C:\\RO.TXT"}},
      {"rename into missing dir",
       [] { rename_file(literal("A.TXT"), literal("NO\\A.TXT")); },
       76,
       {"C:\\A.TXT", "C:\\B.TXT", "C:\\KEEP.DAT", "C:\\RO.TXT"}},
      {"rename wildcard",
       [] { rename_file(literal("*.TXT"), literal("Y.TXT")); },
       64,
       {"C:\\A.TXT", "C:\\B.TXT", "C:\\KEEP.DAT", "C:\\RO.TXT"}},
      {"rename open file",
       [] {
         open_input(literal("B.TXT"), 1);
         // B.TXT both exists and is open, and the answer is 55, not the 58 of an existing target:
         // the test for open names comes first.
         rename_file(literal("A.TXT"), literal("B.TXT"));
       },
       55,
       {"C:\\A.TXT", "C:\\B.TXT", "C:\\KEEP.DAT", "C:\\RO.TXT"}},
  };
  for (const Case& c : cases) {
    FakeDos dos;
    for (const char* n : {"C:\\A.TXT", "C:\\B.TXT", "C:\\KEEP.DAT"}) dos.files[n].data = bytes("x");
    dos.files["C:\\RO.TXT"].attribute = kAttrReadOnly;
    // Drive D (4, counting A as 1) gets a root directory, so the rename to it fails for crossing
    // drives (74) and not for a missing path.
    dos.current_directories[4] = "";
    dos.directories.insert("D:\\");
    EXPECT_EQ(run_until_end(dos, c.body), c.code) << c.what;
    std::vector<std::string> left;
    for (const auto& f : dos.files) left.push_back(f.first);
    EXPECT_EQ(left, c.left) << c.what;
  }
}

}  // namespace
}  // namespace huecoat::testing

namespace huecoat::testing {
namespace {

// The replacement, in one step and (as on DOS) by delete and rename: a
// failed run removes the scratch file it made, except once the target is
// deleted and the scratch file holds the only copy of the text; a failed
// one-step replacement never deletes the target.
TEST(Replacement, ScratchFileGoesAfterAFailureUnlessItHoldsTheOnlyCopy) {
  struct Case {
    const char* what;
    bool one_step;
    // Empty means no fault: an empty optional compares unequal to any call in the lambda below.
    std::optional<FileCall> failing;  // the fake's call that fails, if any
    DosError error;
    bool fail_copy;  // the run stops while copying
    int code;
    std::vector<std::string> left;
    // Whether the run must ask for the scratch file to be discarded. After a successful
    // replacement there is none left, and once the target is deleted the scratch file must stay.
    bool discarded;
  } cases[] = {
      {"copy fails", true, {}, DosError::kNone, true, 5, {"C:\\NEWS.TXT"}, true},
      {"copy fails, no one step", false, {}, DosError::kNone, true, 5, {"C:\\NEWS.TXT"}, true},
      {"one step", true, {}, DosError::kNone, false, 0, {"C:\\NEWS.TXT"}, false},
      {"one step refused",
       true,
       FileCall::kReplace,
       DosError::kAccessDenied,
       false,
       75,
       {"C:\\NEWS.TXT"},
       true},
      {"one step fails unnamed",
       true,
       FileCall::kReplace,
       DosError::kInvalidFunction,
       false,
       57,
       {"C:\\NEWS.TXT"},
       true},
      {"one step disk full",
       true,
       FileCall::kReplace,
       DosError::kDiskFull,
       false,
       61,
       {"C:\\NEWS.TXT"},
       true},
      {"delete refused",
       false,
       FileCall::kRemove,
       DosError::kAccessDenied,
       false,
       75,
       {"C:\\NEWS.TXT"},
       true},
      {"rename fails after the delete",
       false,
       FileCall::kRename,
       DosError::kAccessDenied,
       false,
       58,
       {"C:\\TEMP"},
       false},
  };
  for (const Case& c : cases) {
    FakeDos dos;
    dos.atomic_replace = c.one_step;
    dos.files["C:\\NEWS.TXT"].data = bytes("old\r\n");
    std::optional<FileCall> failing = c.failing;
    DosError error = c.error;
    dos.fault = [failing, error](FileCall call, uint16_t) {
      return call == failing ? error : DosError::kNone;
    };
    static bool fail_copy;
    fail_copy = c.fail_copy;
    int code = run_until_end(dos, [] {
      open_input(literal("NEWS.TXT "), 1);
      open_scratch(literal("temp"), 2, 1);
      write_line(2, Text(literal("new")));
      // Stops the run with both channels open and the target untouched, so the scratch file can go
      // without loss.
      if (fail_copy) raise_error(kIllegalFunctionCall);
      close_channel(1);
      // Both channels are closed before the replacement, since deleting or renaming a name that is
      // still open gives 55.
      close_channel(2);
      check_replacement(literal("TEMP"), literal("NEWS.TXT "));
      replace_file(literal("TEMP"), literal("NEWS.TXT "));
      end_program();
    });
    EXPECT_EQ(code, c.code) << c.what;
    std::vector<std::string> left;
    for (const auto& [name, file] : dos.files) left.push_back(name);
    EXPECT_EQ(left, c.left) << c.what;
    bool discarded = false;
    for (DosCall call : dos.calls) discarded |= call == FileCall::kDiscardScratch;
    EXPECT_EQ(discarded, c.discarded) << c.what;
    // The new text is expected after a success, or in TEMP when the rename failed after the
    // delete; in the other cases the target must still hold the old text.
    std::string want = c.code == 0 || c.left[0] == "C:\\TEMP" ? "new\r\n" : "old\r\n";
    // One name is left in each case, so left[0] is the file to look at.
    const std::vector<uint8_t>& data = dos.files.at(c.left[0]).data;
    EXPECT_EQ(std::string(data.begin(), data.end()), want) << c.what;
  }
}

}  // namespace
}  // namespace huecoat::testing
