#include "e2e/program.h"

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

// HUECOAT_BINARY is the program itself unless a cross build runs it under
// an emulator, through a script.
#ifndef HUECOAT_EMULATOR
#define HUECOAT_EMULATOR ""
#define HUECOAT_TARGET_PROGRAM HUECOAT_BINARY
#endif

namespace e2e {

namespace {
struct Cleanup {
  std::vector<std::string> dirs;
  ~Cleanup() {
    for (const auto& d : dirs) {
      std::string cmd = "chmod -R u+w '" + d + "' 2>/dev/null; rm -rf '" + d + "'";
      if (std::system(cmd.c_str()) != 0) {
      }
    }
  }
} cleanup;
// The program where another user may run it: the build tree need not be
// open to her. Under an emulator the program is a script naming the
// target's binary, so both are copied and the copied script names the copy.
const std::string& binary_for_others() {
  static const std::string path = [] {
    std::string d = temp_directory();
    chmod(d.c_str(), 0755);
    std::string copy = d + "/huecoat";
    const std::string emulator = HUECOAT_EMULATOR;
    if (emulator.empty()) {
      std::filesystem::copy_file(HUECOAT_TARGET_PROGRAM, copy);
    } else {
      std::string program = d + "/huecoat.target";
      std::filesystem::copy_file(HUECOAT_TARGET_PROGRAM, program);
      chmod(program.c_str(), 0755);
      std::ofstream(copy) << "#!/bin/sh\nexec " << emulator << " '" << program << "' \"$@\"\n";
    }
    chmod(copy.c_str(), 0755);
    return copy;
  }();
  return path;
}

}  // namespace

Result run(const std::string& directory, const std::vector<std::string>& args,
           const std::vector<std::string>& environment, const std::string& input, uid_t user) {
  std::string out_path = temp_directory() + "/out", err_path = out_path + ".err";
  const std::string binary = user != 0 ? binary_for_others() : std::string(HUECOAT_BINARY);
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(120);
    int in = ::open(input.c_str(), O_RDONLY);
    int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (user != 0 && (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 ||
                      setresuid(user, user, user) != 0))
      _exit(122);
    setsid();  // no controlling terminal: no display
    std::vector<char*> argv{const_cast<char*>(binary.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The caller's own NO87, and whatever the run sets itself (its
    // locale, say), never come from the test's environment.
    auto set_by_the_run = [&](const std::string& e) {
      for (const auto& own : environment) {
        size_t equals = own.find('=');
        if (equals != std::string::npos && e.rfind(own.substr(0, equals + 1), 0) == 0) return true;
      }
      return e.rfind("NO87=", 0) == 0;
    };
    std::vector<std::string> env_strings;
    for (char** e = environ; *e; ++e)
      if (!set_by_the_run(*e)) env_strings.push_back(*e);
    for (const auto& e : environment) env_strings.push_back(e);
    std::vector<char*> envp;
    for (auto& e : env_strings) envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(binary.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  Result r;
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = read_file(out_path);
  r.err = read_file(err_path);
  return r;
}

std::string temp_directory() {
  char tmpl[] = "/tmp/hc.XXXXXX";
  if (mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp");
  cleanup.dirs.push_back(tmpl);
  return tmpl;
}

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

}  // namespace e2e
