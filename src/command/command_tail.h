// The command tail and its split into the target name and the attribute
// text.
#pragma once
#include "runtime/byte_string.h"

namespace huecoat {

ByteString get_command_tail();

struct SplitTail {
  ByteString target_name;     // up to and including the first blank
  ByteString attribute_text;  // the rest
};
SplitTail split_tail(ByteString tail);

}  // namespace huecoat
