#include "command/decoration.h"

#include "runtime/config.h"
#include "runtime/run_time_error.h"

namespace huecoat {

namespace {
constexpr uint8_t kEscape = 27;
constexpr uint16_t kScreenColumns = 80;
constexpr uint16_t kLongestUnpaddedPrefix = 7;

uint8_t prefix_storage[kTailCapacity + 5];
const uint8_t kReset[4] = {kEscape, '[', '0', 'm'};

// Strings joined past the length limit raise 5.
uint16_t joined_length(uint32_t a, uint32_t b) {
  if (a + b > kMaxStringLength) raise_error(kIllegalFunctionCall, FailureCause::kLineTooLong);
  return uint16_t(a + b);
}
}  // namespace

ByteString colour_prefix(ByteString attribute_text) {
  uint16_t length = joined_length(4 + attribute_text.length, 1);
  prefix_storage[0] = kEscape;
  prefix_storage[1] = '[';
  prefix_storage[2] = '1';
  prefix_storage[3] = ';';
  copy_bytes(prefix_storage + 4, attribute_text.data, attribute_text.length);
  prefix_storage[length - 1] = 'm';
  return ByteString{prefix_storage, length};
}

ByteString colour_reset() {
  return ByteString{kReset, sizeof kReset};
}

Text decorate_line(ByteString line, ByteString prefix, ByteString reset) {
  Text decorated;
  decorated.head = prefix;
  decorated.body = line;
  decorated.tail = reset;
  if (prefix.length > kLongestUnpaddedPrefix) {
    if (line.length > kScreenColumns) raise_error(kIllegalFunctionCall, FailureCause::kLineTooWide);
    decorated.blanks = uint16_t(kScreenColumns - line.length);
  }
  uint16_t joined = joined_length(prefix.length, uint32_t(line.length) + decorated.blanks);
  joined_length(joined, reset.length);
  return decorated;
}

namespace {
// The longest line that decorates without breaking a rule, the same for
// every line of the run; -1 when none does.
int32_t longest_line(ByteString prefix, ByteString reset) {
  bool padded = prefix.length > kLongestUnpaddedPrefix;
  int32_t left = int32_t(kMaxStringLength) - prefix.length - reset.length;
  return !padded ? left : left >= kScreenColumns ? kScreenColumns : -1;
}
}  // namespace

bool decorate_line_quick(ByteString line, ByteString prefix, ByteString reset, Text* decorated) {
  // One compare tells.
  if (int32_t(line.length) > longest_line(prefix, reset)) return false;
  bool padded = prefix.length > kLongestUnpaddedPrefix;
  *decorated = Text(prefix, line, padded ? uint16_t(kScreenColumns - line.length) : 0, reset);
  return true;
}

QuickDecoration quick_decoration(ByteString prefix, ByteString reset, bool escape_apart,
                                 bool echo_from_block) {
  QuickDecoration quick;
  // Only a host's flow copies whole lines.
  if constexpr (!kStepsInLine) return quick;
  int32_t longest = longest_line(prefix, reset);
  if (longest < 0 || prefix.length > sizeof quick.head ||
      size_t(reset.length) + 2 > sizeof quick.tail)
    return quick;
  quick.prefix = prefix;
  quick.reset = reset;
  copy_bytes(quick.head, prefix.data, prefix.length);
  copy_bytes(quick.tail, reset.data, reset.length);
  quick.tail[reset.length] = '\r';
  quick.tail[reset.length + 1] = '\n';
  quick.head_length = uint8_t(prefix.length);
  quick.tail_length = uint8_t(reset.length + 2);
  quick.width = prefix.length > kLongestUnpaddedPrefix ? uint8_t(kScreenColumns) : 0;
  quick.first_apart = escape_apart ? kEscape : 0x100;
  quick.echo_from_block = echo_from_block;
  quick.longest = uint16_t(longest);
  return quick;
}

bool own_colour_text(ByteString line, ByteString* text) {
  // ESC "[1;", the parameters (digits, ';', ':'), "m" ... ESC "[0m". The
  // first byte first: plain text seldom begins with ESC, while its lengths
  // vary from line to line.
  if (line.length == 0 || line.data[0] != kEscape || line.length < 9 || line.data[1] != '[' ||
      line.data[2] != '1' || line.data[3] != ';')
    return false;
  uint16_t end = uint16_t(line.length - 4);
  if (line.data[end] != kEscape || line.data[end + 1] != '[' || line.data[end + 2] != '0' ||
      line.data[end + 3] != 'm')
    return false;
  uint16_t p = 4;
  while (p < end && ((line.data[p] >= '0' && line.data[p] <= '9') || line.data[p] == ';' ||
                     line.data[p] == ':'))
    ++p;
  if (p == 4 || p == end || line.data[p] != 'm') return false;
  ++p;
  uint16_t length = uint16_t(end - p);
  // A text padded to 80 columns gives its blanks back: the new colour pads
  // anew when its attribute text does.
  if (length == kScreenColumns)
    while (length > 0 && line.data[p + length - 1] == ' ') --length;
  *text = ByteString{line.data + p, length};
  return true;
}

}  // namespace huecoat
