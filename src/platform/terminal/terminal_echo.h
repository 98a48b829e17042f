// The echo on a terminal that talks ECMA-48: the bytes that make it show
// what a PC's ANSI console would, and nothing else of what a file holds.
//
// No OS calls, no heap, no library.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/host/ansi_console.h"
#include "platform/host/cp437.h"

namespace huecoat {

class TerminalEcho {
 public:
  explicit TerminalEcho(GlyphEncoding encoding) : encoding_(encoding) {}

  using Sink = void (*)(void* context, const uint8_t* bytes, size_t count);
  // The terminal's bytes for the next `count` bytes of the echo, in order,
  // through `sink`. A sequence cut at the end waits for the next call.
  void write(const uint8_t* bytes, size_t count, Sink sink, void* context);

  // Whether the echo is known to have left the terminal's rendition at its
  // default: its last SGR held only zeros and no restore of the cursor
  // came after it. Not known before its first SGR.
  bool rendition_plain() const { return rendition_plain_; }
  // Whether the bytes so far switched the terminal's wrap at the right
  // edge off (the console's mode 7).
  bool wrap_off() const { return wrap_off_; }
  // A sequence the bytes so far left open is dropped.
  void end_sequence() { console_.reset(); }

 private:
  AnsiConsole console_;
  GlyphEncoding encoding_;
  bool rendition_plain_ = false;
  bool wrap_off_ = false;
};

}  // namespace huecoat
