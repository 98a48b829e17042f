// The command tail, its split, the colour sequences and the decoration of
// one line, with the echo of the decorated line.
//
// Input: two bytes giving the length of the tail area, the tail area (as a
// platform hands it over; a CR is put after it), then the line.
#include <cstdint>
#include <string>

#include "command/command_tail.h"
#include "command/decoration.h"
#include "console/echo.h"
#include "console/screen.h"
#include "fuzz_support.h"
#include "runtime/config.h"
#include "runtime/run_time_error.h"

using namespace huecoat;
using namespace huecoat::fuzzing;

namespace {

// What the run got, kept outside the run (which may end by a long jump).
std::string tail, target, attribute, prefix, reset, line, decorated;
uint16_t blanks;
bool split_shares_tail;

// The tail by the rules: blanks at the start skipped, up to a CR or a 0,
// letters a to z in capitals.
std::string expected_tail(const std::string& area) {
  size_t p = 0;
  while (p < area.size() && area[p] == ' ') ++p;
  std::string t;
  for (; p < area.size() && area[p] != '\r' && area[p] != '\0'; ++p)
    t += (area[p] >= 'a' && area[p] <= 'z') ? char(area[p] - 0x20) : area[p];
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t area_length = (size_t(data[0]) | size_t(data[1]) << 8) % (size - 1);
  std::string area(reinterpret_cast<const char*>(data + 2), area_length);
  line.assign(reinterpret_cast<const char*>(data + 2 + area_length), size - 2 - area_length);
  if (line.size() > kMaxStringLength) line.resize(kMaxStringLength);

  testing::FakeDos dos;
  dos.set_tail(area);
  tail.clear();
  target.clear();
  attribute.clear();
  prefix.clear();
  decorated.clear();
  int stage = 0;
  int code = testing::run_until_end(dos, [&] {
    ByteString t = get_command_tail();
    tail = text(t);
    stage = 1;
    SplitTail split = split_tail(t);
    target = text(split.target_name);
    attribute = text(split.attribute_text);
    split_shares_tail = split.target_name.data == t.data &&
                        split.attribute_text.data == t.data + split.target_name.length;
    ByteString p = colour_prefix(split.attribute_text);
    ByteString r = colour_reset();
    prefix = text(p);
    reset = text(r);
    stage = 2;
    Text d = decorate_line(bytes_of(line), p, r);
    PROPERTY(text(d.head) == prefix && text(d.body) == line && text(d.tail) == reset);
    blanks = d.blanks;
    decorated = text(d.head) + text(d.body) + std::string(d.blanks, ' ') + text(d.tail);
    stage = 3;
    echo_raw(d);
  });

  std::string want_tail = expected_tail(area);
  if (want_tail.size() > kTailCapacity) {
    // A tail longer than can be kept is refused, never cut.
    PROPERTY(code == kIllegalFunctionCall && stage == 0);
    return 0;
  }
  PROPERTY(stage >= 1 && tail == want_tail);

  // The split gives the tail back: the name up to its first blank, the rest.
  PROPERTY(split_shares_tail && target + attribute == tail);
  size_t blank = tail.find(' ');
  if (blank == std::string::npos) {
    PROPERTY(target.empty());
  } else {
    PROPERTY(target.size() == blank + 1 && target.back() == ' ');
  }
  PROPERTY(prefix == "\x1b[1;" + attribute + "m" && reset == "\x1b[0m");

  bool pads = attribute.size() >= 3;
  size_t padded = pads && line.size() < 80 ? 80 : line.size();
  bool too_wide = pads && line.size() > 80;
  bool too_long = prefix.size() + padded + reset.size() > kMaxStringLength;
  if (too_wide || too_long) {
    PROPERTY(code == kIllegalFunctionCall && stage == 2);
    PROPERTY(dos.console.find("Illegal function call") != std::string::npos);
    return 0;
  }
  PROPERTY(code == -1 && stage == 3);
  // Prefix, line, blanks to 80 columns when padding applies, reset.
  PROPERTY(blanks == padded - line.size());
  PROPERTY(decorated == prefix + line + std::string(blanks, ' ') + reset);
  PROPERTY(decorated.size() <= kMaxStringLength);
  // The echo is the decorated line, with byte 255 shown as a blank.
  std::string shown = decorated;
  for (char& c : shown)
    if (uint8_t(c) == 0xFF) c = ' ';
  PROPERTY(dos.console == shown);
  return 0;
}
