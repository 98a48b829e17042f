// SPDX-License-Identifier: MIT
#include "platform/host/dos_view.h"

#include <stdio.h>
#include <string.h>

namespace huecoat {

namespace {

constexpr char kScratchFullName[] = "C:\\TEMP";

bool same_but_trailing_blanks(const char* full_name, const char* entry) {
  // The entry must be a prefix with nothing but blanks after it: "C:\FILE " matches, "C:\FILES"
  // does not. Case counts, so `full_name` must come in capitals.
  size_t n = strlen(entry);
  if (strncmp(full_name, entry, n) != 0) return false;
  for (const char* p = full_name + n; *p != 0; ++p)
    if (*p != ' ') return false;
  return true;
}

}  // namespace

ViewEntry view_entry(const char* full_name) {
  if (same_but_trailing_blanks(full_name, kTargetAlias)) return ViewEntry::kTarget;
  if (same_but_trailing_blanks(full_name, kScratchFullName)) return ViewEntry::kScratch;
  return ViewEntry::kNone;
}

WordPlace file_word_place(const std::string& tail) {
  WordPlace place;
  size_t start = tail.find_first_not_of(' ');
  if (start == std::string::npos) return place;
  size_t blank = tail.find(' ', start);
  // A word that runs to the end of the tail is not found, since nothing follows it. For "  a.txt
  // 1F" the start is 2 and the length 5.
  if (blank == std::string::npos) return place;
  place.start = start;
  place.length = blank - start;
  place.found = true;
  return place;
}

const char* alias_for(NameVerdict verdict) {
  return verdict == NameVerdict::kBadName ? kRefusedAlias : kTargetAlias;
}

uint8_t refusal_error(NameVerdict verdict) {
  switch (verdict) {
    case NameVerdict::kNotFound:
      return 53;
    case NameVerdict::kNoPath:
      return 76;
    case NameVerdict::kBadName:
      return 64;
    // kFound and kAsTyped are no refusals.
    default:
      return 0;
  }
}

std::string scratch_entry_name(unsigned long process, uint32_t random) {
  char name[64];
  // The longest result, with a 20-digit process number, is 38 characters and fits. Process 1234
  // with random 0xAB gives ".huecoat-1234-000000ab".
  snprintf(name, sizeof name, "%s%lu-%08x", kScratchPrefix, process, unsigned(random));
  return name;
}

}  // namespace huecoat
