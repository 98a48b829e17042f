// How a DOS full name reaches a host path, component by component.
#pragma once
#include <string>

#include "platform/dos_error.h"
#include "platform/host/dos_names.h"

namespace huecoat {

struct HostPath {
  DosError error;     // kPathNotFound when a directory on the way is missing
  std::string path;   // the host path; its last entry need not exist
  bool exists;        // the last entry was found
  std::string found;  // the last entry's host name, when it exists
};

// A last entry that does not exist is spelt in lower case.
HostPath host_path(const char* full_name);

}  // namespace huecoat
