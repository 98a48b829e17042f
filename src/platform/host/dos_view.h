// SPDX-License-Identifier: MIT
// The DOS view a host gives the run of the file the user named. The host
// finds the file by its own rules (any length, any depth, any character it
// allows, its own case rules); the run, which keeps DOS's rules, sees a
// DOS drive C: whose root is the directory that holds the file, the file
// there under a DOS name of its own, and its scratch file "temp" beside it.
// So the scratch file is always made in the target's own directory, on
// the target's own file system, whatever the current directory is.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>

namespace huecoat {

// The file word the run is given for a file that the host found or judged.
constexpr char kTargetAlias[] = "C:\\FILE";
// The file word for a name the host refuses as a bad name: one that DOS
// refuses as well, so that the run stops where DOS would stop it (64).
constexpr char kRefusedAlias[] = "*";

enum class ViewEntry : uint8_t { kNone, kTarget, kScratch };
// The entry of the view that a full name designates, the blanks that DOS
// drops at its end left out.
ViewEntry view_entry(const char* full_name);

// Where the file word lies in a command tail, by the run's own split:
// after the leading blanks, up to the first blank. `found` is false when
// the tail names no file (the run then stops with its own error).
struct WordPlace {
  size_t start = 0;
  size_t length = 0;
  bool found = false;
};
WordPlace file_word_place(const std::string& tail);

// What a host made of the file word.
enum class NameVerdict : uint8_t {
  kFound,     // a host entry; the host's own open judges what it is
  kAsTyped,   // the run's own: one of its devices, or a drive the host has not
  kNotFound,  // no such file: 53
  kNoPath,    // a directory on the way is missing: 76
  kBadName,   // a name the host cannot take: 64
};

// The word the run is given in place of the file word.
const char* alias_for(NameVerdict verdict);
// The error a refused file word stops the run with (0 when not refused):
// the run's first failure, since nothing before the open can fail then.
uint8_t refusal_error(NameVerdict verdict);

// A name for the scratch file that no other run and no other file holds:
// hidden, with the process and random bits in it. Made exclusively, so a
// name that is taken after all is simply passed over for the next one.
std::string scratch_entry_name(unsigned long process, uint32_t random);
constexpr char kScratchPrefix[] = ".huecoat-";

}  // namespace huecoat
