#include "platform/posix/host_names.h"

#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/dos_characters.h"

namespace huecoat {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Whether an entry name is `wanted` (in capitals) without regard to case.
bool equal_ignoring_case(const char* name, const std::string& wanted) {
  size_t i = 0;
  for (; name[i] != 0 && i < wanted.size(); ++i) {
    char c = name[i] >= 'a' && name[i] <= 'z' ? char(name[i] - 0x20) : name[i];
    if (c != wanted[i]) return false;
  }
  return name[i] == 0 && i == wanted.size();
}

// The entry of `directory` that a DOS component designates: the same
// spelling first, then the same letters in any case, then the same for the
// component cut to 8.3; the first in byte order among equals. The
// directory is read once, holding only the best entry so far.
bool find_entry(const std::string& directory, const std::string& component, std::string* entry) {
  if (component.empty()) return false;
  if (exists(directory + component)) {
    *entry = component;
    return true;
  }
  DIR* d = opendir(directory.c_str());
  if (d == nullptr) return false;
  const std::string wanted[2] = {dos_upper(component), dos_upper(dos_component(component))};
  int best = 2;  // which of `wanted` the entry kept matches; 2: none yet
  while (dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
    for (int w = 0; w < 2 && w <= best; ++w) {
      if (!equal_ignoring_case(e->d_name, wanted[w])) continue;
      if (w < best || strcmp(e->d_name, entry->c_str()) < 0) {
        *entry = e->d_name;
        best = w;
      }
      break;
    }
  }
  closedir(d);
  return best < 2;
}

}  // namespace

HostPath host_path(const char* full_name) {
  HostPath result{DosError::kNone, "/", true, ""};
  std::string full = full_name;
  if (full.size() < 3 || full[0] != 'C' || full[1] != ':' || !is_separator(full[2])) {
    result.error = DosError::kPathNotFound;
    return result;
  }
  std::vector<std::string> components;
  std::string current;
  for (size_t i = 3; i < full.size(); ++i) {
    if (is_separator(full[i])) {
      if (!current.empty()) components.push_back(current);
      current.clear();
    } else {
      current += full[i];
    }
  }
  for (const std::string& c : components) {
    std::string entry;
    struct stat st;
    if (!find_entry(result.path, without_trailing_blanks(c), &entry) ||
        stat((result.path + entry).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      result.error = DosError::kPathNotFound;
      return result;
    }
    result.path += entry + "/";
  }
  std::string last = without_trailing_blanks(current);
  if (last.empty()) return result;  // the directory itself
  if (is_reserved_device_name(last)) {
    result.error = DosError::kFileNotFound;
    return result;
  }
  std::string entry;
  if (find_entry(result.path, last, &entry)) {
    result.path += entry;
    result.found = entry;
  } else {
    result.path += dos_lower(dos_component(last));
    result.exists = false;
  }
  return result;
}

}  // namespace huecoat
