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

  // The rewritten target, and the echo when standard output is a file.
  std::string file() const {
    std::string f;
    for (const auto& l : lines) f += decorated(attribute, l) + "\r\n";
    return f;
  }
};

inline const std::vector<RewriteCase> kRewriteCases = {
    {"31", "Hello\r\nWorld\r\n", {"Hello", "World"}},
    {"33;44", "Hello\r\nWorld", {"Hello", "World"}},
    {"1;32", "A\rB\rC", {"A", "B", "C"}},
    {"31", "no end", {"no end"}},
    {"31",
     "A\r\nB\x1a"
     "after\r\n",
     {"A", "B"}},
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
    {"empty tail", {}, 52, "Bad file name or number"},
    {"tail without a blank", {"news.txt"}, 52, "Bad file name or number"},
    {"line too long to pad", {"long.txt", "33;44"}, 5, "Illegal function call"},
    {"wildcard", {"*.txt", "31"}, 64, "Bad file name"},
    {"missing directory", {"nodir\\news.txt", "31"}, 76, "Path not found"},
};

// The files that every failure case starts from.
inline const std::string kKeptTarget = "keep\r\n";
inline const std::string kLongTarget = "short\r\n" + std::string(81, 'x') + "\r\nlast\r\n";

// The report line as the error stop writes it, minus the address.
inline std::string report(const std::string& message) {
  return "\r\n" + message + " in module HUECOAT  at address ";
}

}  // namespace expected
