// SPDX-License-Identifier: MIT
#include "platform/win32/win32_several_files.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/host/diagnostic.h"
#include "platform/win32/win32_console_screen.h"
#include "platform/win32/win32_file_identity.h"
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

// A word as the C run time's start-up reads it back: quoted, with its
// backslashes before a quote doubled.
std::wstring quoted(const std::wstring& word) {
  std::wstring q = L"\"";
  size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    q.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    q += c;
  }
  q.append(2 * backslashes, L'\\');
  return q + L"\"";
}

// The exit status of the program's run on one file. What the run writes to
// standard error goes there as it comes, and into `said`.
int run_one(const RunRequest& each, const std::string& file, std::string* said) {
  wchar_t program[32768];
  DWORD length = GetModuleFileNameW(nullptr, program, 32768);
  if (length == 0 || length >= 32768) return -1;
  std::wstring line = quoted(program) + L" -a " + quoted(from_oem(each.attributes.c_str()));
  if (each.quiet) line += L" -q";
  if (each.options.recolour) line += L" --recolour";
  line += L" -- " + quoted(from_oem(file.c_str()));
  STARTUPINFOW start{};
  start.cb = sizeof start;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE from_run = nullptr, to_parent = nullptr;
  if (CreatePipe(&from_run, &to_parent, &inherited, 0)) {
    SetHandleInformation(from_run, HANDLE_FLAG_INHERIT, 0);
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = to_parent;
  }
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessW(program, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                &start, &process);
  if (to_parent != nullptr) CloseHandle(to_parent);
  if (!started) {
    if (from_run != nullptr) CloseHandle(from_run);
    return -1;
  }
  CloseHandle(process.hThread);
  if (from_run != nullptr) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(from_run, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      DWORD n;
      WriteFile(GetStdHandle(STD_ERROR_HANDLE), buffer, got, &n, nullptr);
      said->append(buffer, got);
    }
    CloseHandle(from_run);
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  return int(status);
}

// The file a word names, as Windows tells it apart; unknown for none.
FileIdentity identity_of_word(const std::string& word) {
  HANDLE h = open_to_ask(from_oem(word.c_str()));
  FileIdentity identity = identity_of(h);
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return identity;
}

}  // namespace

void write_error(const std::string& text) {
  std::string lines;
  for (char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  DWORD n;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), lines.data(), DWORD(lines.size()), &n, nullptr);
}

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

bool names_regular_file(const std::string& word) {
  DWORD attributes = GetFileAttributesW(from_oem(word.c_str()).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

int colour_each_file(const RunRequest& each) {
  int first_failure = 0;
  size_t failed = 0;
  std::string names;
  // The failed runs' diagnostics, said again at the end: on the console the
  // next file's run clears the screen they were shown on.
  std::string again;
  // Each file is coloured once, however many words name it: the files the
  // earlier words named, before their runs and after (a coloured file is
  // a new one), with the word that named them.
  std::vector<std::pair<FileIdentity, size_t>> known;
  for (size_t i = 0; i < each.files.size(); ++i) {
    const std::string& file = each.files[i];
    FileIdentity before = identity_of_word(file);
    auto earlier =
        std::find_if(known.begin(), known.end(),
                     [&](const std::pair<FileIdentity, size_t>& k) { return k.first == before; });
    if (earlier != known.end()) {
      write_error("huecoat: " + shown_name(file, each.shown()) + ": the same file as " +
                  shown_name(each.files[earlier->second], each.shown()) +
                  ", which is coloured once only\n");
      continue;
    }
    std::string said;
    int status = run_one(each, file, &said);
    known.emplace_back(before, i);
    known.emplace_back(identity_of_word(file), i);
    if (status < 0) {
      write_error("huecoat: " + shown_name(file, each.shown()) + ": cannot start its run\n");
      status = kCannotStartStatus;
    }
    if (status == 0) continue;
    again += said;
    if (first_failure == 0) first_failure = status;
    ++failed;
    names += std::string(names.empty() ? "" : " ") + shown_name(file, each.shown());
  }
  ConsoleScreen console;
  console.open();
  if (failed > 0 && !again.empty() && console.is_this_console(GetStdHandle(STD_OUTPUT_HANDLE))) {
    DWORD n;  // the runs' own text, its line ends as they wrote them
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), again.data(), DWORD(again.size()), &n, nullptr);
  }
  if (failed > 0)
    write_error("huecoat: " + std::to_string(failed) + " of " + std::to_string(each.files.size()) +
                " files failed: " + names + "\n");
  return first_failure;
}

}  // namespace huecoat
