// SPDX-License-Identifier: MIT
// A file's access list, read through the NT layer that every process has
// loaded. The security library (ADVAPI32, which under wine brings two more
// libraries with it, some 1.4 ms of every start) is loaded only when a list
// must be set, which a file that inherits all it has never needs.
#pragma once
#include <stdint.h>
#include <windows.h>

#include <vector>

namespace huecoat {

struct AccessList {
  std::vector<uint8_t> descriptor;  // self-relative, as the system gave it
  PACL acl = nullptr;               // inside `descriptor`; null: no list
  SECURITY_DESCRIPTOR_CONTROL control = 0;
};

// ERROR_SUCCESS, or the Win32 error (the handle needs READ_CONTROL).
DWORD read_access_list(HANDLE file, AccessList* list);
// SetSecurityInfo's DACL form; ERROR_SUCCESS, or the Win32 error
// (the security library that could not be loaded among them).
DWORD set_access_list(HANDLE file, SECURITY_INFORMATION what, PACL acl);

}  // namespace huecoat
