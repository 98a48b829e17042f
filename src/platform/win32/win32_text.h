// SPDX-License-Identifier: MIT
// Text between Windows (UTF-16) and DOS (the OEM code page, bytes).
#pragma once
#include <string>

namespace huecoat {

// Each character that the code page holds becomes its own byte, and every
// other one the code page's default character ('?'): never a "best fit"
// look-alike, which would make a full-width 3 a digit and another name a
// name of a file. `exact` (when given) says whether every character had
// its own byte.
std::string to_oem(const wchar_t* text, bool* exact = nullptr);
std::wstring from_oem(const char* text);
// The console's CR LF line ends for LF ones.
std::string with_crlf(const std::string& text);

}  // namespace huecoat
