// The whole run: credit, split, copy with decoration and echo, replace.
#include "command/command_flow.h"

#include "command/command_tail.h"
#include "command/decoration.h"
#include "console/echo.h"
#include "console/screen.h"
#include "platform/command_words.h"
#include "runtime/config.h"
#include "runtime/program_end.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"

// GCC would merge the markers' equal bodies into one unless told not to.
#if defined(__clang__)
#define HUECOAT_STEP_SITE [[gnu::noinline]]
#else
#define HUECOAT_STEP_SITE [[gnu::noipa]]
#endif

namespace huecoat {

namespace {

constexpr Channel kTargetChannel = 1;
constexpr Channel kScratchChannel = 2;
// An error report names the failing step by the point in the flow that a
// call of the step returns to, however deep inside the step the error arose.
//
// Called apart (the DOS program): every step is called through a wrapper of
// its own, which notes its own return address: exactly the point just after
// the step's call.
template <auto kStep, typename... Args>
[[gnu::noinline]] decltype(auto) called_step(Args&&... args) {
  note_step(__builtin_return_address(0));
  return kStep(static_cast<Args&&>(args)...);
}

// In line (a host, where the copy loop's steps are worth inlining): a step
// begins with a call of its own site marker, which notes the point that call
// returns to; the step's work follows it in line. The marker is never
// inlined, cloned or merged with another step's.
template <auto kStep>
HUECOAT_STEP_SITE void step_site() {
  note_step(__builtin_return_address(0));
}

template <auto kStep, typename... Args>
[[gnu::always_inline]] inline decltype(auto) step(Args&&... args) {
  if constexpr (kStepsInLine) {
    step_site<kStep>();
    return kStep(static_cast<Args&&>(args)...);
  } else {
    return called_step<kStep>(static_cast<Args&&>(args)...);
  }
}

// A step of the copy loop, in line: its quick part first, which takes the
// common case and cannot fail; for the rest, the step itself after its
// marker. So a line that passes in the common case notes no step and makes
// no call, and any report still names the step it arose in. The marker is
// called from a function apart, which is then the point a report names:
// each step has one marker call, and so one address, however the compiler
// lays out the loop's rare paths (it may copy a path into more than one
// place).
template <auto kStep>
HUECOAT_STEP_SITE void mark_loop_step() {
  step_site<kStep>();
  // Not a jump to the marker in its place: the call must return here.
  asm volatile("");
}

template <auto kStep, auto kQuick, typename... Args>
[[gnu::always_inline]] inline auto loop_step(Args&&... args) -> decltype(kStep(args...)) {
  if constexpr (kStepsInLine) {
    decltype(kStep(args...)) result;
    if (__builtin_expect(kQuick(args..., &result), 1)) return result;
    mark_loop_step<kStep>();
    return kStep(static_cast<Args&&>(args)...);
  } else {
    return called_step<kStep>(static_cast<Args&&>(args)...);
  }
}

// The same for a step that gives nothing back.
template <auto kStep, auto kQuick, typename... Args>
[[gnu::always_inline]] inline void loop_action(Args&&... args) {
  if constexpr (kStepsInLine) {
    if (__builtin_expect(kQuick(args...), 1)) return;
    mark_loop_step<kStep>();
    kStep(static_cast<Args&&>(args)...);
  } else {
    called_step<kStep>(static_cast<Args&&>(args)...);
  }
}

}  // namespace

void run_command_flow(const RunOptions& requested) {
  // The DOS program keeps the DOS rules, whatever it is asked.
  const RunOptions options = kHostBuild ? requested : RunOptions{};
  step<clear_screen>();
  step<print_text_line>(literal("Written by Quenmar for the Pellory BBS"));
  step<print_text_line>(literal(""));
  step<print_text_line>(literal("                  555-555-0142"));
  step<clear_screen>();

  ByteString tail = step<get_command_tail>();
  SplitTail split = step<split_tail>(tail);
  ByteString prefix = step<colour_prefix>(split.attribute_text);
  ByteString reset = step<colour_reset>();

  step<locate>(1, 1);
  step<open_input>(split.target_name, kTargetChannel);
  bool unix_line_ends = options.host_text && step<adopt_unix_line_ends>(kTargetChannel);
  // The scratch file never takes the place of anything already there. It
  // is made in the current directory; the name rules put it in capitals,
  // as they do the target's name.
  step<open_scratch>(literal(kScratchName), kScratchChannel, kTargetChannel);

  // Every line so far coloured before (the note holds while they all are).
  bool all_coloured = true;
  // A host copies a line in one piece where it can (see below); redirected,
  // its echo goes out from the scratch file's block as echo_raw_quick's does.
  QuickDecoration quick;
  if constexpr (kStepsInLine)
    quick = quick_decoration(prefix, reset, options.host_text, !standard_output_is_console());
  // Taking the colour out: each line copied as it is, or as its text.
  uint32_t left_alone = 0;
  while (!loop_step<at_end, at_end_quick>(kTargetChannel)) {
    ByteString line = loop_step<read_line, read_line_quick>(kTargetChannel);
    if (options.host_text) {
      // A line coloured before: coloured anew from its text when asked to,
      // and noted otherwise (a padded one fails next, too wide).
      ByteString text;
      bool own = own_colour_text(line, &text);
      if (options.strip) {
        if (own) line = text;
        left_alone += own ? 0 : 1;
        Text copied = line;
        loop_action<write_line, write_line_quick>(kScratchChannel, copied);
        loop_action<echo_raw, echo_raw_quick>(copied);
        loop_action<print_text_line, print_text_line_quick>(literal(""));
        continue;
      }
      if (own && options.recolour) line = text;
      if (own && all_coloured && !options.recolour) note_run(RunNote::kAlreadyColoured);
      if (!own && all_coloured) {
        all_coloured = false;
        forget_run_note(RunNote::kAlreadyColoured);
      }
    }
    Text decorated = loop_step<decorate_line, decorate_line_quick>(line, prefix, reset);
    loop_action<write_line, write_line_quick>(kScratchChannel, decorated);
    loop_action<echo_raw, echo_raw_quick>(decorated);
    loop_action<print_text_line, print_text_line_quick>(literal(""));
    if constexpr (kStepsInLine) {
      // The lines after it, while each lies whole in the block and needs
      // none of the rules above: read, decorated, written and (redirected)
      // echoed at once, or echoed as above. A line that begins with ESC
      // may be coloured before, which the steps sort out.
      bool copied = false;
      if (quick.echo_from_block) {
        copied = copy_lines_quick(kTargetChannel, kScratchChannel, quick) != 0;
      } else {
        for (; copy_line_quick(kTargetChannel, kScratchChannel, quick, &decorated); copied = true) {
          loop_action<echo_raw, echo_raw_quick>(decorated);
          loop_action<print_text_line, print_text_line_quick>(literal(""));
        }
      }
      // (Without the host's text rules there is no such note to forget.)
      if (copied && all_coloured) {
        all_coloured = false;
        forget_run_note(RunNote::kAlreadyColoured);
      }
    }
  }
  if (options.host_text) step<copy_after_end_mark>(kTargetChannel, kScratchChannel);

  step<close_channel>(kTargetChannel);
  step<close_channel>(kScratchChannel);
  // Nothing touches the target until its replacement is sure to succeed.
  step<check_replacement>(literal(kScratchName), split.target_name);
  step<replace_file>(literal(kScratchName), split.target_name);
  if (unix_line_ends) note_run(RunNote::kConvertedLineEnds);
  if (options.strip) note_stripped(left_alone);
  step<end_program>();
  __builtin_unreachable();  // the step ends the process
}

}  // namespace huecoat
