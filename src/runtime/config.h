// Sizes that the build chooses per platform, all set here: the DOS
// program's are the defaults, and a host build (HUECOAT_HOST=1) takes the
// host's. A build for a test of its own may still set one size apart.
#pragma once

#ifndef HUECOAT_HOST
#define HUECOAT_HOST 0
#endif

// Files are read and written in blocks of this size: the DOS program keeps
// the classic 512 bytes, a host reads and writes in large blocks.
#ifndef HUECOAT_BLOCK_SIZE
#if HUECOAT_HOST
#define HUECOAT_BLOCK_SIZE 65536
#else
#define HUECOAT_BLOCK_SIZE 512
#endif
#endif

// The longest command tail: DOS holds 126 bytes, a host as many as a
// string does.
#ifndef HUECOAT_TAIL_CAPACITY
#if HUECOAT_HOST
#define HUECOAT_TAIL_CAPACITY 32767
#else
#define HUECOAT_TAIL_CAPACITY 126
#endif
#endif

// The echo of a line is gathered in pieces of this size.
#ifndef HUECOAT_ECHO_BUFFER
#define HUECOAT_ECHO_BUFFER 256
#endif

// A host lets the steps of the run be compiled in line with the flow and
// marks each step by a call of its own; the DOS program calls every step
// apart, so that the point after the step's call is the one it names.
#ifndef HUECOAT_STEPS_IN_LINE
#define HUECOAT_STEPS_IN_LINE HUECOAT_HOST
#endif

// A host's flow, which compiles its steps in line, takes the common case
// of each step of the copy loop there (the step's quick part) and calls the
// step itself, kept apart, only for the rest; so are a few rare paths of
// the quick parts. The DOS program calls each step as one function.
#if HUECOAT_STEPS_IN_LINE
#define HUECOAT_KEPT_APART [[gnu::noinline]]
#else
#define HUECOAT_KEPT_APART
#endif

// A host has a C library, whose searches and copies are faster than the
// core's own (which the DOS program, freestanding, keeps).
#ifndef HUECOAT_C_LIBRARY_BYTES
#define HUECOAT_C_LIBRARY_BYTES HUECOAT_HOST
#endif

namespace huecoat {
constexpr bool kStepsInLine = HUECOAT_STEPS_IN_LINE != 0;
// The host's own rules (text files, options) exist only in a host build.
constexpr bool kHostBuild = HUECOAT_HOST != 0;
constexpr unsigned kBlockSize = HUECOAT_BLOCK_SIZE;
constexpr unsigned kTailCapacity = HUECOAT_TAIL_CAPACITY;
constexpr unsigned kEchoBuffer = HUECOAT_ECHO_BUFFER;
}  // namespace huecoat
