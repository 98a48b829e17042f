// SPDX-License-Identifier: MIT
#include "wine/wine_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "e2e/program.h"

extern char** environ;

namespace wine {

namespace {

// The environment of a wine run: the fixture's prefix, no display, no
// debugging noise, no NO87 from outside.
std::vector<std::string> wine_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    if (s.rfind("NO87=", 0) == 0 || s.rfind("DISPLAY=", 0) == 0 || s.rfind("WINE", 0) == 0)
      continue;
    env.push_back(s);
  }
  env.push_back("WINEPREFIX=" + prefix());
  env.push_back("WINEDEBUG=-all");
  env.push_back("WINEDLLOVERRIDES=mscoree,mshtml=");
  for (const auto& e : extra) env.push_back(e);
  return env;
}

// Standard input from `input`, or, when it is empty, from a pipe that stays
// open and silent until the child ends (a terminal's end of input would
// reach the program as a key).
int wait_status(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

pid_t start(const std::string& directory, const std::vector<std::string>& args,
            const std::vector<std::string>& environment, const std::string& input,
            const std::string& output, int silent[2]) {
  std::vector<std::string> env = wine_environment(environment);
  if (input.empty() && pipe(silent) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(directory.c_str()) != 0) _exit(120);
    int in = input.empty() ? silent[0] : ::open(input.c_str(), O_RDONLY);
    if (silent[1] >= 0) close(silent[1]);
    int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int null = ::open("/dev/null", O_WRONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(null, 2);
    setsid();
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (silent[0] >= 0) close(silent[0]);
  return pid;
}

int spawn(const std::string& directory, const std::vector<std::string>& args,
          const std::vector<std::string>& environment, const std::string& input,
          const std::string& output) {
  int silent[2] = {-1, -1};
  pid_t pid = start(directory, args, environment, input, output, silent);
  int status = wait_status(pid);
  if (silent[1] >= 0) close(silent[1]);
  return status;
}

}  // namespace

const std::string& prefix() {
  static const std::string path = [] {
    std::ifstream f(WINE_PREFIX_FILE);
    std::string p;
    std::getline(f, p);
    return p;
  }();
  return path;
}

Result run(const std::string& directory, const std::vector<std::string>& words,
           const std::vector<std::string>& environment, const std::string& input) {
  std::string out = e2e::temp_directory() + "/out";
  std::vector<std::string> args{WINE64, HUECOAT_EXE};
  args.insert(args.end(), words.begin(), words.end());
  Result r;
  r.status = spawn(directory, args, environment, input, out);
  r.out = e2e::read_file(out);
  return r;
}

int run_in_console(const std::string& directory, const std::string& command, int rows,
                   int columns) {
  // A batch file takes the command line as it stands: wine would quote an
  // argument that holds blanks or quotes.
  e2e::write_file(directory + "/run.bat", "@echo off\r\n" + command + "\r\n");
  // script gives wine a terminal, on which wine makes the console.
  std::string inner = "stty rows " + std::to_string(rows) + " cols " + std::to_string(columns) +
                      "; exec " + std::string(WINE64) + " cmd /c run.bat";
  int status = spawn(directory, {SCRIPT, "-qfec", inner, "/dev/null"}, {}, "", "/dev/null");
  unlink((directory + "/run.bat").c_str());
  return status;
}

Result run_tail(const std::string& directory, const std::string& tail) {
  e2e::write_file(directory + "/run.bat",
                  "@echo off\r\n" + windows_name(HUECOAT_EXE) + tail + "\r\n");
  std::string out = e2e::temp_directory() + "/out";
  Result r;
  r.status = spawn(directory, {WINE64, "cmd", "/c", "run.bat"}, {}, "/dev/null", out);
  r.out = e2e::read_file(out);
  unlink((directory + "/run.bat").c_str());
  return r;
}

Started start_paused(const std::string& directory, const std::vector<std::string>& words,
                     const std::string& pause_at) {
  Started s;
  s.out = e2e::temp_directory() + "/out";
  std::vector<std::string> args{WINE64, PAUSED_EXE};
  args.insert(args.end(), words.begin(), words.end());
  int silent[2] = {-1, -1};
  s.pid = start(directory, args, {"HUECOAT_PAUSE_AT=" + pause_at}, "/dev/null", s.out, silent);
  return s;
}

Started start_program(const std::string& directory, const std::vector<std::string>& args) {
  Started s;
  s.out = e2e::temp_directory() + "/out";
  std::vector<std::string> all{WINE64};
  all.insert(all.end(), args.begin(), args.end());
  int silent[2] = {-1, -1};
  s.pid = start(directory, all, {}, "/dev/null", s.out, silent);
  return s;
}

int wait_program(const Started& run) {
  return wait_status(run.pid);
}

bool wait_for_pause(const std::string& directory) {
  for (int i = 0; i < 6000; ++i) {
    if (e2e::exists(directory + "/PAUSED")) return true;
    usleep(10000);
  }
  return false;
}

Result resume(const std::string& directory, const Started& run) {
  unlink((directory + "/PAUSED").c_str());
  Result r;
  r.status = wait_status(run.pid);
  r.out = e2e::read_file(run.out);
  return r;
}

int run_batch(const std::string& directory, const std::string& lines) {
  e2e::write_file(directory + "/other.bat", "@echo off\r\n" + lines + "\r\n");
  int status = spawn(directory, {WINE64, "cmd", "/c", "other.bat"}, {}, "/dev/null", "/dev/null");
  unlink((directory + "/other.bat").c_str());
  return status;
}

std::string windows_name(const std::string& host_path) {
  std::string name = "Z:" + host_path;
  for (char& c : name)
    if (c == '/') c = '\\';
  return name;
}

void map_drive(char letter, const std::string& host_directory) {
  std::string link = prefix() + "/dosdevices/" + std::string(1, letter) + ":";
  unlink(link.c_str());
  if (symlink(host_directory.c_str(), link.c_str()) != 0) throw std::runtime_error("map_drive");
}

void unmap_drive(char letter) {
  std::string link = prefix() + "/dosdevices/" + std::string(1, letter) + ":";
  unlink(link.c_str());
}

std::string short_name(const std::string& host_path) {
  std::string d = e2e::temp_directory();
  std::string out = d + "/short";
  spawn(d, {WINE64, SHORTNAME_EXE, windows_name(host_path)}, {}, "/dev/null", out);
  std::string name = e2e::read_file(out);
  size_t slash = name.find_last_of('\\');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace wine
