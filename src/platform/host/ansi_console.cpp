// The console driver's reading of a byte stream, one byte at a time through
// a small state machine. Its escape grammar is ECMA-48's, so that a
// sequence the console does not know is taken off the stream whole, just as
// far as a terminal would read it; of the control sequences only the
// console's own, in their plain forms, come out.
#include "platform/host/ansi_console.h"

namespace huecoat {

namespace {

constexpr uint8_t kBell = 0x07, kBackspace = 0x08, kTab = 0x09, kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D, kCancel = 0x18, kSubstitute = 0x1A, kEscape = 0x1B;

bool is_control(uint8_t b) {
  return b == kCarriageReturn || b == kLineFeed || b == kBackspace || b == kTab || b == kBell;
}

bool is_text(uint8_t b) {
  return b != kEscape && !is_control(b);
}

// ESC followed by these opens a string that runs to its terminator:
// OSC, DCS, APC, PM, SOS.
bool opens_string(uint8_t b) {
  return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X';
}

bool is_video_mode(uint16_t n) {
  return n <= 7 || (n >= 13 && n <= 19);
}

}  // namespace

bool AnsiConsole::next(ConsoleOp* op) {
  while (left_ > 0) {
    uint8_t b = *input_;
    switch (state_) {
      case State::kGround: {
        if (b == kEscape) {
          state_ = State::kEscape;
          break;
        }
        if (is_control(b)) {
          op->kind = ConsoleOp::kControl;
          op->marker = 0;
          op->bytes = input_;
          op->count = 1;
          op->parameter_count = 0;
          ++input_;
          --left_;
          return true;
        }
        size_t n = 1;
        while (n < left_ && is_text(input_[n])) ++n;
        op->kind = ConsoleOp::kText;
        op->marker = 0;
        op->bytes = input_;
        op->count = n;
        op->parameter_count = 0;
        input_ += n;
        left_ -= n;
        return true;
      }

      case State::kEscape:
        if (b == '[') {
          state_ = State::kControlSequence;
          sequence_[0] = kEscape;
          sequence_[1] = '[';
          length_ = 2;
          foreign_ = false;
          building_ = ConsoleOp{};
        } else if (opens_string(b)) {
          state_ = State::kString;
        } else if (b >= 0x20 && b <= 0x2F) {
          state_ = State::kEscapeSequence;
        } else if (b >= 0x30 && b <= 0x7E) {
          state_ = State::kGround;  // a two-byte escape: RIS, DECSC, IND, ...
        } else if (b != kEscape) {
          state_ = State::kGround;  // a broken escape: the byte is read afresh
          continue;
        }
        break;

      case State::kEscapeSequence:  // ESC, intermediates (a character set, ...)
        if (b >= 0x30 && b <= 0x7E) {
          state_ = State::kGround;
        } else if (b == kEscape) {
          state_ = State::kEscape;
        } else if (b < 0x20 || b > 0x2F) {
          state_ = State::kGround;
          continue;
        }
        break;

      case State::kControlSequence:
        if (b == kEscape) {
          state_ = State::kEscape;
          break;
        }
        if (b < 0x20 || b > 0x7E || length_ == kMaxSequence) {
          state_ = State::kGround;  // not a sequence after all: read afresh
          continue;
        }
        sequence_[length_++] = b;
        if (b >= 0x40) {
          state_ = State::kGround;
          ++input_;
          --left_;
          if (end_sequence(b, op)) return true;
          continue;
        }
        if (b >= '0' && b <= '9') {
          add_parameter_digit(uint8_t(b - '0'));
        } else if (b == ';') {
          if (building_.parameter_count == 0) building_.parameter_count = 1;
          if (building_.parameter_count == ConsoleOp::kMaxParameters)
            foreign_ = true;
          else
            building_.parameters[building_.parameter_count++] = 0;
        } else if ((b == '=' || b == '?') && length_ == 3) {
          building_.marker = b;
        } else if (b == '"' || b == '\'') {
          quote_ = b;  // a string: only key reassignment has one
          foreign_ = true;
          state_ = State::kQuoted;
        } else {
          foreign_ = true;  // intermediates, other markers, ':'
        }
        break;

      case State::kQuoted:
        if (length_ == kMaxSequence) {
          state_ = State::kGround;
          continue;
        }
        sequence_[length_++] = b;
        if (b == quote_) state_ = State::kControlSequence;
        break;

      case State::kString:
        if (b == kEscape)
          state_ = State::kStringEscape;
        else if (b == kBell || b == kCancel || b == kSubstitute)
          state_ = State::kGround;
        break;

      case State::kStringEscape:
        if (b != '\\') {
          state_ = State::kEscape;  // the string is cut; the ESC starts anew
          continue;
        }
        state_ = State::kGround;  // ST
        break;
    }
    ++input_;
    --left_;
  }
  return false;
}

void AnsiConsole::add_parameter_digit(uint8_t digit) {
  if (building_.parameter_count == 0) building_.parameter_count = 1;
  uint16_t& p = building_.parameters[building_.parameter_count - 1];
  uint32_t value = uint32_t(p) * 10 + digit;
  p = value > 65535 ? uint16_t(65535) : uint16_t(value);
}

// A whole control sequence has come: whether it is one of the console's.
bool AnsiConsole::end_sequence(uint8_t final, ConsoleOp* op) {
  if (foreign_) return false;
  ConsoleOp& s = building_;
  uint8_t count = s.parameter_count;
  uint16_t first = count > 0 ? s.parameters[0] : 0;
  bool plain = s.marker == 0;
  switch (final) {
    case 'm':
      if (!plain) return false;
      s.kind = ConsoleOp::kSelectRendition;
      break;
    case 'H':
    case 'f':
      if (!plain || count > 2) return false;
      s.kind = ConsoleOp::kCursorPosition;
      break;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      if (!plain || count > 1) return false;
      s.kind = final == 'A'   ? ConsoleOp::kCursorUp
               : final == 'B' ? ConsoleOp::kCursorDown
               : final == 'C' ? ConsoleOp::kCursorForward
                              : ConsoleOp::kCursorBack;
      break;
    case 'J':
    case 'K':
      if (!plain || count > 1 || first > 2) return false;
      s.kind = final == 'J' ? ConsoleOp::kEraseDisplay : ConsoleOp::kEraseLine;
      break;
    case 's':
    case 'u':
      if (!plain || count != 0) return false;
      s.kind = final == 's' ? ConsoleOp::kSaveCursor : ConsoleOp::kRestoreCursor;
      break;
    case 'h':
    case 'l':
      if (plain || count > 1 || !is_video_mode(first)) return false;
      s.kind = final == 'h' ? ConsoleOp::kSetMode : ConsoleOp::kResetMode;
      break;
    default:
      return false;  // key reassignment "p", status reports, and all else
  }
  s.bytes = sequence_;
  s.count = length_;
  *op = s;
  return true;
}

}  // namespace huecoat
