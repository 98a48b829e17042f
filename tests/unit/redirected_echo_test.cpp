// Standard output redirected to a host that takes the echo where the
// scratch file's block holds it: the same bytes as a copy would give, in the
// same order, 0xFF as a blank, and on a failure the echo of whole lines only.
// The fake reads lent bytes only when they go out, so a block that changed
// before its bytes went out shows here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core_entry.h"
#include "runtime/byte_scan.h"
#include "runtime/config.h"
#include "runtime/run_time_error.h"
#include "support/byte_strings.h"
#include "support/run_capture.h"

namespace huecoat::testing {
namespace {

const std::string kCreditOut =
    "Written by Quenmar for the Pellory BBS\r\n\r\n                  555-555-0142\r\n";

// Lines of every length up to 99, some holding 0xFF, one over 32767 bytes
// of file so that lines cross block edges; and their echo, decorated.
struct Bulletin {
  std::string file, echo, decorated;
  size_t lines = 0;
};

Bulletin bulletin(size_t size, const std::string& prefix) {
  Bulletin b;
  for (size_t i = 0; b.file.size() < size; ++i, ++b.lines) {
    std::string line(i % 100, char('a' + i % 26));
    if (i % 7 == 3 && !line.empty()) line[line.size() / 2] = '\xff';
    b.file += line + "\r\n";
    std::string shown = line;
    for (char& c : shown)
      if (c == '\xff') c = ' ';
    b.decorated += prefix + line + "\x1b[0m\r\n";
    b.echo += prefix + shown + "\x1b[0m\r\n";
  }
  return b;
}

FakeDos redirected_dos(const std::string& file) {
  FakeDos dos;
  dos.set_tail("NEWS.TXT 31");
  dos.files["C:\\NEWS.TXT"].data = bytes(file);
  dos.standard_output_info = 2;  // a disk file
  dos.lends_standard_output = true;
  return dos;
}

TEST(RedirectedEcho, TakenFromTheBlockGivesTheBytesOfACopy) {
  Bulletin b = bulletin(3 * kBlockSize + 1000, "\x1b[1;31m");
  FakeDos dos = redirected_dos(b.file);
  EXPECT_EQ(run_until_end(dos, [] { start_program(RunOptions{}); }), 0);
  EXPECT_EQ(dos.files["C:\\NEWS.TXT"].data, bytes(b.decorated));
  EXPECT_EQ(dos.standard_output, kCreditOut + b.echo);
}

// A block's 0s and end mark are sought a piece at a time, just ahead of its
// lines: lines of one length over every kind of piece end, 0s right at,
// before and after one, and the end mark there, give what one search of
// the whole block gives, redirected (the lines copied from the block) and
// on the console (each line given to the echo).
TEST(RedirectedEcho, LinesOverThePiecesWhereTheZerosAreSought) {
  struct Case {
    const char* what;
    size_t length;
    std::vector<long> zeros;  // from a piece's end, in the pieces of the first two blocks
    bool mark;                // the end mark at the last of them
  } cases[] = {
      {"40-byte lines", 40, {}, false},
      {"79-byte lines", 79, {}, false},
      {"200-byte lines", 200, {}, false},
      {"0s at, before and after the ends", 79, {-1, 0, 1}, false},
      {"0s far apart", 40, {-200, 300}, false},
      {"the end mark at an end", 79, {0}, true},
      {"the end mark after one", 200, {-1, 1}, true},
  };
  for (const Case& c : cases) {
    std::string file;
    for (size_t i = 0; file.size() < 2 * kBlockSize + 2000; ++i)
      file += std::string(c.length, char('a' + i % 26)) + "\r\n";
    std::vector<size_t> places;
    for (size_t end = kCachedPiece; end < 2 * kBlockSize; end += kCachedPiece)
      for (long offset : c.zeros) places.push_back(size_t(long(end) + offset));
    for (size_t at : places) file[at] = '\0';
    if (c.mark) file[places.back()] = '\x1a';
    // What the lines are: 0s left out, nothing from the end mark on.
    std::string text = c.mark ? file.substr(0, places.back()) : file, decorated, echoed, line;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\0') continue;
      if (text[i] != '\r') {
        line += text[i];
        continue;
      }
      decorated += "\x1b[1;31m" + line + "\x1b[0m\r\n";
      echoed += "\x1b[1;31m" + line + "\x1b[0m";
      line.clear();
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    if (!line.empty()) {
      decorated += "\x1b[1;31m" + line + "\x1b[0m\r\n";
      echoed += "\x1b[1;31m" + line + "\x1b[0m";
    }
    for (bool lent : {true, false}) {
      FakeDos dos = redirected_dos(file);
      dos.lends_standard_output = lent;
      EXPECT_EQ(run_until_end(dos, [] { start_program(RunOptions{}); }), 0) << c.what;
      EXPECT_EQ(dos.files["C:\\NEWS.TXT"].data, bytes(decorated)) << c.what << ", lent " << lent;
      // Not lent, each line goes to direct console output, its line break
      // to standard output.
      EXPECT_EQ(lent ? dos.standard_output : dos.console, lent ? kCreditOut + decorated : echoed)
          << c.what << ", lent " << lent;
    }
  }
}

TEST(RedirectedEcho, AFullDiskLeavesTheEchoOfWholeLinesBeforeIt) {
  Bulletin b = bulletin(3 * kBlockSize, "\x1b[1;31m");
  FakeDos dos = redirected_dos(b.file);
  // The scratch file takes one block and then no more: the line over the
  // edge of the second block meets the full disk.
  size_t taken = 0;
  dos.disk_space = [&](const std::string& name, size_t count) {
    if (name.find("TEMP") == std::string::npos) return count;
    size_t n = taken == 0 ? count : 0;
    taken += n;
    return n;
  };
  EXPECT_EQ(run_until_end(dos, [] { start_program(RunOptions{}); }), kDiskFull);
  // The line that met the full disk was never echoed: everything before
  // it was, whole.
  ASSERT_GT(b.decorated.size(), 2 * kBlockSize);
  size_t failed_at = b.decorated.rfind("\r\n", 2 * kBlockSize - 2) + 2;
  size_t whole_lines = 0;
  for (size_t at = 0; at < failed_at; at = b.decorated.find("\r\n", at) + 2) ++whole_lines;
  size_t echoed = 0;
  for (size_t i = 0; i < whole_lines; ++i) echoed = b.echo.find("\r\n", echoed) + 2;
  EXPECT_EQ(dos.standard_output, kCreditOut + b.echo.substr(0, echoed));
  EXPECT_NE(dos.console.find("Disk full"), std::string::npos);
}

}  // namespace
}  // namespace huecoat::testing
