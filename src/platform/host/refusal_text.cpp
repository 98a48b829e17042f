// SPDX-License-Identifier: MIT
#include "platform/host/refusal_text.h"

#include <string.h>

#include "platform/host/diagnostic.h"

namespace huecoat {

namespace {

const char kTryHelp[] = "Try 'huecoat --help'.\n";

}  // namespace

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

std::string attributes_fault(const std::string& text, GlyphEncoding shown) {
  return "'" + shown_name(text, shown) +
         "' is no attribute text: give SGR numbers separated by ';', " + "as in '33;44'";
}

std::string command_word(const std::string& word, GlyphEncoding shown) {
  bool plain = !word.empty();
  for (char c : word) {
    bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                (c != 0 && strchr("._-+,:/@%=", c) != nullptr);
    plain = plain && safe;
  }
  std::string text = shown_name(word, shown);
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string in_words(size_t count) {
  static const char* const kWords[] = {"two", "three", "four", "five", "six", "seven", "eight"};
  return count >= 2 && count <= 8 ? kWords[count - 2] : std::to_string(count);
}

}  // namespace huecoat
