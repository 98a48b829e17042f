// SPDX-License-Identifier: MIT
// How a DOS full name reaches a Windows path.
#pragma once
#include <string>

#include "platform/dos_error.h"

namespace huecoat {

struct WindowsPath {
  DosError error;  // kFileNotFound for a name that Windows takes as a device
  std::wstring path;
};

// Every component as DOS means it: trailing blanks dropped, the extension
// cut to 3 characters unless an entry of the whole spelling exists. Names of Windows's devices
// (CON, NUL, AUX, PRN, COM1-9, LPT1-9, in any directory, with any extension) are refused here,
// before Windows could open the device.
WindowsPath windows_path(const char* full_name);

// Whether a component names one of Windows's devices.
bool is_windows_device_name(const std::string& component);

}  // namespace huecoat
