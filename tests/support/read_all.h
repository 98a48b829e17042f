// Every line of a file, read over the fake DOS as the command flow reads it.
#pragma once
#include <string>
#include <vector>

namespace huecoat::testing {

// The lines of a file holding `contents`, each taken before the next end
// test; `code` (when given) gets the run's exit code.
std::vector<std::string> read_all(const std::string& contents, int* code = nullptr);

}  // namespace huecoat::testing
