// SPDX-License-Identifier: MIT
#include "platform/win32/win32_names.h"

#include <windows.h>

#include "platform/dos_characters.h"
#include "platform/host/dos_names.h"
#include "platform/win32/win32_text.h"

namespace huecoat {

namespace {

// The entry that a component designates in `directory`: the same spelling
// where there is one, else the name that DOS would make of it (trailing
// blanks dropped, the extension cut to 3 characters).
std::string entry_for(const std::string& directory, const std::string& component) {
  std::string c = without_trailing_blanks(component);
  size_t dot = c.find('.');
  if (dot == std::string::npos || c.size() - dot - 1 <= 3) return c;
  std::wstring spelt = from_oem((directory + c).c_str());
  if (GetFileAttributesW(spelt.c_str()) != INVALID_FILE_ATTRIBUTES) return c;
  return c.substr(0, dot + 4);
}

}  // namespace

bool is_windows_device_name(const std::string& component) {
  std::string base = dos_upper(component.substr(0, component.find('.')));
  base = without_trailing_blanks(base);
  static const char* const kNames[] = {"CON", "NUL", "AUX", "PRN", "CONIN$", "CONOUT$", "CONERR$"};
  for (const char* n : kNames)
    if (base == n) return true;
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

WindowsPath windows_path(const char* full_name) {
  std::string full = full_name;
  WindowsPath result{DosError::kNone, L""};
  if (full.size() < 3 || full[1] != ':' || !is_separator(full[2])) {
    result.error = DosError::kPathNotFound;
    return result;
  }
  std::string path = full.substr(0, 2) + "\\";
  // A drive that is not there: Windows would say "file not found".
  if (GetDriveTypeW(from_oem(path.c_str()).c_str()) == DRIVE_NO_ROOT_DIR) {
    result.error = DosError::kPathNotFound;
    return result;
  }
  std::string component;
  for (size_t i = 3; i <= full.size(); ++i) {
    if (i < full.size() && !is_separator(full[i])) {
      component += full[i];
      continue;
    }
    if (component.empty()) continue;
    if (is_windows_device_name(component)) {
      result.error = i == full.size() ? DosError::kFileNotFound : DosError::kPathNotFound;
      return result;
    }
    if (path.back() != '\\') path += '\\';
    path += entry_for(path, component);
    component.clear();
  }
  result.path = from_oem(path.c_str());
  return result;
}

}  // namespace huecoat
