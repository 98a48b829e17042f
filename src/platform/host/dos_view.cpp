// SPDX-License-Identifier: MIT
#include "platform/host/dos_view.h"

#include <stdio.h>
#include <string.h>

#include "platform/command_words.h"
#include "platform/dos_characters.h"
#include "platform/run_time_errors.h"

namespace huecoat {

namespace {

constexpr char kViewRoot[] = "C:\\";

// Whether a full name is the root's `entry` (as the name rules spell it,
// in capitals) but for trailing blanks.
bool same_but_trailing_blanks(const char* full_name, const char* entry) {
  size_t root = strlen(kViewRoot);
  if (strncmp(full_name, kViewRoot, root) != 0) return false;
  const char* p = full_name + root;
  // Only `entry` is capitalised here, so `full_name` must come in capitals already. A shorter name
  // ends the loop at its terminator, which matches no letter.
  for (; *entry != 0; ++p, ++entry)
    if (*p != char(dos_capital(uint8_t(*entry)))) return false;
  for (; *p != 0; ++p)
    if (*p != ' ') return false;
  return true;
}

}  // namespace

ViewEntry view_entry(const char* full_name) {
  // The alias begins with kViewRoot; skipping that length leaves "FILE", the form the comparison
  // takes.
  if (same_but_trailing_blanks(full_name, kTargetAlias + strlen(kViewRoot)))
    return ViewEntry::kTarget;
  if (same_but_trailing_blanks(full_name, kScratchName)) return ViewEntry::kScratch;
  return ViewEntry::kNone;
}

WordPlace file_word_place(const std::string& tail) {
  WordPlace place;
  size_t start = leading_blanks(tail.data(), tail.size());
  size_t blank = file_word_end(tail.data(), tail.size(), start);
  // An end that falls on the end of the tail counts as no word, and start and length stay 0.
  if (blank == tail.size()) return place;
  place.start = start;
  place.length = blank - start;
  place.found = true;
  return place;
}

const char* alias_for(NameVerdict verdict) {
  // kNotFound and kNoPath get the same word as kFound; only refusal_error tells them apart.
  return verdict == NameVerdict::kBadName ? kRefusedAlias : kTargetAlias;
}

uint8_t refusal_error(NameVerdict verdict) {
  switch (verdict) {
    case NameVerdict::kNotFound:
      return kFileNotFound;
    case NameVerdict::kNoPath:
      return kPathNotFound;
    case NameVerdict::kBadName:
      return kBadFileName;
    default:
      return 0;
  }
}

std::string scratch_entry_name(unsigned long process, uint32_t random) {
  // Nine prefix characters, at most 20 digits, a dash and eight hex digits fit well within 64.
  // Process 1234 with random ABh gives ".huecoat-1234-000000ab".
  char name[64];
  snprintf(name, sizeof name, "%s%lu-%08x", kScratchPrefix, process, unsigned(random));
  return name;
}

}  // namespace huecoat
