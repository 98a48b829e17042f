// SPDX-License-Identifier: MIT
#include "wine/wine_run.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/inotify.h>
#include <sys/personality.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "e2e/program.h"
#include "support/child_watch.h"

extern char** environ;

namespace wine {

namespace {

// The environment of a wine run: the fixture's prefix, no display, of
// wine's messages only its errors (why a process could not start), no
// NO87 from outside, and one locale whatever the caller's (wine takes its
// code pages from it).
std::vector<std::string> wine_environment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    if (s.rfind("NO87=", 0) == 0 || s.rfind("DISPLAY=", 0) == 0 || s.rfind("WINE", 0) == 0 ||
        s.rfind("LC_", 0) == 0 || s.rfind("LANG=", 0) == 0 || s.rfind("TERM=", 0) == 0)
      continue;
    env.push_back(s);
  }
  env.push_back("WINEPREFIX=" + prefix());
  env.push_back("WINEDEBUG=-all,err+all");
  env.push_back("WINEDLLOVERRIDES=mscoree,mshtml=");
  env.push_back("LC_ALL=C.UTF-8");
  env.push_back("TERM=xterm");
  // A variable that the run sets takes the place of the one above.
  for (const auto& e : extra) {
    std::string name = e.substr(0, e.find('=') + 1);
    for (auto& have : env)
      if (have.rfind(name, 0) == 0) have.clear();
    env.push_back(e);
  }
  env.erase(std::remove(env.begin(), env.end(), std::string()), env.end());
  return env;
}

std::string hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// wine64, the launcher, and one argument per step (see launch.cpp).
std::vector<std::string> launch(const std::vector<Step>& steps) {
  std::vector<std::string> args{WINE64, LAUNCH_EXE};
  for (const Step& s : steps) {
    std::string name = windows_name(s.program);
    args.push_back(std::string(1, char(s.mode)) + ":" + hex(name) + ":" +
                   hex("\"" + name + "\"" + s.tail));
  }
  return args;
}

std::string tail_of(const std::vector<std::string>& words) {
  std::string tail;
  for (const auto& w : words) tail += " " + w;
  return tail;
}

// A wine run's status once it ended; one that hangs is killed at its
// limit, with all it started, and the test fails saying so.
int wait_status(pid_t pid) {
  int status = huecoat::testing::WatchedChild(pid, "a wine run").reap().status;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Every process of wine maps its shared user data at one fixed address,
// inside the gigabyte above wine's loader where the kernel puts a
// process's heap at random: now and then the heap is there first, and the
// process dies before it runs (wine's launcher with status 1, a program it
// starts with error 1359). Wine and all it starts get the layout without
// randomness.
void fixed_layout() {
  int current = personality(0xffffffff);
  if (current != -1) personality(static_cast<unsigned long>(current) | ADDR_NO_RANDOMIZE);
}

[[noreturn]] void exec_in(const std::string& directory, const std::vector<std::string>& args,
                          std::vector<std::string> env) {
  if (chdir(directory.c_str()) != 0) _exit(120);
  // Nothing of the test's own: a wine program that outlives the test keeps
  // no descriptor of the run (a lock, a pipe that ctest reads).
  close_range(3, ~0U, 0);
  fixed_layout();
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

// Started in a session of its own, without a terminal: standard input from
// `input`, standard output and error to files.
pid_t start(const std::string& directory, const std::vector<std::string>& args,
            const std::vector<std::string>& environment, const std::string& input,
            const std::string& output, const std::string& error) {
  std::vector<std::string> env = wine_environment(environment);
  pid_t pid = fork();
  if (pid == 0) {
    int in = ::open(input.c_str(), O_RDONLY);
    int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = ::open(error.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0) _exit(121);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    setsid();
    exec_in(directory, args, env);
  }
  return pid;
}

Result run_steps(const std::string& directory, const std::vector<Step>& steps,
                 const std::vector<std::string>& environment, const std::string& input,
                 const std::vector<std::string>& traced = {}) {
  std::string out = e2e::temp_directory() + "/out", err = out + ".err";
  std::vector<std::string> args = traced;
  for (const std::string& a : launch(steps)) args.push_back(a);
  Result r;
  r.status = wait_status(start(directory, args, environment, input, out, err));
  r.out = e2e::read_file(out);
  r.err = e2e::read_file(err);
  // Neither the launcher nor the programs write there: what wine says when
  // a start failed is shown with the test's output.
  if (!r.err.empty()) std::cerr << "standard error of the wine run: " << r.err << "\n";
  return r;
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
  return run_steps(directory, {{Step::kWait, HUECOAT_EXE, tail_of(words)}}, environment, input);
}

bool can_trace() {
  return access(STRACE, X_OK) == 0;
}

Result run_traced(const std::string& directory, const std::vector<std::string>& words,
                  const std::vector<std::string>& strace_options) {
  std::vector<std::string> traced{STRACE, "-f", "-qq", "-o", "/dev/null"};
  traced.insert(traced.end(), strace_options.begin(), strace_options.end());
  return run_steps(directory, {{Step::kWait, HUECOAT_EXE, tail_of(words)}}, {}, "/dev/null",
                   traced);
}

Result run_into_closed_pipe(const std::string& directory, const std::vector<std::string>& words) {
  std::string err = e2e::temp_directory() + "/err";
  std::vector<std::string> args = launch({{Step::kWait, HUECOAT_EXE, tail_of(words)}});
  std::vector<std::string> env = wine_environment({});
  int ends[2];
  if (pipe(ends) != 0) return Result{};
  pid_t pid = fork();
  if (pid == 0) {
    int in = ::open("/dev/null", O_RDONLY);
    int error = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || error < 0) _exit(121);
    dup2(in, 0);
    dup2(ends[1], 1);
    dup2(error, 2);
    setsid();
    exec_in(directory, args, env);
  }
  // No reader from the start: every write to the pipe fails.
  close(ends[0]);
  close(ends[1]);
  Result r;
  r.status = wait_status(pid);
  r.err = e2e::read_file(err);
  return r;
}

Result run_utf8(const std::string& directory, const std::vector<std::string>& words) {
  return run_steps(directory, {{Step::kWaitUtf8, HUECOAT_EXE, tail_of(words)}}, {}, "/dev/null");
}

Result run_tail(const std::string& directory, const std::string& tail) {
  return run_steps(directory, {{Step::kWait, HUECOAT_EXE, tail}}, {}, "/dev/null");
}

Result run_program(const std::string& directory, const std::string& program,
                   const std::string& tail) {
  return run_steps(directory, {{Step::kWait, program, tail}}, {}, "/dev/null");
}

int run_in_console(const std::string& directory, const std::vector<Step>& steps, int rows,
                   int columns, const std::vector<std::string>& environment) {
  std::vector<std::string> args = launch(steps), env = wine_environment(environment);
  struct winsize size = {};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  int terminal = -1;
  // wine makes the console on the terminal that it finds as its standard
  // handles.
  pid_t pid = forkpty(&terminal, nullptr, nullptr, &size);
  if (pid < 0) return -1;
  if (pid == 0) exec_in(directory, args, env);
  // What wine draws on the terminal is read until the launcher has ended
  // (a full terminal would stop the console), and only its last part kept,
  // to be shown should the run hang. A program of the prefix that outlives
  // the launcher may keep the terminal open; the end is the launcher's,
  // seen through a descriptor of its process.
  huecoat::testing::WatchedChild launcher(pid, "a wine run in a console");
  std::string shown;
  char buffer[4096];
  while (launcher.wait(terminal) == huecoat::testing::WatchedChild::Event::kReadable) {
    ssize_t n = read(terminal, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, size_t(n));
    if (shown.size() > 2000) shown.erase(0, shown.size() - 2000);
  }
  huecoat::testing::Ended end = launcher.reap();
  close(terminal);
  if (end.hung) {
    static const std::regex kControl("\x1b\\[[0-9;?]*[A-Za-z]|\x1b\\][^\x07]*\x07");
    std::cerr << "the console showed last, its control sequences left out:\n"
              << std::regex_replace(shown, kControl, "") << "\n";
  }
  return WIFEXITED(end.status) ? WEXITSTATUS(end.status) : 128 + WTERMSIG(end.status);
}

Started start_paused(const std::string& directory, const std::vector<std::string>& words,
                     const std::string& pause_at) {
  Started s;
  s.out = e2e::temp_directory() + "/out";
  s.pid = start(directory, launch({{Step::kWait, PAUSED_EXE, tail_of(words)}}),
                {"HUECOAT_PAUSE_AT=" + pause_at}, "/dev/null", s.out, "/dev/null");
  return s;
}

Result run_interrupted(const std::string& directory, const std::vector<std::string>& words,
                       const std::string& pause_at) {
  Result r;
  r.status = run_in_console(directory, {{Step::kCtrlCPaused, PAUSED_EXE, tail_of(words)}}, 25, 80,
                            {"HUECOAT_PAUSE_AT=" + pause_at});
  return r;
}

Started start_program(const std::string& directory, const std::string& program,
                      const std::string& tail) {
  Started s;
  s.out = e2e::temp_directory() + "/out";
  s.pid =
      start(directory, launch({{Step::kWait, program, tail}}), {}, "/dev/null", s.out, "/dev/null");
  return s;
}

int wait_program(const Started& run) {
  return wait_status(run.pid);
}

bool wait_for_file(const std::string& directory, const std::string& name, const Started& by) {
  int changes = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  inotify_add_watch(changes, directory.c_str(), IN_CREATE | IN_MOVED_TO);
  huecoat::testing::WatchedChild run(by.pid, "a wine run");
  bool found = false;
  while (!(found = e2e::exists(directory + "/" + name)) &&
         run.wait(changes) == huecoat::testing::WatchedChild::Event::kReadable) {
    char events[4096];
    while (read(changes, events, sizeof events) > 0) {
    }
  }
  close(changes);
  return found;
}

bool wait_for_pause(const std::string& directory, const Started& run) {
  return wait_for_file(directory, "PAUSED", run);
}

Result resume(const std::string& directory, const Started& run) {
  unlink((directory + "/PAUSED").c_str());
  Result r;
  r.status = wait_status(run.pid);
  r.out = e2e::read_file(run.out);
  return r;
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

std::string scratch_entry(const std::string& directory) {
  std::string found;
  if (DIR* d = opendir(directory.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name).rfind(".huecoat-", 0) == 0) found = e->d_name;
    closedir(d);
  }
  return found;
}

std::string short_name(const std::string& host_path) {
  std::string d = e2e::temp_directory();
  // The path in UTF-8: it may hold what the OEM code page lacks.
  std::string tail = " \"" + windows_name(host_path) + "\"";
  std::string name = run_steps(d, {{Step::kWaitUtf8, SHORTNAME_EXE, tail}}, {}, "/dev/null").out;
  size_t slash = name.find_last_of('\\');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

}  // namespace wine
