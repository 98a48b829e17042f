// Standard output redirected to a host that takes the echo where the
// scratch file's block holds it: the same bytes as a copy would give, in the
// same order, 0xFF as a blank, and on a failure the echo of whole lines only.
// The fake reads lent bytes only when they go out, so a block that changed
// before its bytes went out shows here.
#include <gtest/gtest.h>

#include <string>

#include "platform/core_entry.h"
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
