// SPDX-License-Identifier: MIT
#include "platform/host/refusal_text.h"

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

std::string in_words(size_t count) {
  static const char* const kWords[] = {"two", "three", "four", "five", "six", "seven", "eight"};
  return count >= 2 && count <= 8 ? kWords[count - 2] : std::to_string(count);
}

}  // namespace huecoat
