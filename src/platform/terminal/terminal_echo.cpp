// The console's operations in a terminal's words. Its control sequences
// are ECMA-48's and go on as they came, with two exceptions where a
// terminal would differ from the console: clearing the screen also homes
// the cursor, as the console does, and of the modes only the wrap at the
// right edge has a terminal's counterpart (a terminal does not change its
// video mode; other mode numbers mean other things to it).
#include "platform/terminal/terminal_echo.h"

namespace huecoat {

namespace {

constexpr uint8_t kHome[] = {0x1B, '[', 'H'};
constexpr uint8_t kWrapOn[] = {0x1B, '[', '?', '7', 'h'};
constexpr uint8_t kWrapOff[] = {0x1B, '[', '?', '7', 'l'};
constexpr uint16_t kWrapMode = 7;

// Text gathered and sent in pieces of this size.
constexpr size_t kTextPiece = 256;

}  // namespace

void TerminalEcho::write(const uint8_t* bytes, size_t count, Sink sink, void* context) {
  console_.feed(bytes, count);
  ConsoleOp op;
  while (console_.next(&op)) {
    switch (op.kind) {
      case ConsoleOp::kText: {
        uint8_t piece[kTextPiece];
        size_t used = 0;
        for (size_t i = 0; i < op.count; ++i) {
          if (used > kTextPiece - kMaxGlyphUtf8) {
            sink(context, piece, used);
            used = 0;
          }
          used += terminal_glyph(op.bytes[i], encoding_, piece + used);
        }
        sink(context, piece, used);
        break;
      }
      case ConsoleOp::kSetMode:
      case ConsoleOp::kResetMode:
        if (op.parameter_count == 1 && op.parameters[0] == kWrapMode) {
          wrap_off_ = op.kind == ConsoleOp::kResetMode;
          if (op.kind == ConsoleOp::kSetMode)
            sink(context, kWrapOn, sizeof kWrapOn);
          else
            sink(context, kWrapOff, sizeof kWrapOff);
        }
        break;
      case ConsoleOp::kSelectRendition:
        // The terminal applies the sequence as it came, its numbers beyond
        // the console's too: only zeros all through are surely the default.
        rendition_plain_ = true;
        for (uint8_t i = 0; i < op.parameter_count; ++i)
          if (op.parameters[i] != 0) rendition_plain_ = false;
        sink(context, op.bytes, op.count);
        break;
      case ConsoleOp::kRestoreCursor:
        // A terminal brings back the colours saved with the cursor too:
        // whether they are the default is not known.
        rendition_plain_ = false;
        sink(context, op.bytes, op.count);
        break;
      case ConsoleOp::kEraseDisplay:
        sink(context, op.bytes, op.count);
        if (op.parameter_count == 1 && op.parameters[0] == 2) sink(context, kHome, sizeof kHome);
        break;
      default:
        sink(context, op.bytes, op.count);
        break;
    }
  }
}

}  // namespace huecoat
