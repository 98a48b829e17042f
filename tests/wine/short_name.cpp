// SPDX-License-Identifier: MIT
// Writes the short name of the path on its command line, as Windows gives it.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  wchar_t short_form[MAX_PATH];
  DWORD n = GetShortPathNameW(argv[1], short_form, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return 1;
  char out[MAX_PATH * 3];
  int bytes =
      WideCharToMultiByte(CP_OEMCP, 0, short_form, int(n), out, sizeof out, nullptr, nullptr);
  DWORD written;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out, DWORD(bytes), &written, nullptr);
  return 0;
}
