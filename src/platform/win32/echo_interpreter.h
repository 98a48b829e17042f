// What an ANSI console driver makes of the bytes written to the console:
// text, and the few controls it acts on (SGR, cursor placement and moves,
// erasing, saving the cursor). Everything else it swallows. The state lasts
// from call to call: a sequence may be cut between two writes.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace huecoat {

struct EchoControl {
  enum Kind : uint8_t {
    kRendition,       // SGR: parameters[0..count)
    kCursorPosition,  // CUP/HVP: row, column (1 when left out)
    kCursorUp,
    kCursorDown,
    kCursorForward,
    kCursorBack,
    kEraseDisplay,  // ED
    kEraseLine,     // EL
    kSaveCursor,
    kRestoreCursor,
    kLineFeed,
    kCarriageReturn,
    kBackspace,
    kTab,
  };
  Kind kind;
  uint8_t count;  // parameters given
  uint16_t parameters[16];
  // The n-th parameter, or `otherwise` when it is left out or 0.
  uint16_t parameter(uint8_t n, uint16_t otherwise) const {
    return n < count && parameters[n] != 0 ? parameters[n] : otherwise;
  }
};

class EchoTarget {
 public:
  // Bytes to be shown as glyphs, in order.
  virtual void text(const uint8_t* bytes, size_t count) = 0;
  virtual void control(const EchoControl& control) = 0;

 protected:
  ~EchoTarget() = default;
};

class EchoInterpreter {
 public:
  void feed(const uint8_t* bytes, size_t count, EchoTarget& target);

 private:
  enum class State : uint8_t { kText, kEscape, kCsi, kCsiQuoted, kString, kStringEscape };
  void finish_csi(uint8_t final, EchoTarget& target);

  State state_ = State::kText;
  bool private_ = false;  // a parameter byte other than digits and ';'
  EchoControl pending_{};
  uint32_t value_ = 0;
  bool has_value_ = false;
};

}  // namespace huecoat
