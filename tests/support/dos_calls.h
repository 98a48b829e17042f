// The calls the fakes record, in one vocabulary with the fault wrapper's: a
// file call by the seam's own FileCall, a console or display call by the
// kinds below.
#pragma once
#include <stdint.h>

#include <ostream>

#include "platform/file_services.h"

namespace huecoat::testing {

enum class ConsoleCall : uint8_t { kReadKey };

enum class DisplayCall : uint8_t {
  kSetCursor,
  kSetCursorShape,
  kScrollUp,
  kWriteCells,
  kWriteRepeated,
};

// One call of any concern, as a record holds it.
struct DosCall {
  enum class Concern : uint8_t { kFiles, kConsole, kDisplay };
  Concern concern;
  uint8_t kind;

  constexpr DosCall(FileCall call) : concern(Concern::kFiles), kind(uint8_t(call)) {}
  constexpr DosCall(ConsoleCall call) : concern(Concern::kConsole), kind(uint8_t(call)) {}
  constexpr DosCall(DisplayCall call) : concern(Concern::kDisplay), kind(uint8_t(call)) {}

  friend constexpr bool operator==(DosCall a, DosCall b) {
    return a.concern == b.concern && a.kind == b.kind;
  }
  friend constexpr bool operator!=(DosCall a, DosCall b) { return !(a == b); }
};

// What a failed expectation prints.
void PrintTo(DosCall call, std::ostream* out);

}  // namespace huecoat::testing
