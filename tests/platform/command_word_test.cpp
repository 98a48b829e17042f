// SPDX-License-Identifier: MIT
// The words of a command that a refusal shows for the user to type: each
// must come back as the same word from the user's own shell.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/refusal_text.h"

namespace huecoat {
namespace {

TEST(CommandWord, QuotedAsEachHostsShellReadsItBack) {
  struct Case {
    const char* word;
    const char* posix;
    const char* windows;
  } cases[] = {
      {"NEWS.TXT", "NEWS.TXT", "NEWS.TXT"},
      {"33;44", "'33;44'", "\"33;44\""},
      {"MY NEWS.TXT", "'MY NEWS.TXT'", "\"MY NEWS.TXT\""},
      {"SUB\\NEWS.TXT", "'SUB\\NEWS.TXT'", "SUB\\NEWS.TXT"},
      {"MY DIR\\", "'MY DIR\\'", "\"MY DIR\\\\\""},
      {"IT'S.TXT", "'IT'\\''S.TXT'", "\"IT'S.TXT\""},
      {"A\\\"B C", "'A\\\"B C'", "\"A\\\\\\\"B C\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(command_word(c.word, GlyphEncoding::kRaw, Quoting::kPosixShell), c.posix) << c.word;
    EXPECT_EQ(command_word(c.word, GlyphEncoding::kRaw, Quoting::kWindows), c.windows) << c.word;
  }
}

}  // namespace
}  // namespace huecoat
