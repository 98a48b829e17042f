// SPDX-License-Identifier: MIT
// The line rules as the whole program shows them: a target's bytes, the
// attribute text, and the lines that the rewritten file then holds. Shared by
// every suite that runs a real program, so that each platform answers the
// same table.
#pragma once
#include <string>
#include <vector>

#include "support/expected_output.h"

namespace expected {

struct RewriteCase {
  std::string attribute, before;
  std::vector<std::string> lines;  // the lines of the target, as read
  // What a host keeps after the coloured lines: the end-of-text mark and
  // the bytes after it, unchanged.
  std::string kept = "";

  // The echo when standard output is a file.
  std::string echo() const {
    std::string f;
    for (const auto& l : lines) f += decorated(attribute, l) + "\r\n";
    return f;
  }
  // The rewritten target.
  std::string file() const { return echo() + kept; }
};

inline const std::vector<RewriteCase> kRewriteCases = {
    {"31", "Hello\r\nWorld\r\n", {"Hello", "World"}},
    {"33;44", "Hello\r\nWorld", {"Hello", "World"}},
    {"1;32", "A\rB\rC", {"A", "B", "C"}},
    {"31", "no end", {"no end"}},
    // A SAUCE record after the end-of-text mark stays, CR and LF included.
    {"31",
     "A\r\nB\x1a"
     "after\r\n",
     {"A", "B"},
     "\x1a"
     "after\r\n"},
    // Unix line ends: no CR in the text, a LF in it.
    {"31", "Line one\nLine two\nLine three\n", {"Line one", "Line two", "Line three"}},
    {"33;44", "A\n\nB", {"A", "", "B"}},
    {"31",
     "A\nB\n\x1a"
     "SAUCE\r\n",
     {"A", "B"},
     "\x1a"
     "SAUCE\r\n"},
    // One CR anywhere in the text and the DOS rules hold.
    {"31", "A\nB\r\nC\n", {"A\nB", "C\n"}},
};

// Runs that stop with an error and leave the target as it was.
struct FailureCase {
  const char* what;
  std::vector<std::string> args;
  int status;
  const char* message;
};

inline const std::vector<FailureCase> kFailureCases = {
    {"missing target", {"none.txt", "31"}, 53, "File not found"},
    {"line too long to pad", {"long.txt", "33;44"}, 5, "Illegal function call"},
    {"missing directory", {"nodir\\news.txt", "31"}, 76, "Path not found"},
};

// The files that every failure case starts from.
inline const std::string kKeptTarget = "keep\r\n";
inline const std::string kLongTarget = "short\r\n" + std::string(81, 'x') + "\r\nlast\r\n";

}  // namespace expected
