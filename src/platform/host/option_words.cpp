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

// A long option (--name, --name=value); false when it ends the reading.
bool long_option(const std::vector<std::string>& words, size_t* i, GlyphsShown shown,
                 SortedWords* sorted) {
  const std::string& word = words[*i];
  size_t equals = word.find('=');
  std::string name = word.substr(2, equals == std::string::npos ? equals : equals - 2);
  bool has_value = equals != std::string::npos;
  std::string value = has_value ? word.substr(equals + 1) : "";
  if (name == "output" || name == "attributes") {
    bool output = name == "output";
    std::string* into = output ? &sorted->output : &sorted->attributes;
    bool given = has_value ? (*into = value, true) : take_value(words, i, "", into);
    if (!given || (output && into->empty())) {
      sorted->fault = "option '--" + name + "' needs " + (output ? "FILE" : "ATTRIBUTES");
      return false;
    }
    if (!output) sorted->attributes_given = true;
    return true;
  }
  if (name == "help" || name == "version") {
    sorted->answer = name == "help" ? RunRequest::Action::kHelp : RunRequest::Action::kVersion;
  } else if (name == "quiet") {
    sorted->quiet = true;
  } else if (name == "recolour" || name == "recolor") {
    sorted->recolour = true;
  } else if (name == "check") {
    sorted->check = true;
  } else if (name == "force") {
    sorted->force = true;
  } else if (name == "dry-run") {
    sorted->dry_run = true;
  } else {
    sorted->fault = "unknown option '--" + shown_name(name, shown()) + "'";
    return false;
  }
  if (has_value) {
    sorted->fault = "option '--" + name + "' takes no value";
    return false;
  }
  return sorted->answer == RunRequest::Action::kRun;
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
      if (c == 'o' || c == 'a') {
        std::string* into = c == 'o' ? &sorted.output : &sorted.attributes;
        if (!take_value(words, &i, word.substr(j + 1), into) || (c == 'o' && into->empty())) {
          sorted.fault =
              std::string("option '-") + c + "' needs " + (c == 'o' ? "FILE" : "ATTRIBUTES");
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
