// What a PC's ANSI console driver makes of the bytes written to it, for a
// host that shows them itself. The driver knows text, a few C0 controls and
// its own small set of control sequences; every other escape sequence is
// taken off the stream here, so that a file cannot reach the host
// terminal's other features (window title, clipboard, answers typed into
// the input, reset, keyboard reassignment).
//
// No OS calls, no heap, no library: any host compiles it as it stands.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace huecoat {

// One thing the console does, in the order the bytes came.
//
// `bytes`/`count` hold the bytes the operation was made of:
//   - kText: the characters themselves, one screen cell each, to be shown
//     with the PC's glyphs (code page 437, see cp437.h) at the cursor, which
//     moves on (the console wraps at the right edge). The run may hold any
//     byte but 1Bh (ESC) and the five controls below: 00h-1Fh and 7Fh are
//     glyphs here too (01h a smiley, 7Fh a house), 80h-FFh as well. The
//     bytes point into the caller's input of `feed` and stay valid as long
//     as that does.
//   - kControl: one byte, the control: 0Dh CR (cursor to column 1), 0Ah LF
//     (next row, scrolling at the bottom), 08h BS (one column left, not past
//     column 1), 09h HT (to the next tab stop, every 8 columns), 07h BEL
//     (the bell).
//   - every other kind: the whole control sequence as it came, ESC '[' ...
//     final byte, made only of ESC, '[', an optional '=' or '?' (modes
//     only), digits, ';' and the final byte. A host that talks ECMA-48 may
//     send it on unchanged. It points into the interpreter and stays valid
//     until the next call of `next` or `feed`.
//
// `parameters` hold the numbers of a control sequence as written, left to
// right, `parameter_count` of them; a number left out ("ESC[;5H") is 0, a
// number above 65535 is 65535. Where the console takes a default for 0 or
// a missing number, the kind says so.
struct ConsoleOp {
  enum Kind : uint8_t {
    kText,
    kControl,
    // SGR "ESC[...m": 0 to kMaxParameters parameters, applied left to
    // right; none is the same as one 0 (all attributes off). The PC's set:
    // 0 off, 1 bold (bright foreground), 4 underline, 5 blink, 7 reverse,
    // 8 concealed, 30-37 foreground, 40-47 background; a host applies what
    // it can show and ignores any other number.
    kSelectRendition,
    // CUP "ESC[row;columnH" and HVP "ESC[row;columnf": 0 to 2 parameters,
    // row then column, from 1; 0 or missing is 1; beyond the screen means
    // its last row or column.
    kCursorPosition,
    // CUU "A", CUD "B", CUF "C", CUB "D": 0 or 1 parameter, the count of
    // rows or columns; 0 or missing is 1. The cursor stops at the screen's
    // edges: nothing scrolls.
    kCursorUp,
    kCursorDown,
    kCursorForward,
    kCursorBack,
    // ED "ESC[nJ": 0 or 1 parameter, 0 (missing), 1 or 2. The PC's console
    // driver knows 2: the whole screen is cleared in the current attribute
    // and the cursor goes to row 1, column 1. 0 clears from the cursor to
    // the end of the screen, 1 from its start to the cursor (ECMA-48).
    kEraseDisplay,
    // EL "ESC[nK": 0 or 1 parameter, 0 (missing), 1 or 2: from the cursor
    // to the end of the row (the PC's one form), from the row's start to
    // the cursor, the whole row; the cursor stays.
    kEraseLine,
    // "ESC[s" and "ESC[u", no parameters: the cursor's position is saved,
    // and later put back at the saved place.
    kSaveCursor,
    kRestoreCursor,
    // "ESC[=nh" / "ESC[=nl" (also written with '?'), 0 or 1 parameter,
    // missing is 0: n = 7 switches the wrap at the right edge on (h) or off
    // (l); 0-6 and 13-19 choose a video mode (0-3 and 7 text; the others
    // graphics, which a host may ignore). `marker` holds '=' or '?'.
    kSetMode,
    kResetMode,
  };
  static constexpr size_t kMaxParameters = 16;

  Kind kind;
  uint8_t marker;  // the mode sequences' '=' or '?'; 0 for every other kind
  const uint8_t* bytes;
  size_t count;
  uint8_t parameter_count;
  uint16_t parameters[kMaxParameters];
};

// The console driver's reading of a stream of bytes. A sequence may be cut
// anywhere between two `feed`s: its start waits in the interpreter for the
// rest. Use: feed(bytes), then next() until it returns false, and again.
class AnsiConsole {
 public:
  // The next bytes of the stream, once `next` has returned false for the
  // earlier ones.
  void feed(const uint8_t* bytes, size_t count) {
    input_ = bytes;
    left_ = count;
  }
  // The next operation of the bytes fed so far; false when they are all
  // used up (the start of a cut sequence is kept, and yields nothing yet).
  bool next(ConsoleOp* op);
  // The sequence begun so far is dropped: the next byte is read afresh.
  void reset() {
    state_ = State::kGround;
    quote_ = 0;
    foreign_ = false;
    length_ = 0;
  }

  // A control sequence longer than this is not the console's: it is
  // dropped, and its remaining bytes are read as text.
  static constexpr size_t kMaxSequence = 128;

 private:
  enum class State : uint8_t {
    kGround,
    kEscape,           // after ESC
    kEscapeSequence,   // ESC, intermediate bytes: to a final byte
    kControlSequence,  // ESC [ ...
    kQuoted,           // a quoted string inside ESC [ ... (key reassignment)
    kString,           // OSC, DCS, APC, PM, SOS: to ST, BEL, CAN or SUB
    kStringEscape,     // ESC inside such a string
  };
  bool end_sequence(uint8_t final, ConsoleOp* op);
  void add_parameter_digit(uint8_t digit);

  const uint8_t* input_ = nullptr;
  size_t left_ = 0;
  State state_ = State::kGround;
  uint8_t quote_ = 0;
  bool foreign_ = false;  // the sequence holds what no allowed one holds
  uint8_t sequence_[kMaxSequence];
  size_t length_ = 0;
  ConsoleOp building_{};
};

}  // namespace huecoat
