// SPDX-License-Identifier: MIT
// The command line's first job: each word after the program name sorted
// into an option (with its value) or an operand, before any meaning is
// given to the operands.
#pragma once
#include <stddef.h>

#include <string>
#include <vector>

#include "platform/host/command_line.h"

namespace huecoat {

struct SortedWords {
  std::vector<std::string> operands;
  std::vector<size_t> operand_at;  // each operand's place among the words
  bool options_given = false;      // an option word, "--" included
  bool quiet = false;              // -q
  bool recolour = false;           // --recolour
  bool check = false;              // --check
  bool force = false;              // --force
  bool dry_run = false;            // -n
  bool from_utf8 = false;          // --from-utf8
  bool strip = false;              // --strip
  std::string backup;              // -b, --backup[=SUFFIX]: the suffix
  std::string output;              // -o's value
  bool attributes_given = false;   // -a
  std::string attributes;          // -a's value
  // --help or --version, which answers at once: the words after it are
  // not read.
  RunRequest::Action answer = RunRequest::Action::kRun;
  // The first word at fault, said as a refusal line says it; the words
  // after it are not read.
  std::string fault;
};

SortedWords sort_words(const std::vector<std::string>& words, GlyphsShown shown);

}  // namespace huecoat
