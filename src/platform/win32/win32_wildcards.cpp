// SPDX-License-Identifier: MIT
#include "platform/win32/win32_wildcards.h"

#include <windows.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/win32/win32_command_line.h"
#include "platform/win32/win32_text.h"

namespace huecoat {

namespace {

// A pattern in the last component; one in a directory names no directory
// (Windows allows no * or ? in a name), which the run says. Asked of the
// word as typed: a character the code page does not hold, which is '?'
// there, is no wildcard.
bool has_wildcard(const std::wstring& word) {
  size_t cut = word.find_last_of(L"\\/");
  return word.find_first_of(L"*?", cut == std::wstring::npos ? 0 : cut + 1) != std::wstring::npos;
}

// A file that a pattern matches: its name as Windows spells it, after the
// pattern's directory as typed, which its run is given; and the name that
// the messages show, in the code page: its short name where the code page
// cannot hold the long one but holds that.
struct Match {
  std::string shown;
  std::wstring name;
  bool operator<(const Match& other) const {
    return shown != other.shown ? shown < other.shown : name < other.name;
  }
};

// The files that a pattern matches, in the order of the names shown.
std::vector<Match> matches(const std::wstring& pattern) {
  size_t cut = pattern.find_last_of(L"\\/:");
  std::wstring directory = cut == std::wstring::npos ? L"" : pattern.substr(0, cut + 1);
  std::string shown_directory = to_oem(directory.c_str());
  std::vector<Match> found;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    bool exact = false;
    std::string shown = to_oem(entry.cFileName, &exact);
    if (!exact && entry.cAlternateFileName[0] != 0) {
      std::string short_name = to_oem(entry.cAlternateFileName, &exact);
      if (exact) shown = short_name;
    }
    found.push_back({shown_directory + shown, directory + entry.cFileName});
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

void expand_wildcards(RunRequest* request) {
  auto typed = [&](size_t i) { return windows_word(request->file_words.at(i)); };
  // One word that matches no file is the run's, which stops at its name
  // (Bad file name) as it does wherever the shell left a pattern as typed.
  std::vector<Match> first;  // that word's matches, looked up once
  if (request->action == RunRequest::Action::kRun && request->files.size() == 1 &&
      has_wildcard(typed(0))) {
    first = matches(typed(0));
    if (first.empty()) return;
    request->action = RunRequest::Action::kEachFile;
  }
  if (request->action != RunRequest::Action::kEachFile &&
      request->action != RunRequest::Action::kCheck)
    return;
  std::vector<std::string> files;
  std::vector<size_t> words;
  for (size_t i = 0; i < request->files.size(); ++i) {
    std::vector<Match> found;
    if (i == 0 && !first.empty())
      found = std::move(first);
    else if (has_wildcard(typed(i)))
      found = matches(typed(i));
    // A word, and a pattern that matches no file, which names no file.
    if (found.empty()) {
      files.push_back(request->files[i]);
      words.push_back(request->file_words[i]);
    }
    // Each match a word of its own, as a shell would have given it.
    for (const Match& match : found) {
      files.push_back(match.shown);
      words.push_back(add_windows_word(match.name));
    }
  }
  request->files = files;
  request->file_words = words;
}

}  // namespace huecoat
