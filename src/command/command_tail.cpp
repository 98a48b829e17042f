/*
 * Copies the command tail into one static buffer, in capitals, and cuts it in two without copying
 * again, so a second read overwrites earlier results.
 */
#include "command/command_tail.h"

#include "platform/command_words.h"
#include "platform/process_services.h"
#include "runtime/config.h"
#include "runtime/run_time_error.h"

namespace huecoat {

namespace {
uint8_t tail_storage[kTailCapacity];
}  // namespace

ByteString get_command_tail() {
  size_t available = 0;
  const uint8_t* area = dos_process().command_tail(&available);
  size_t p = leading_blanks(area, available);
  uint16_t length = 0;
  // The end is tested before the room, so a tail of exactly kTailCapacity bytes still passes.
  for (; p < available && area[p] != 0x0D && area[p] != 0x00; ++p) {
    // A host's tail can be longer than any DOS tail; it is never cut.
    if (length == kTailCapacity) raise_error(kIllegalFunctionCall);
    tail_storage[length++] = dos_capital(area[p]);
  }
  return ByteString{tail_storage, length};
}

SplitTail split_tail(ByteString tail) {
  uint16_t blank = uint16_t(file_word_end(tail.data, tail.length));
  // "A.TXT 31" gives blank 5 and p 6: name "A.TXT ", attribute text "31". With no blank p is 0:
  // the name is empty and the whole tail is attribute text.
  uint16_t p = blank < tail.length ? uint16_t(blank + 1) : 0;
  SplitTail split;
  split.target_name = ByteString{tail.data, p};
  split.attribute_text = ByteString{tail.data + p, uint16_t(tail.length - p)};
  return split;
}

}  // namespace huecoat
