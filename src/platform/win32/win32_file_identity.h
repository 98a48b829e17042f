// SPDX-License-Identifier: MIT
// What tells two open files apart on Windows.
#pragma once
#include <windows.h>

#include <string>

namespace huecoat {

// The volume and the file's index on it.
struct FileIdentity {
  DWORD volume = 0;
  DWORD index_high = 0;
  DWORD index_low = 0;
  bool known = false;
  bool operator==(const FileIdentity& o) const {
    return known && o.known && volume == o.volume && index_high == o.index_high &&
           index_low == o.index_low;
  }
};
FileIdentity identity_of(HANDLE handle);
// The file itself, opened to ask about it; no sharing is denied to anyone.
HANDLE open_to_ask(const std::wstring& path);
// The path of the file that `handle` opened, links followed, in the long
// form (\\?\C:\..., \\?\UNC\server\share\...); empty when Windows
// cannot tell.
std::wstring final_path_of(HANDLE handle);

}  // namespace huecoat
