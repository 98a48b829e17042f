// How a DOS full name reaches a host path, component by component.
#pragma once
#include <string>

#include "platform/dos_error.h"

namespace huecoat {

struct HostPath {
  DosError error;     // kPathNotFound when a directory on the way is missing
  std::string path;   // the host path; its last entry need not exist
  bool exists;        // the last entry was found
  std::string found;  // the last entry's host name, when it exists
};

// A last entry that does not exist is spelt in lower case.
HostPath host_path(const char* full_name);

// The DOS form of a component: trailing blanks dropped, base name and
// extension cut to 8 and 3 characters.
std::string dos_component(const std::string& component);

// Whether a host entry name is one that a DOS pattern (with * and ?) matches.
bool dos_pattern_matches(const std::string& pattern, const std::string& entry);

// DOS's own device names (CON, NUL, PRN, ...), which are not present here.
bool is_reserved_device_name(const std::string& component);

}  // namespace huecoat
