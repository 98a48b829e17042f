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

namespace {
// A line that may not be decorated: too wide for a padded row, or else too
// long for a string once decorated.
[[noreturn]] HUECOAT_APART void refuse_line(ByteString line, ByteString prefix) {
  bool too_wide = prefix.length > kLongestUnpaddedPrefix && line.length > kScreenColumns;
  raise_error(kIllegalFunctionCall,
              too_wide ? FailureCause::kLineTooWide : FailureCause::kLineTooLong);
}

// The longest line that decorates without breaking a rule: the same for
// every line of the run, so that one compare tells.
int32_t longest_decorated(ByteString prefix, ByteString reset) {
  int32_t left = int32_t(kMaxStringLength) - prefix.length - reset.length;
  if (prefix.length <= kLongestUnpaddedPrefix) return left;
  return left >= kScreenColumns ? kScreenColumns : -1;
}
}  // namespace

Text decorate_line(ByteString line, ByteString prefix, ByteString reset) {
  if (int32_t(line.length) > longest_decorated(prefix, reset)) refuse_line(line, prefix);
  uint16_t blanks =
      prefix.length > kLongestUnpaddedPrefix ? uint16_t(kScreenColumns - line.length) : 0;
  return Text(prefix, line, blanks, reset);
}

bool own_colour_text(ByteString line, ByteString* text) {
  // ESC "[1;", the parameters (digits, ';', ':'), "m" ... ESC "[0m".
  if (line.length < 9 || line.data[0] != kEscape || line.data[1] != '[' || line.data[2] != '1' ||
      line.data[3] != ';')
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
