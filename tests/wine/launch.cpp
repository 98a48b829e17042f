// SPDX-License-Identifier: MIT
// Starts Windows programs with exactly the command lines a test gives, no
// cmd and no shell in between. Each argument is one step,
//   MODE:PROGRAM:LINE
// PROGRAM (the file to run, in UTF-8) and LINE (the whole command line in
// the OEM code page, as DOS would hold it) are written in hexadecimal, so
// that no quoting on the way here can change a byte. MODE is
//   w  run the program and wait for its end
//   u  the same, LINE in UTF-8 (characters outside the OEM code page)
//   n  the same, standard input from NUL
//   b  start the program and go on; it is waited for at the end
//   c  start the program, wait until the file PAUSED appears in the
//      current directory (a test build's pause point), send Ctrl-C to
//      every program of the console (the launcher lets it pass), and wait
//      for the program's end
// Every program gets the launcher's standard handles (standard input
// NUL for n). The launcher's exit status is the first waited program's;
// 254 with a line on standard error when a step cannot be started.
// Nothing here uses user32 (nor does the probe): a program that does has
// wine start its desktop process anew whenever the desktop has closed (a
// second after its last program), in the middle of a test's run; on a
// busy machine that start is slow, and what it says lands on the run's
// standard error.
#include <windows.h>

#include <string>
#include <vector>

namespace {

bool unhex(const wchar_t* from, const wchar_t* to, std::string* out) {
  if ((to - from) % 2 != 0) return false;
  for (const wchar_t* p = from; p < to; p += 2) {
    int value = 0;
    for (int i = 0; i < 2; ++i) {
      wchar_t c = p[i];
      int digit = c >= L'0' && c <= L'9'   ? c - L'0'
                  : c >= L'A' && c <= L'F' ? c - L'A' + 10
                  : c >= L'a' && c <= L'f' ? c - L'a' + 10
                                           : -1;
      if (digit < 0) return false;
      value = value * 16 + digit;
    }
    out->push_back(char(value));
  }
  return true;
}

std::wstring wide(const std::string& text, UINT code_page) {
  if (text.empty()) return std::wstring();
  int n = MultiByteToWideChar(code_page, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(code_page, 0, text.data(), int(text.size()), &out[0], n);
  return out;
}

struct Step {
  wchar_t mode = 0;
  std::wstring program, line;
};

bool parse(const wchar_t* arg, Step* step) {
  const wchar_t* colon1 = wcschr(arg, L':');
  const wchar_t* colon2 = colon1 ? wcschr(colon1 + 1, L':') : nullptr;
  if (colon1 != arg + 1 || colon2 == nullptr || wcschr(L"wnbuc", arg[0]) == nullptr) return false;
  std::string program, line;
  if (!unhex(colon1 + 1, colon2, &program) || !unhex(colon2 + 1, colon2 + wcslen(colon2), &line))
    return false;
  step->mode = arg[0];
  step->program = wide(program, CP_UTF8);
  step->line = wide(line, arg[0] == L'u' ? CP_UTF8 : CP_OEMCP);
  return true;
}

int fail(const char* what, DWORD error) {
  std::string text = std::string("launch: ") + what + " (error " + std::to_string(error) + ")\r\n";
  DWORD written;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), DWORD(text.size()), &written, nullptr);
  return 254;
}

// A standard handle that the child can inherit (a copy; the launcher's own
// stays as it is).
HANDLE inheritable(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return handle;
  if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE,
                       DUPLICATE_SAME_ACCESS))
    return handle;
  return copy;
}

// The launcher outlives a Ctrl-C that it sends to its whole console.
BOOL WINAPI let_pass(DWORD event) {
  return event == CTRL_C_EVENT;
}

// Waits until the file PAUSED exists in the current directory, told by the
// directory's change notifications; false when the program ended first or
// ten minutes passed (long after the test's own limit: a launcher that
// its test left behind goes by itself).
bool paused(HANDLE program) {
  HANDLE change = FindFirstChangeNotificationW(L".", FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  bool found = false;
  for (ULONGLONG until = GetTickCount64() + 10 * 60 * 1000; !found && GetTickCount64() < until;) {
    found = GetFileAttributesW(L"PAUSED") != INVALID_FILE_ATTRIBUTES;
    if (found || WaitForSingleObject(program, 0) == WAIT_OBJECT_0) break;
    // Without notifications, the file is looked for again a little later.
    if (change == INVALID_HANDLE_VALUE) {
      WaitForSingleObject(program, 100);
    } else {
      HANDLE either[2] = {change, program};
      WaitForMultipleObjects(2, either, FALSE, 100);
      FindNextChangeNotification(change);
    }
  }
  if (change != INVALID_HANDLE_VALUE) FindCloseChangeNotification(change);
  return found;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<Step> steps;
  for (int i = 1; i < argc; ++i) {
    Step step;
    if (!parse(argv[i], &step)) return fail("a step is not MODE:HEX:HEX", 0);
    steps.push_back(step);
  }
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                           OPEN_EXISTING, 0, nullptr);
  HANDLE in = inheritable(GetStdHandle(STD_INPUT_HANDLE));
  HANDLE out = inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
  HANDLE err = inheritable(GetStdHandle(STD_ERROR_HANDLE));
  std::vector<HANDLE> background;
  int status = -1;
  for (Step& step : steps) {
    STARTUPINFOW start{};
    start.cb = sizeof start;
    start.dwFlags = STARTF_USESTDHANDLES;
    start.hStdInput = step.mode == L'n' ? nul : in;
    start.hStdOutput = out;
    start.hStdError = err;
    PROCESS_INFORMATION process{};
    std::vector<wchar_t> line(step.line.begin(), step.line.end());
    line.push_back(0);
    bool interrupted = step.mode == L'c';
    // The event goes to the programs of a console: one is made where the
    // launcher has none (it fails harmlessly where it has).
    if (interrupted) AllocConsole();
    if (interrupted) SetConsoleCtrlHandler(let_pass, TRUE);
    if (!CreateProcessW(step.program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &start, &process))
      return fail("the program could not be started", GetLastError());
    CloseHandle(process.hThread);
    if (interrupted) {
      const char* failed = nullptr;
      DWORD error = 0;
      if (!paused(process.hProcess)) {
        failed = "the program never paused";
      } else if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
        failed = "the console event could not be sent";
        error = GetLastError();
      }
      // A program that the event never reached is not left waiting.
      if (failed != nullptr) {
        TerminateProcess(process.hProcess, 254);
        return fail(failed, error);
      }
    }
    if (step.mode == L'b') {
      background.push_back(process.hProcess);
      continue;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    // The host sees a status's low byte: an NTSTATUS (Ctrl-C's C000013Ah)
    // would come out of wine as 0 when returned whole.
    if (status < 0) status = int(code & 0xFF);
  }
  for (HANDLE h : background) {
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
  }
  return status < 0 ? 0 : status;
}
