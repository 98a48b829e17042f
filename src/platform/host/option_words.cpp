// SPDX-License-Identifier: MIT
#include "platform/host/option_words.h"

#include "platform/host/diagnostic.h"

namespace huecoat {

namespace {

// An option word's value: the rest of the word, or else the next word.
bool take_value(const std::vector<std::string>& words, size_t* i, const std::string& rest,
                std::string* value) {
  if (!rest.empty()) {
    *value = rest;
    return true;
  }
  if (*i + 1 >= words.size()) return false;
  *value = words[++*i];
  return true;
}

// The long options, one row each. A word may give any prefix of a name
// that is the prefix of no other option's name, as getopt_long takes it
// (two spellings of one option are one option).
enum class LongId {
  kAttributes,
  kBackup,
  kCheck,
  kDryRun,
  kFromUtf8,
  kForce,
  kHelp,
  kOutput,
  kQuiet,
  kRecolour,
  kStrip,
  kVersion
};
struct LongOption {
  const char* name;
  LongId id;
  const char* value;  // what it takes, as the usage names it; nullptr: nothing
};
constexpr LongOption kLongOptions[] = {
    {"attributes", LongId::kAttributes, "ATTRIBUTES"},
    {"backup", LongId::kBackup, nullptr},
    {"check", LongId::kCheck, nullptr},
    {"dry-run", LongId::kDryRun, nullptr},
    {"force", LongId::kForce, nullptr},
    {"from-utf8", LongId::kFromUtf8, nullptr},
    {"help", LongId::kHelp, nullptr},
    {"output", LongId::kOutput, "OUT"},
    {"quiet", LongId::kQuiet, nullptr},
    {"recolour", LongId::kRecolour, nullptr},
    {"recolor", LongId::kRecolour, nullptr},
    {"strip", LongId::kStrip, nullptr},
    {"version", LongId::kVersion, nullptr},
};

// The option a name gives: the one spelt so, else the one it begins; null,
// with the fault said, when none or several.
const LongOption* long_option_named(const std::string& name, GlyphsShown shown,
                                    SortedWords* sorted) {
  std::vector<const LongOption*> begun;  // one row of each option the name begins
  for (const LongOption& option : kLongOptions) {
    if (name == option.name) return &option;
    if (name.empty() || std::string(option.name).compare(0, name.size(), name) != 0) continue;
    bool listed = false;
    for (const LongOption* other : begun) listed = listed || other->id == option.id;
    if (!listed) begun.push_back(&option);
  }
  if (begun.size() == 1) return begun[0];
  if (begun.empty()) {
    sorted->fault = "unknown option '--" + shown_name(name, shown()) + "'";
    return nullptr;
  }
  std::string candidates;
  for (size_t i = 0; i < begun.size(); ++i)
    candidates += std::string(i == 0                  ? ""
                              : i + 1 == begun.size() ? " or "
                                                      : ", ") +
                  "'--" + begun[i]->name + "'";
  sorted->fault =
      "option '--" + shown_name(name, shown()) + "' is ambiguous: it could be " + candidates;
  return nullptr;
}

// A long option (--name, --name=value); false when it ends the reading.
bool long_option(const std::vector<std::string>& words, size_t* i, GlyphsShown shown,
                 SortedWords* sorted) {
  const std::string& word = words[*i];
  size_t equals = word.find('=');
  std::string name = word.substr(2, equals == std::string::npos ? equals : equals - 2);
  bool has_value = equals != std::string::npos;
  std::string value = has_value ? word.substr(equals + 1) : "";
  const LongOption* option = long_option_named(name, shown, sorted);
  if (option == nullptr) return false;
  std::string full = std::string("--") + option->name;
  if (option->value != nullptr) {
    bool output = option->id == LongId::kOutput;
    std::string* into = output ? &sorted->output : &sorted->attributes;
    bool given = has_value ? (*into = value, true) : take_value(words, i, "", into);
    if (!given || (output && into->empty())) {
      sorted->fault = "option '" + full + "' needs " + option->value + ", as in " + full + "=" +
                      (output ? "NEWS.ANS" : "31");
      return false;
    }
    if (!output) sorted->attributes_given = true;
    return true;
  }
  // Its value is optional, and only ever given after '='.
  if (option->id == LongId::kBackup) {
    sorted->backup = has_value ? value : kDefaultBackupSuffix;
    if (sorted->backup.empty() || sorted->backup.find_first_of("/\\") != std::string::npos) {
      sorted->fault = "option '--backup=' needs a SUFFIX without a separator, as in --backup=.BAK";
      return false;
    }
    return true;
  }
  if (has_value) {
    sorted->fault = "option '" + full + "' takes no value";
    return false;
  }
  switch (option->id) {
    case LongId::kHelp:
      sorted->answer = RunRequest::Action::kHelp;
      return false;
    case LongId::kVersion:
      sorted->answer = RunRequest::Action::kVersion;
      return false;
    case LongId::kQuiet:
      sorted->quiet = true;
      break;
    case LongId::kRecolour:
      sorted->recolour = true;
      break;
    case LongId::kCheck:
      sorted->check = true;
      break;
    case LongId::kForce:
      sorted->force = true;
      break;
    case LongId::kDryRun:
      sorted->dry_run = true;
      break;
    case LongId::kFromUtf8:
      sorted->from_utf8 = true;
      break;
    case LongId::kStrip:
      sorted->strip = true;
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

SortedWords sort_words(const std::vector<std::string>& words, GlyphsShown shown) {
  SortedWords sorted;
  bool only_operands = false;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (only_operands || word.size() < 2 || word[0] != '-') {
      sorted.operands.push_back(word);
      sorted.operand_at.push_back(i);
      continue;
    }
    sorted.options_given = true;
    if (word == "--") {
      only_operands = true;
      continue;
    }
    if (word[1] == '-') {
      if (!long_option(words, &i, shown, &sorted)) return sorted;
      continue;
    }
    // Short options, several in one word (-qa 31); a value takes the rest.
    for (size_t j = 1; j < word.size(); ++j) {
      char c = word[j];
      if (c == 'h' || c == 'V') {
        sorted.answer = c == 'h' ? RunRequest::Action::kHelp : RunRequest::Action::kVersion;
        return sorted;
      }
      if (c == 'q' || c == 'n') {
        (c == 'q' ? sorted.quiet : sorted.dry_run) = true;
        continue;
      }
      if (c == 'b') {
        sorted.backup = kDefaultBackupSuffix;
        continue;
      }
      if (c == 'o' || c == 'a') {
        std::string* into = c == 'o' ? &sorted.output : &sorted.attributes;
        if (!take_value(words, &i, word.substr(j + 1), into) || (c == 'o' && into->empty())) {
          sorted.fault = c == 'o' ? "option '-o' needs OUT, the file for the coloured text, as "
                                    "in -o NEWS.ANS"
                                  : "option '-a' needs ATTRIBUTES, as in -a 31";
          return sorted;
        }
        if (c == 'a') sorted.attributes_given = true;
        break;
      }
      sorted.fault = "unknown option '-" + shown_name(std::string(1, c), shown()) + "'";
      return sorted;
    }
  }
  return sorted;
}

}  // namespace huecoat
