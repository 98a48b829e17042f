// SPDX-License-Identifier: MIT
// What tells two open files apart on Windows.
#pragma once
#include <stdint.h>
#include <windows.h>

#include <string>

namespace huecoat {

// The volume and the file's id on it: 128 bits where the file system
// gives them (ReFS, whose 64-bit index is not unique), else the 64-bit
// index.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t id_high = 0;
  uint64_t id_low = 0;
  bool known = false;
  bool operator==(const FileIdentity& o) const {
    return known && o.known && volume == o.volume && id_high == o.id_high && id_low == o.id_low;
  }
};
// The volume's serial number costs a question to its driver (under wine a
// round trip to another process, some 0.1 ms): asked only for an identity.
FileIdentity identity_of(HANDLE handle);
// What a file is and what changes when it is written: attributes, size,
// last write time, none of which needs the volume.
struct FileFacts {
  DWORD attributes = 0;
  LONGLONG size = 0;
  LONGLONG written = 0;
};
bool facts_of(HANDLE handle, FileFacts* facts);
// The file itself, opened to ask about it; no sharing is denied to anyone.
HANDLE open_to_ask(const std::wstring& path);
// The path of the file that `handle` opened, links followed, in the long
// form (\\?\C:\..., \\?\UNC\server\share\...); empty when Windows
// cannot tell.
std::wstring final_path_of(HANDLE handle);

}  // namespace huecoat
