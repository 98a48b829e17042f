// SPDX-License-Identifier: MIT
#include "platform/host/refusal_text.h"

#include <string.h>

#include "platform/host/diagnostic.h"

namespace huecoat {

namespace {

const char kTryHelp[] = "Try 'huecoat --help'.\n";

}  // namespace

// Appends, so several faults of one request each keep their line; the hint is left to end_refusal,
// to be called after the last of them.
void refuse(RunRequest* request, const std::string& why) {
  request->action = RunRequest::Action::kRefused;
  request->refusal += "huecoat: " + why + "\n";
}

void end_refusal(RunRequest* request) {
  request->refusal += kTryHelp;
}

void end_refusal_of_files(RunRequest* request) {
  request->refusal += "huecoat: nothing was coloured\n";
  end_refusal(request);
}

std::string attributes_fault(const std::string& text, GlyphEncoding shown, Quoting quoting) {
  return "'" + shown_name(text, shown) +
         "' is no attribute text: give SGR numbers separated by ';', as in " +
         command_word("33;44", shown, quoting);
}

std::string command_word(const std::string& word, GlyphEncoding shown, Quoting quoting) {
  bool windows = quoting == Quoting::kWindows;
  // An empty word needs quotes too, or it would vanish from the command shown.
  bool plain = !word.empty();
  for (char c : word) {
    // strchr also finds the NUL that ends its list, so a NUL byte is ruled out first.
    bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                (c != 0 && strchr("._-+,:/@%=", c) != nullptr) || (windows && c == '\\');
    plain = plain && safe;
  }
  std::string text = shown_name(word, shown);
  if (plain) return text;
  if (windows) {
    // As the C run time's split reads it back: backslashes before a quote
    // (the closing one too) doubled, and a quote of the word as \".
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : text) {
      // The backslashes before the quote are already written; as many again and one more turn a\"b
      // into a\\\"b.
      if (c == '"') quoted += std::string(backslashes + 1, '\\');
      backslashes = c == '\\' ? backslashes + 1 : 0;
      quoted += c;
    }
    return quoted + std::string(backslashes, '\\') + "\"";
  }
  std::string quoted = "'";
  // Nothing can be escaped inside single quotes, so an apostrophe closes them, stands escaped and
  // reopens them: it's gives 'it'\''s'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string in_words(size_t count) {
  static const char* const kWords[] = {"two", "three", "four", "five", "six", "seven", "eight"};
  // Two is entry 0 and eight entry 6; 0, 1 and 9 upwards come out as digits.
  return count >= 2 && count <= 8 ? kWords[count - 2] : std::to_string(count);
}

}  // namespace huecoat
