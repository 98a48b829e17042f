// SPDX-License-Identifier: MIT
#include "platform/win32/win32_command_line.h"

#include <windows.h>

#include <deque>

#include "platform/win32/win32_text.h"

namespace huecoat {

namespace {

// The command line after the program name, as Windows itself takes the
// name off: up to the closing quote when it begins with one, else up to
// the first blank or tab.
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

// This process's command line after the program name, read once, as its
// words in UTF-16, and the names put after them (a deque: a name added
// leaves every word where it was).
std::deque<std::wstring>& wide_words() {
  static std::deque<std::wstring> words = [] {
    std::vector<std::wstring> typed = words_of(after_program_name(GetCommandLineW()));
    return std::deque<std::wstring>(typed.begin(), typed.end());
  }();
  return words;
}

}  // namespace

RunRequest windows_request() {
  std::vector<std::string> words;
  for (const std::wstring& word : wide_words()) words.push_back(to_oem(word.c_str()));
  return read_command_line(words, raw_glyphs, Quoting::kWindows);
}

const std::wstring& windows_word(size_t index) {
  return wide_words().at(index);
}

size_t add_windows_word(const std::wstring& name) {
  wide_words().push_back(name);
  return wide_words().size() - 1;
}

std::wstring windows_file_word(const RunRequest& request) {
  return request.names_file ? wide_words().at(request.file_word) : L"";
}

}  // namespace huecoat
