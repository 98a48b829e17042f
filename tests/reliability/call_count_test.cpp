// The system calls of the small run a sysop makes most: every one of them
// is counted, so that a call added to it is a choice, never a slip. The
// loader's calls, which the program does not choose, are left out.
#include <gtest/gtest.h>

#include <string>

#include "reliability/kernel_run.h"

namespace huecoat::reliability {
namespace {

// A bulletin of `size` bytes or a little less, in lines of varied width.
std::string bulletin(size_t size) {
  static const char kWords[] = "the board will be down for the upgrade on friday night ";
  std::string text;
  for (size_t line = 0;; ++line) {
    std::string next(kWords, line % (sizeof kWords - 1));
    next += "\r\n";
    if (text.size() + next.size() > size) return text;
    text += next;
  }
}

std::string listed(const std::vector<Syscall>& calls) {
  std::string list;
  for (const Syscall& call : calls) list += call.text + "\n";
  return list;
}

TEST(CallCount, SmallRunMakesNoCallBeyondItsOwn) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
  // The calls the program makes of its own in a run that colours a
  // bulletin read in one block, redirected (the credit, the echo and the
  // report into a file): from its first look at the terminal to its end.
  // The larger one writes its echo and its scratch file in more blocks.
  // Raise a figure only for a call that earns its place.
  struct Case {
    const char* what;
    size_t size;
    const char* attribute;
    size_t calls;
  } cases[] = {{"2 KiB", 2048, "31", 66}, {"20 KiB", 20480, "33;44", 69}};
  for (const Case& c : cases) {
    Files files;
    files.target = bulletin(c.size);
    files.attribute = c.attribute;
    KernelOutcome outcome = run_traced(files, KernelRun{});
    ASSERT_TRUE(outcome.finished) << c.what;
    ASSERT_EQ(outcome.status, 0) << c.what << ": " << outcome.err;
    std::vector<Syscall> own = program_calls(outcome.trace);
    // A file system without unnamed files takes the named scratch file's
    // longer way, which is no small run's.
    if (listed(own).find("O_TMPFILE") == std::string::npos ||
        listed(own).find("O_TMPFILE, 0600) = -1") != std::string::npos)
      GTEST_SKIP() << "no unnamed scratch file on this file system";
    EXPECT_LE(own.size(), c.calls) << c.what << ":\n" << listed(own);
  }
}

}  // namespace
}  // namespace huecoat::reliability
