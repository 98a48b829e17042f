#include "platform/posix/host_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace huecoat {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> entries_of(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* d = opendir(directory.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The entry of `directory` that a DOS component designates: the same
// spelling first, then the same letters in any case, then the same for the
// component cut to 8.3; the first in byte order among equals.
bool find_entry(const std::string& directory, const std::string& component, std::string* entry) {
  if (component.empty()) return false;
  if (exists(directory + component)) {
    *entry = component;
    return true;
  }
  std::vector<std::string> names = entries_of(directory);
  std::string wanted[2] = {dos_upper(component), dos_upper(dos_component(component))};
  for (const std::string& w : wanted) {
    for (const std::string& name : names) {
      if (dos_upper(name) == w) {
        *entry = name;
        return true;
      }
    }
  }
  return false;
}

bool is_separator(char c) {
  return c == '\\' || c == '/';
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
