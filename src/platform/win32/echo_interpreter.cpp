/*
 * Splits console output into runs of text and the controls a driver acts on, and hands both to an
 * EchoTarget in the order they came. feed() is a state machine over the bytes. A CSI sequence
 * gathers its parameters in pending_ until its final byte, when finish_csi() passes it on or drops
 * it. The state and the half-read number are members, so a sequence begun in one call can end in a
 * later one.
 */
#include "platform/win32/echo_interpreter.h"

namespace huecoat {

namespace {
constexpr uint8_t kBel = 7, kBs = 8, kHt = 9, kLf = 10, kCr = 13, kEsc = 27;
constexpr uint16_t kLargestParameter = 9999;

bool is_control(uint8_t b) {
  return b == kBel || b == kBs || b == kHt || b == kLf || b == kCr || b == kEsc;
}
}  // namespace

void EchoInterpreter::feed(const uint8_t* bytes, size_t count, EchoTarget& target) {
  size_t i = 0;
  while (i < count) {
    uint8_t b = bytes[i];
    switch (state_) {
      case State::kText: {
        size_t start = i;
        while (i < count && !is_control(bytes[i])) ++i;
        // The target gets a pointer into the caller's buffer. Text is not held back, so a run cut
        // by the buffer's end arrives in two calls.
        if (i > start) target.text(bytes + start, i - start);
        if (i == count) return;
        b = bytes[i++];
        EchoControl c{};
        if (b == kEsc) {
          state_ = State::kEscape;
          continue;
        }
        if (b == kBel) continue;  // no bell from a bulletin
        c.kind = b == kLf   ? EchoControl::kLineFeed
                 : b == kCr ? EchoControl::kCarriageReturn
                 : b == kBs ? EchoControl::kBackspace
                            : EchoControl::kTab;
        target.control(c);
        continue;
      }
      case State::kEscape:
        ++i;
        if (b == '[') {
          state_ = State::kCsi;
          // Cleared at the start, since a sequence that was broken off leaves its parameters
          // behind.
          pending_ = EchoControl{};
          private_ = false;
          value_ = 0;
          has_value_ = false;
        } else if (b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X') {
          state_ = State::kString;  // OSC, DCS, APC, PM, SOS: up to their end
        } else if (b == kEsc) {
          state_ = State::kEscape;
        } else {
          state_ = State::kText;  // any other escape sequence is dropped
        }
        continue;
      case State::kCsi:
        ++i;
        if (b >= '0' && b <= '9') {
          value_ = value_ * 10 + (b - '0');
          // Capped after each digit, so that a long run of digits cannot overflow value_ and the
          // result fits a 16-bit parameter: 99999 is held as 9999.
          if (value_ > kLargestParameter) value_ = kLargestParameter;
          has_value_ = true;
        } else if (b == ';') {
          // A number left out is stored as 0, which parameter() replaces with its default: "[;5H"
          // gives 0 and 5. Parameters past the sixteenth are dropped.
          if (pending_.count < 16) pending_.parameters[pending_.count++] = uint16_t(value_);
          value_ = 0;
          has_value_ = false;
        } else if (b == '"') {
          private_ = true;  // a quoted string: the driver's key reassignment
          state_ = State::kCsiQuoted;
        } else if (b >= 0x20 && b <= 0x3F) {
          private_ = true;  // intermediates and private markers: not a driver's
        } else if (b >= 0x40 && b <= 0x7E) {
          // The last number has no semicolon to store it: "[2;5H" adds its 5 here, "[5;H" adds a
          // 0, and a bare "[m" keeps a count of 0.
          if (has_value_ || pending_.count > 0) {
            if (pending_.count < 16) pending_.parameters[pending_.count++] = uint16_t(value_);
          }
          state_ = State::kText;
          if (!private_) finish_csi(b, target);
        } else if (b == kEsc) {
          state_ = State::kEscape;
        } else if (b == kCr || b == kLf) {
          state_ = State::kText;  // a line end breaks off a sequence cut short
          // Steps back so that the text state reads the line end again and passes it on.
          --i;
        }
        continue;
      // Letters within the quotes must not be taken for the sequence's final byte.
      case State::kCsiQuoted:
        ++i;
        if (b == '"') state_ = State::kCsi;
        continue;
      case State::kString:
        ++i;
        if (b == kBel) state_ = State::kText;
        if (b == kEsc) state_ = State::kStringEscape;
        continue;
      case State::kStringEscape:
        ++i;
        state_ = b == '\\' ? State::kText : State::kString;
        continue;
    }
  }
}

void EchoInterpreter::finish_csi(uint8_t final, EchoTarget& target) {
  EchoControl& c = pending_;
  switch (final) {
    case 'm':
      c.kind = EchoControl::kRendition;
      break;
    case 'H':
    case 'f':
      c.kind = EchoControl::kCursorPosition;
      break;
    case 'A':
      c.kind = EchoControl::kCursorUp;
      break;
    case 'B':
      c.kind = EchoControl::kCursorDown;
      break;
    case 'C':
      c.kind = EchoControl::kCursorForward;
      break;
    case 'D':
      c.kind = EchoControl::kCursorBack;
      break;
    case 'J':
      c.kind = EchoControl::kEraseDisplay;
      break;
    case 'K':
      c.kind = EchoControl::kEraseLine;
      break;
    case 's':
      c.kind = EchoControl::kSaveCursor;
      break;
    case 'u':
      c.kind = EchoControl::kRestoreCursor;
      break;
    default:
      return;  // modes, reports and key reassignment: nothing is done
  }
  // This is pending_ itself, which the next CSI clears, so its contents hold only for the call.
  target.control(c);
}

}  // namespace huecoat
