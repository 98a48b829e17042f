#include "platform/posix/host_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

namespace huecoat {

namespace {

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 0x20);
  return s;
}

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 0x20);
  return s;
}

std::string without_trailing_blanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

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
  std::string wanted[2] = {upper(component), upper(dos_component(component))};
  for (const std::string& w : wanted) {
    for (const std::string& name : names) {
      if (upper(name) == w) {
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

// One 8.3 half against its pattern half, "*" standing for the rest.
bool half_matches(const std::string& pattern, const std::string& part, size_t width) {
  if (part.size() > width) return false;
  for (size_t i = 0; i < width; ++i) {
    char p = i < pattern.size() ? pattern[i] : ' ';
    if (p == '*') return true;
    char c = i < part.size() ? part[i] : ' ';
    if (p != '?' && p != c) return false;
  }
  return true;
}

}  // namespace

std::string dos_component(const std::string& component) {
  std::string c = without_trailing_blanks(component);
  size_t dot = c.find('.');
  if (dot == std::string::npos) return c.substr(0, 8);
  std::string base = c.substr(0, std::min<size_t>(dot, 8));
  std::string extension = c.substr(dot + 1, 3);
  return extension.empty() ? base : base + "." + extension;
}

bool is_reserved_device_name(const std::string& component) {
  std::string base = upper(without_trailing_blanks(component));
  base = base.substr(0, base.find('.'));
  static const char* const kNames[] = {"CON",  "NUL",  "AUX",  "PRN",  "COM1", "COM2",
                                       "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
  for (const char* n : kNames)
    if (base == n) return true;
  return false;
}

bool dos_pattern_matches(const std::string& pattern, const std::string& entry) {
  std::string p = upper(dos_component(pattern));
  std::string e = upper(entry);
  if (p.find_first_of("*?") == std::string::npos) return p == e || upper(pattern) == e;
  if (std::count(e.begin(), e.end(), '.') > 1 || e.empty() || e[0] == '.') return false;
  size_t pd = p.find('.'), ed = e.find('.');
  std::string pb = p.substr(0, pd), pe = pd == std::string::npos ? "" : p.substr(pd + 1);
  std::string eb = e.substr(0, ed), ee = ed == std::string::npos ? "" : e.substr(ed + 1);
  return half_matches(pb, eb, 8) && half_matches(pe, ee, 3);
}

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
    result.path += lower(dos_component(last));
    result.exists = false;
  }
  return result;
}

}  // namespace huecoat
