// SPDX-License-Identifier: MIT
// One file's run of several is this program started again for that file
// alone, so that nothing of one file's run, not even a crash, reaches the
// next.
#include "platform/win32/win32_host.h"

#include <windows.h>

#include "platform/core_entry.h"
#include "platform/host/processor_features.h"
#include "platform/host/several_files.h"
#include "platform/win32/win32_command_line.h"
#include "platform/win32/win32_console_screen.h"
#include "platform/win32/win32_file_identity.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_run.h"
#include "platform/win32/win32_text.h"

namespace huecoat {

namespace {

// All of `bytes` to a standard handle.
bool write_handle(DWORD which, const std::string& bytes) {
  DWORD n = 0;
  return WriteFile(GetStdHandle(which), bytes.data(), DWORD(bytes.size()), &n, nullptr) &&
         n == bytes.size();
}

bool write_output(const std::string& text) {
  return write_handle(STD_OUTPUT_HANDLE, with_crlf(text));
}

void write_error(const std::string& text) {
  write_handle(STD_ERROR_HANDLE, with_crlf(text));
}

void pass_error(const std::string& bytes) {
  write_handle(STD_ERROR_HANDLE, bytes);
}

[[noreturn]] void end_process(int status) {
  ExitProcess(UINT(status));
}

void whole_run(const RunRequest& request) {
  static Win32Run services(request);
  services.put_in_use();
  start_program(request.options);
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

int run_file(const RunRequest& request, std::string* said, const char** why_not) {
  wchar_t program[32768];
  DWORD length = GetModuleFileNameW(nullptr, program, 32768);
  if (length == 0 || length >= 32768) {
    *why_not = kNoProcess;
    return -1;
  }
  std::wstring line = quoted(program);
  if (request.options.strip)
    line += L" --strip";
  else
    line += L" -a " + quoted(from_oem(request.attributes.c_str()));
  if (request.quiet) line += L" -q";
  if (request.options.recolour) line += L" --recolour";
  if (request.force) line += L" --force";
  if (request.dry_run) line += L" --dry-run";
  if (request.from_utf8) line += L" --from-utf8";
  if (!request.backup.empty())
    line += L" " + quoted(L"--backup=" + from_oem(request.backup.c_str()));
  line += L" -- " + quoted(windows_file_word(request));
  STARTUPINFOW start{};
  start.cb = sizeof start;
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE from_run = nullptr, to_parent = nullptr;
  if (CreatePipe(&from_run, &to_parent, &inherited, 0)) {
    if (!SetHandleInformation(from_run, HANDLE_FLAG_INHERIT, 0)) {
      CloseHandle(from_run);
      CloseHandle(to_parent);
      *why_not = kNoChannel;
      return -1;
    }
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    start.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    start.hStdError = to_parent;
  }
  // Held until this process holds nothing of the pipe's writing end: with
  // it, the read of the run's messages would wait for ever.
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessW(program, &line[0], nullptr, nullptr, TRUE, CREATE_SUSPENDED,
                                nullptr, nullptr, &start, &process);
  bool shed = to_parent == nullptr || CloseHandle(to_parent);
  if (!started) {
    if (from_run != nullptr) CloseHandle(from_run);
    *why_not = kNoProcess;
    return -1;
  }
  if (!shed || ResumeThread(process.hThread) == DWORD(-1)) {
    TerminateProcess(process.hProcess, kCannotStartStatus);
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (from_run != nullptr) CloseHandle(from_run);
    *why_not = shed ? kNoProcess : kNoChannel;
    return -1;
  }
  CloseHandle(process.hThread);
  if (from_run != nullptr) {
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(from_run, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      pass_error(std::string(buffer, got));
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

// A file word as the user typed it (or a wildcard matched it), never
// through the code page; an option's text, which is no word of its own, is
// in the code page.
std::wstring typed(const FileWord& word) {
  return word.typed == kNoTypedWord ? from_oem(word.text.c_str()) : windows_word(word.typed);
}

bool names_regular_file(const FileWord& word) {
  DWORD attributes = GetFileAttributesW(typed(word).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) == 0;
}

HeldFile hold(const FileWord& word) {
  HeldFile file;
  HANDLE h = open_to_ask(typed(word));
  FileIdentity identity = identity_of(h);
  if (!identity.known) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return file;
  }
  file.handle = reinterpret_cast<intptr_t>(h);
  file.parts[0] = identity.volume;
  file.parts[1] = identity.id_high;
  file.parts[2] = identity.id_low;
  return file;
}

HeldFile open_to_read(const FileWord& word) {
  HeldFile file;
  HANDLE h = CreateFileW(typed(word).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) return file;
  if (GetFileType(h) != FILE_TYPE_DISK) {
    CloseHandle(h);
    return file;
  }
  file.handle = reinterpret_cast<intptr_t>(h);
  return file;
}

long long read_at(const HeldFile& file, uint64_t offset, void* buffer, size_t size) {
  return read_at_offset(reinterpret_cast<HANDLE>(file.handle), offset, buffer, size);
}

void release(HeldFile* file) {
  if (file->held()) CloseHandle(reinterpret_cast<HANDLE>(file->handle));
  file->handle = -1;
}

bool output_is_display() {
  ConsoleScreen console;
  console.open();
  return console.is_this_console(GetStdHandle(STD_OUTPUT_HANDLE));
}

// Ctrl-C reaches every program of the console: the file's run ends by it,
// and this one, which waits for that end, says what was not coloured and
// then ends with the run's status (a handler is not inherited by the runs).
BOOL WINAPI on_interrupt(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

void runs_begin() {
  SetConsoleCtrlHandler(on_interrupt, TRUE);
}

bool ended_by_interrupt(int status) {
  return DWORD(status) == DWORD(STATUS_CONTROL_C_EXIT);
}

void runs_end(int) {
  SetConsoleCtrlHandler(on_interrupt, FALSE);
}

const HostSystem kWindowsHost = {
    write_output,
    write_error,
    pass_error,
    end_process,
    whole_run,
    run_file,
    names_regular_file,
    hold,
    release,
    open_to_read,
    read_at,
    output_is_display,
    runs_begin,
    ended_by_interrupt,
    runs_end,
};

}  // namespace

const HostSystem& windows_host() {
  return kWindowsHost;
}

// The processor asked by the compiler's own check, once, at the first
// quick look.
bool processor_has_avx2() {
  return __builtin_cpu_supports("avx2");
}

}  // namespace huecoat
