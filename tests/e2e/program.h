// Runs the real program on real files.
#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "support/files.h"

namespace e2e {

struct Result {
  int status = -1;
  std::string out;  // standard output
  std::string err;
};

// Runs huecoat with `args` in `directory`; standard input from /dev/null
// unless `input` names a file; as the user and group `user` unless it is 0.
Result run(const std::string& directory, const std::vector<std::string>& args,
           const std::vector<std::string>& environment = {}, const std::string& input = "/dev/null",
           uid_t user = 0);

// Another user than root, for the runs that must not have root's rights.
constexpr uid_t kOtherUser = 4711;

// A fresh temporary directory, removed with everything in it at exit.
std::string temp_directory();
using files::read_file;
using files::write_file;
bool exists(const std::string& path);

}  // namespace e2e
