// What the start-up and the screen layer hand to the ending of the run.
#pragma once
#include "platform/run_outcome.h"

namespace huecoat {

// Standard input's kind and the Ctrl-Break state found at start, to be
// consulted and put back when the run ends.
void record_start_state(bool input_is_console, bool break_checking);

// What the run did beyond the DOS rules, for the platform's note at the end.
enum class RunNote { kConvertedLineEnds, kAlreadyColoured };
void note_run(RunNote note);
void forget_run_note(RunNote note);
// The run took the colour out; `left_alone` lines carried none of its own.
void note_stripped(uint32_t left_alone);

// What the ending needs of the screen layer above it, registered by the
// screen layer when it starts: keep its cursor in step with a line break
// written through direct console output, tell whether standard output is
// the console, and end its run.
struct ScreenHooks {
  void (*advance_cursor)();
  bool (*output_is_console)();
  void (*restore)();
};
void use_screen_hooks(const ScreenHooks* hooks);

}  // namespace huecoat
