// The whole run: credit, split, copy with decoration and echo, replace.
#include "command/command_flow.h"

#include "command/text_rules.h"
#include "console/screen.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"

// Every step names its own call site, which an error report shows: the
// address of the step's own code, noted without a call.
#define STEP(call)          \
  ({                        \
    __label__ step_site;    \
  step_site:                \
    note_step(&&step_site); \
    call;                   \
  })

namespace huecoat {

namespace {
constexpr Channel kTargetChannel = 1;
constexpr Channel kScratchChannel = 2;
}  // namespace

void run_command_flow() {
  STEP(clear_screen());
  STEP(print_text_line(literal("Written by Quenmar for the Pellory BBS")));
  STEP(print_text_line(literal("")));
  STEP(print_text_line(literal("                  555-555-0142")));
  STEP(clear_screen());

  ByteString tail = STEP(get_command_tail());
  SplitTail split = STEP(split_tail(tail));
  ByteString prefix = STEP(colour_prefix(split.attribute_text));
  ByteString reset = STEP(colour_reset());

  STEP(locate(1, 1));
  STEP(open_input(split.target_name, kTargetChannel));
  // The scratch file never takes the place of anything already there.
  STEP(open_scratch(literal("temp"), kScratchChannel, kTargetChannel));

  while (!STEP(at_end(kTargetChannel))) {
    ByteString line = STEP(read_line(kTargetChannel));
    Text decorated = STEP(decorate_line(line, prefix, reset));
    STEP(write_line(kScratchChannel, decorated));
    STEP(echo_raw(decorated));
    STEP(print_text_line(literal("")));
  }

  STEP(close_channel(kTargetChannel));
  STEP(close_channel(kScratchChannel));
  // Nothing touches the target until its replacement is sure to succeed.
  STEP(check_replacement(literal("TEMP"), split.target_name));
  STEP(replace_file(literal("TEMP"), split.target_name));
  STEP(end_program());
}

}  // namespace huecoat
