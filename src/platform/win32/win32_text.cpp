// SPDX-License-Identifier: MIT
#include "platform/win32/win32_text.h"

#include <windows.h>

namespace huecoat {

// Both conversions call Windows twice, first for the size, then to fill a string of that size,
// whose terminating null is cut off.
std::string to_oem(const wchar_t* text, bool* exact) {
  BOOL defaulted = FALSE;
  if (exact != nullptr) *exact = true;
  int n =
      WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
  // The count includes the null: 1 is empty text, 0 a failure. Both return an empty string and
  // leave `exact` true.
  if (n <= 1) return std::string();
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, text, -1, &out[0], n, nullptr, &defaulted);
  out.resize(size_t(n - 1));
  if (exact != nullptr) *exact = !defaulted;
  return out;
}

std::wstring from_oem(const char* text) {
  int n = MultiByteToWideChar(CP_OEMCP, 0, text, -1, nullptr, 0);
  if (n <= 1) return std::wstring();
  std::wstring out(size_t(n), L'\0');
  MultiByteToWideChar(CP_OEMCP, 0, text, -1, &out[0], n);
  out.resize(size_t(n - 1));
  return out;
}

// Expects bare LF ends: a CR LF already in `text` comes out as CR CR LF.
std::string with_crlf(const std::string& text) {
  std::string lines;
  for (char c : text) {
    if (c == '\n') lines += '\r';
    lines += c;
  }
  return lines;
}

}  // namespace huecoat
