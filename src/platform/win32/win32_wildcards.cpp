// SPDX-License-Identifier: MIT
#include "platform/win32/win32_wildcards.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/host/diagnostic.h"
#include "platform/host/refusal_text.h"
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

// The files that a pattern matches, spelt with the pattern's directory, in
// the code page: an entry whose name it cannot hold goes by its short name,
// and one without a short name is put in `unnamed`.
std::vector<std::string> matches(const std::wstring& pattern, std::vector<std::string>* unnamed) {
  size_t cut = pattern.find_last_of(L"\\/:");
  std::string directory =
      cut == std::wstring::npos ? "" : to_oem(pattern.substr(0, cut + 1).c_str());
  std::vector<std::string> found;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    bool exact = false;
    std::string name = to_oem(entry.cFileName, &exact);
    if (!exact && entry.cAlternateFileName[0] != 0) name = to_oem(entry.cAlternateFileName, &exact);
    (exact ? found : *unnamed).push_back(directory + name);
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
  if (request->action == RunRequest::Action::kRun && request->files.size() == 1 &&
      has_wildcard(typed(0))) {
    std::vector<std::string> unnamed;
    if (matches(typed(0), &unnamed).empty() && unnamed.empty()) return;
    request->action = RunRequest::Action::kEachFile;
  }
  if (request->action != RunRequest::Action::kEachFile &&
      request->action != RunRequest::Action::kCheck)
    return;
  std::vector<std::string> files;
  for (size_t i = 0; i < request->files.size(); ++i) {
    const std::string& word = request->files[i];
    if (!has_wildcard(typed(i))) {
      files.push_back(word);
      continue;
    }
    std::vector<std::string> unnamed;
    std::vector<std::string> found = matches(typed(i), &unnamed);
    for (const std::string& name : unnamed)
      request->refusal += "huecoat: " + shown_name(name, request->shown()) +
                          ": a name the console's code page cannot hold\n";
    // A pattern that matches no file stays a word, which names no file.
    if (found.empty() && unnamed.empty()) files.push_back(word);
    files.insert(files.end(), found.begin(), found.end());
  }
  if (!request->refusal.empty()) {
    request->action = RunRequest::Action::kRefused;
    end_refusal_of_files(request);
    return;
  }
  request->files = files;
  request->file_words.clear();  // expanded: no longer the typed words
}

}  // namespace huecoat
