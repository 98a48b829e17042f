// The line reader over a memory-backed DOS, and the writer: a file copied
// line by line as the command flow does, read in pieces of any size.
//
// Input: one byte of settings (the size of each DOS read, whether the end
// test is asked twice, whether the first line starts near the string
// limit), then the file's bytes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"

using namespace huecoat;
using namespace huecoat::fuzzing;

namespace {

// A DOS whose reads give at most `piece` bytes, as reads from a device or
// a slow disk may.
class PieceDos : public testing::FakeDos {
 public:
  size_t piece = 0;
  DosError read(uint16_t handle, void* buffer, size_t count, size_t* done) override {
    DosError e = FakeDos::read(handle, buffer, piece != 0 && count > piece ? piece : count, done);
    calls.pop_back();  // the call log would only grow
    return e;
  }
};

// The line rules: CR ends a line unless the last byte of the line so far
// is a LF; a LF after the ending CR goes with it; 0 is dropped; byte 26 or
// the end of the file ends the data. Empty when a line would pass the
// string limit, with `too_long` set and the lines before it.
// (Not instrumented: its branches are not the code under test.)
__attribute__((no_sanitize("coverage"))) std::vector<std::string> expected_lines(
    const std::string& file, bool* too_long) {
  std::string data = file.substr(0, file.find('\x1a'));
  std::vector<std::string> lines;
  *too_long = false;
  size_t i = 0;
  while (i < data.size()) {
    std::string line;
    while (i < data.size()) {
      char b = data[i++];
      if (b == '\0') continue;
      if (b == '\r' && (line.empty() || line.back() != '\n')) {
        if (i < data.size() && data[i] == '\n') ++i;
        break;
      }
      line += b;
    }
    if (line.size() > kMaxStringLength) {
      *too_long = true;
      return lines;
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> got;
bool ask_twice;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t settings = data[0];
  std::string file(reinterpret_cast<const char*>(data + 1), size - 1);
  bool long_line = (settings & 0xE0) == 0xE0;
  size_t piece = settings & 0x0F;
  // A line near the string limit: the input's first line comes after a
  // run of bytes that almost fills a string.
  if (long_line) {
    file = std::string(kMaxStringLength - 7, 'x') + file;
    piece *= 128;
  }
  ask_twice = (settings & 0x10) != 0;

  PieceDos dos;
  dos.piece = piece;
  dos.files["C:\\NEWS.TXT"].data.assign(file.begin(), file.end());
  got.clear();
  int code = testing::run_until_end(dos, [] {
    open_input(literal("NEWS.TXT "), 1);
    open_output(literal("OUT.TXT"), 2);
    while (!at_end(1)) {
      if (ask_twice) PROPERTY(!at_end(1));
      ByteString line = read_line(1);
      got.emplace_back(reinterpret_cast<const char*>(line.data), line.length);
      write_line(2, line);
    }
    PROPERTY(at_end(1));
    close_channel(1);
    close_channel(2);
  });

  bool too_long = false;
  std::vector<std::string> want = expected_lines(file, &too_long);
  PROPERTY(got == want);
  if (too_long) {
    PROPERTY(code == kIllegalFunctionCall);
  } else {
    PROPERTY(code == -1);
  }
  // What was written is every line read, each with CR LF, and nothing else.
  std::string copied;
  for (const std::string& l : want) copied += l + "\r\n";
  const std::vector<uint8_t>& out = dos.files["C:\\OUT.TXT"].data;
  PROPERTY(std::string(out.begin(), out.end()) == copied);
  return 0;
}
