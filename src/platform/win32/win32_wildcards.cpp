// SPDX-License-Identifier: MIT
#include "platform/win32/win32_wildcards.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/host/diagnostic.h"
#include "platform/win32/win32_text.h"

namespace huecoat {

namespace {

// A pattern in the last component; one in a directory names no directory
// (Windows allows no * or ? in a name), which the run says.
bool has_wildcard(const std::string& word) {
  size_t cut = word.find_last_of("\\/");
  return word.find_first_of("*?", cut == std::string::npos ? 0 : cut + 1) != std::string::npos;
}

// The files that a pattern matches, spelt with the pattern's directory.
std::vector<std::string> matches(const std::string& pattern) {
  size_t cut = pattern.find_last_of("\\/:");
  std::string directory = cut == std::string::npos ? "" : pattern.substr(0, cut + 1);
  std::vector<std::string> found;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(from_oem(pattern.c_str()).c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return found;
  do {
    if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    found.push_back(directory + to_oem(entry.cFileName));
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

void expand_wildcards(RunRequest* request) {
  if (request->action == RunRequest::Action::kRun && request->files.size() == 1 &&
      has_wildcard(request->files[0]))
    request->action = RunRequest::Action::kEachFile;
  if (request->action != RunRequest::Action::kEachFile) return;
  std::vector<std::string> files;
  for (const std::string& word : request->files) {
    if (!has_wildcard(word)) {
      files.push_back(word);
      continue;
    }
    std::vector<std::string> found = matches(word);
    if (found.empty()) {
      request->action = RunRequest::Action::kRefused;
      request->refusal += "huecoat: " + shown_name(word, request->shown()) + " matches no file\n";
    }
    files.insert(files.end(), found.begin(), found.end());
  }
  if (request->action == RunRequest::Action::kRefused) {
    request->refusal += "huecoat: nothing was coloured\nTry 'huecoat --help'.\n";
    return;
  }
  request->files = files;
}

}  // namespace huecoat
