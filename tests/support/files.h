// Whole files for the tests: fixtures written, what a run left read back.
#pragma once
#include <dirent.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace files {

// The bytes of a file, empty when there is none; `exists` tells whether
// there was one.
inline std::string read_file(const std::string& path, bool* exists = nullptr) {
  std::ifstream f(path, std::ios::binary);
  if (exists != nullptr) *exists = bool(f);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The file made to hold `bytes` and nothing else; a fixture that cannot
// be laid out stops the test loudly.
inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << bytes;
  f.close();
  if (!f) throw std::runtime_error("cannot write " + path);
}

// The names in a directory, sorted, without "." and ".."; none when it
// cannot be read.
inline std::vector<std::string> entries_of(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* d = opendir(directory.c_str())) {
    while (dirent* e = readdir(d))
      if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace files
