// SPDX-License-Identifier: MIT
#include "platform/win32/win32_command_line.h"

#include <windows.h>

#include "platform/command_words.h"
#include "platform/win32/win32_text.h"

namespace huecoat {

namespace {

// The command line after the program name, as Windows itself takes the
// name off: up to the closing quote when it begins with one, else up to
// the first blank or tab. What follows is kept as typed.
const wchar_t* after_program_name(const wchar_t* line) {
  if (*line == L'"') {
    ++line;
    while (*line != 0 && *line != L'"') ++line;
    if (*line == L'"') ++line;
    return line;
  }
  while (*line != 0 && *line != L' ' && *line != L'\t') ++line;
  return line;
}

// The words of the arguments by the rule of the C run time's start-up:
// blanks and tabs part them outside quotes; 2n backslashes before a quote
// are n and the quote opens or closes, 2n+1 are n and a quote; inside
// quotes "" is one quote.
std::vector<std::wstring> words_of(const wchar_t* text) {
  std::vector<std::wstring> words;
  const wchar_t* p = text;
  for (;;) {
    while (*p == L' ' || *p == L'\t') ++p;
    if (*p == 0) return words;
    std::wstring word;
    bool quoted = false;
    while (*p != 0 && (quoted || (*p != L' ' && *p != L'\t'))) {
      size_t backslashes = 0;
      while (*p == L'\\') ++backslashes, ++p;
      if (*p == L'"') {
        word.append(backslashes / 2, L'\\');
        if (backslashes % 2 == 1) {
          word += L'"';
        } else if (quoted && p[1] == L'"') {
          word += L'"';
          ++p;
        } else {
          quoted = !quoted;
        }
        ++p;
      } else {
        word.append(backslashes, L'\\');
        if (*p != 0 && (quoted || (*p != L' ' && *p != L'\t'))) word += *p++;
      }
    }
    words.push_back(word);
  }
}

}  // namespace

RunRequest windows_request() {
  const wchar_t* arguments = after_program_name(GetCommandLineW());
  std::vector<std::string> words;
  for (const std::wstring& word : words_of(arguments)) words.push_back(to_oem(word.c_str()));
  std::string typed = to_oem(arguments);
  return read_command_line(words, &typed);
}

std::wstring windows_file_word(const RunRequest& request) {
  if (!request.names_file) return L"";
  std::string oem = request.tail.substr(request.file_at, request.file_length);
  // The file word in UTF-16: the first word of the tail as typed, or one
  // of the words, whichever the request's word is in the code page.
  std::wstring arguments = after_program_name(GetCommandLineW());
  std::vector<std::wstring> candidates = words_of(arguments.c_str());
  size_t start = leading_blanks(arguments.data(), arguments.size());
  if (start < arguments.size())
    candidates.insert(
        candidates.begin(),
        arguments.substr(start, file_word_end(arguments.data(), arguments.size(), start) - start));
  for (const std::wstring& word : candidates)
    if (to_oem(word.c_str()) == oem) return word;
  return from_oem(oem.c_str());
}

}  // namespace huecoat
