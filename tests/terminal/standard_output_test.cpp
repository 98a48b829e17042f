// Wherever standard output goes, the run answers one question the same way
// throughout: is it the display's terminal? Then the lines are shown there;
// if not, each goes to standard output followed by its line end. Either
// way a terminal never gets what the console would drop (a title, a DCS).
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "e2e/program.h"
#include "support/expected_output.h"
#include "terminal/pty_terminal.h"

extern char** environ;

namespace {

using expected::decorated;

// Where the program's standard output is, its controlling terminal A aside.
enum class Output {
  kDisplay,            // A itself
  kFile,               // a file
  kPipe,               // a pipe the test reads
  kOtherTerminal,      // a second pseudo-terminal B, nobody's controlling one
  kNoSessionTerminal,  // B, in a process that has no controlling terminal
};

struct Seen {
  std::string a, b, pipe, file;  // every byte each of them received
  int status = -1;
  bool timed_out = false;
};

struct Pty {
  int master = -1, slave = -1;
};

Pty open_pty() {
  Pty p;
  struct winsize size {};
  size.ws_row = 25;
  size.ws_col = 80;
  if (openpty(&p.master, &p.slave, nullptr, nullptr, &size) != 0) ADD_FAILURE() << errno;
  return p;
}

[[noreturn]] void exec_run(const std::string& directory, Output where, const Pty& a, const Pty& b,
                           int pipe_end, const std::string& file) {
  setsid();
  int out = -1, in = -1;
  if (where == Output::kNoSessionTerminal) {
    in = ::open("/dev/null", O_RDONLY);
    out = b.slave;
  } else {
    if (ioctl(a.slave, TIOCSCTTY, 0) != 0) _exit(120);
    in = a.slave;
    out = where == Output::kDisplay         ? a.slave
          : where == Output::kOtherTerminal ? b.slave
          : where == Output::kPipe          ? pipe_end
                                   : ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  }
  int err = ::open("/dev/null", O_WRONLY);
  if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
    _exit(121);
  closefrom(3);
  if (chdir(directory.c_str()) != 0) _exit(122);
  for (int s : {SIGTERM, SIGHUP, SIGINT, SIGPIPE}) signal(s, SIG_DFL);
  std::vector<std::string> env = {"TERM=xterm", "LC_ALL=C.UTF-8"};
  for (char** e = environ; *e != nullptr; ++e) {
    std::string v = *e;
    if (v.rfind("TERM=", 0) != 0 && v.rfind("LC_", 0) != 0 && v.rfind("LANG=", 0) != 0 &&
        v.rfind("NO87=", 0) != 0)
      env.push_back(v);
  }
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(HUECOAT_BINARY), const_cast<char*>("NEWS.TXT"),
                  const_cast<char*>("31"), nullptr};
  execve(HUECOAT_BINARY, argv, envp.data());
  _exit(127);
}

// One run on NEWS.TXT in `directory`, every output read to its end.
Seen run_with_output(const std::string& directory, Output where) {
  Seen seen;
  Pty a = where == Output::kNoSessionTerminal ? Pty{} : open_pty();
  Pty b =
      where == Output::kOtherTerminal || where == Output::kNoSessionTerminal ? open_pty() : Pty{};
  int pipe_ends[2] = {-1, -1};
  if (where == Output::kPipe && pipe(pipe_ends) != 0) ADD_FAILURE() << errno;
  std::string file = directory + ".out";
  pid_t child = fork();
  if (child == 0) exec_run(directory, where, a, b, pipe_ends[1], file);
  for (int fd : {a.slave, b.slave, pipe_ends[1]})
    if (fd >= 0) close(fd);

  struct Source {
    int fd;
    std::string* into;
  } sources[] = {{a.master, &seen.a}, {b.master, &seen.b}, {pipe_ends[0], &seen.pipe}};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    std::vector<pollfd> open;
    for (const Source& s : sources)
      if (s.fd >= 0) open.push_back({s.fd, POLLIN, 0});
    if (open.empty()) break;
    if (std::chrono::steady_clock::now() > deadline) {
      seen.timed_out = true;
      kill(child, SIGKILL);
      break;
    }
    if (poll(open.data(), open.size(), 100) < 0 && errno != EINTR) break;
    for (const pollfd& p : open) {
      if (p.revents == 0) continue;
      for (Source& s : sources) {
        if (s.fd != p.fd) continue;
        char buffer[4096];
        ssize_t n = ::read(s.fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // EIO: no one holds the terminal's other side any more.
        if (n <= 0) {
          close(s.fd);
          s.fd = -1;
        } else {
          s.into->append(buffer, size_t(n));
        }
      }
    }
  }
  for (const Source& s : sources)
    if (s.fd >= 0) close(s.fd);
  int status = 0;
  waitpid(child, &status, 0);
  seen.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (where == Output::kFile) seen.file = e2e::read_file(file);
  unlink(file.c_str());  // beside the run's directory, which its cleanup removes
  return seen;
}

// A terminal's output processing may put a CR before each LF.
std::string without_added_returns(std::string text) {
  for (size_t at; (at = text.find("\r\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

size_t count_of(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++count;
  return count;
}

TEST(StandardOutput, ATerminalGetsEachLineOnceWithItsLineEndNothingDropped) {
  const std::vector<std::string> lines = {"Hello\x1b]0;PWNED\x07there", "World",
                                          "\x1bP$qm\x1b\\dcs"};
  // The lines as a terminal is sent them, the dropped sequences gone.
  const std::vector<std::string> shown = {"Hellothere", "World", "dcs"};
  struct Case {
    const char* what;
    Output where;
  } cases[] = {
      {"the controlling terminal", Output::kDisplay},
      {"a file", Output::kFile},
      {"a pipe", Output::kPipe},
      {"a second terminal", Output::kOtherTerminal},
      {"a terminal without a controlling terminal", Output::kNoSessionTerminal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = e2e::temp_directory();
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    e2e::write_file(dir + "/NEWS.TXT", text);
    Seen seen = run_with_output(dir, c.where);
    ASSERT_FALSE(seen.timed_out);
    EXPECT_EQ(seen.status, 0);
    std::string rewritten;
    for (const std::string& l : lines) rewritten += decorated("31", l) + "\r\n";
    EXPECT_EQ(e2e::read_file(dir + "/NEWS.TXT"), rewritten);

    const std::string b = without_added_returns(seen.b);
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE(shown[i]);
      bool on_terminal = c.where != Output::kFile && c.where != Output::kPipe;
      std::string line = decorated("31", on_terminal ? shown[i] : lines[i]);
      std::string all = seen.a + b + seen.pipe + seen.file;
      EXPECT_EQ(count_of(all, line), 1u);
      if (c.where == Output::kDisplay) {
        // On the display a line ends where the next begins: on the next row.
        term::Terminal screen(25, 80);
        screen.feed(seen.a);
        EXPECT_EQ(screen.screen().row_text(int(i) + 1), shown[i]);
      } else {
        EXPECT_EQ(count_of(all, line + "\r\n"), 1u);
      }
    }
    for (const std::string* terminal : {&seen.a, &seen.b}) {
      term::Terminal t(25, 80);
      t.feed(*terminal);
      EXPECT_TRUE(t.titles().empty());
      EXPECT_TRUE(t.strings().empty());
      EXPECT_EQ(t.answers(), "");
      for (const char* gone : {"PWNED", "\x1b]", "\x1bP", "$q"})
        EXPECT_EQ(terminal->find(gone), std::string::npos) << gone;
    }
  }
}

}  // namespace
