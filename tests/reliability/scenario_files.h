// Whole files and directory listings, for checking what a run left behind.
#pragma once
#include <string>
#include <vector>

namespace huecoat::reliability {

// The bytes of a file; `exists` tells whether there was one.
std::string slurp(const std::string& path, bool* exists = nullptr);
void spill(const std::string& path, const std::string& bytes);
// The names in a directory, sorted, without "." and "..".
std::vector<std::string> entries_of(const std::string& dir);

}  // namespace huecoat::reliability
