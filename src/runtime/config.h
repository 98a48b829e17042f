// Sizes that the build chooses per platform. The DOS program keeps the
// classic 512-byte blocks; a host platform may pass larger ones.
#pragma once

#ifndef HUECOAT_BLOCK_SIZE
#define HUECOAT_BLOCK_SIZE 512
#endif
#ifndef HUECOAT_TAIL_CAPACITY
#define HUECOAT_TAIL_CAPACITY 126
#endif
// The echo of a line is gathered in pieces of this size.
#ifndef HUECOAT_ECHO_BUFFER
#define HUECOAT_ECHO_BUFFER 256
#endif

// A host lets the steps of the run be compiled in line with the flow and
// marks each step by a call of its own; the DOS program calls every step
// apart, so that the point after the step's call is the one it names.
#ifndef HUECOAT_STEPS_IN_LINE
#define HUECOAT_STEPS_IN_LINE 0
#endif

namespace huecoat {
constexpr bool kStepsInLine = HUECOAT_STEPS_IN_LINE != 0;
constexpr unsigned kBlockSize = HUECOAT_BLOCK_SIZE;
constexpr unsigned kTailCapacity = HUECOAT_TAIL_CAPACITY;
constexpr unsigned kEchoBuffer = HUECOAT_ECHO_BUFFER;
}  // namespace huecoat
