// SPDX-License-Identifier: MIT
// Text between Windows (UTF-16) and DOS (the OEM code page, bytes).
#pragma once
#include <string>

namespace huecoat {

std::string to_oem(const wchar_t* text);
std::wstring from_oem(const char* text);

}  // namespace huecoat
