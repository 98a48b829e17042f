// SPDX-License-Identifier: MIT
// The test build's pause points: at the point that HUECOAT_PAUSE_AT names,
// the program makes the file PAUSED in the current directory and waits
// until the test deletes it: ten minutes at most, long after the test's
// own limit, so that a run its test left behind goes on by itself.
#include "platform/win32/pause_point.h"

#include <windows.h>

namespace huecoat {

void pause_point(const char* where) {
  char wanted[64];
  DWORD n = GetEnvironmentVariableA("HUECOAT_PAUSE_AT", wanted, sizeof wanted);
  if (n == 0 || n >= sizeof wanted || lstrcmpA(wanted, where) != 0) return;
  HANDLE marker = CreateFileW(L"PAUSED", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                              nullptr, CREATE_ALWAYS, 0, nullptr);
  if (marker == INVALID_HANDLE_VALUE) return;
  CloseHandle(marker);
  ULONGLONG until = GetTickCount64() + 10 * 60 * 1000;
  while (GetFileAttributesW(L"PAUSED") != INVALID_FILE_ATTRIBUTES && GetTickCount64() < until)
    Sleep(10);
}

}  // namespace huecoat
