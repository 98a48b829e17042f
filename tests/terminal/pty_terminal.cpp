/*
 * Starts the program under test on a new pseudo-terminal, draws what it writes there with
 * libvterm, and hands back the final screen and how the process ended. The forked child either
 * becomes the program or stays as a small shell that forks it. Meanwhile the parent reads the
 * terminal's master side, records and draws each piece, then gives the watching test its turn.
 * Once the terminal closes, the line modes are read, the child is reaped and the screen is copied
 * out. A replay draws a prefix of the recorded bytes on a fresh terminal.
 */
#include "terminal/pty_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/pidfd.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

extern char** environ;

namespace term {

namespace {

// Encodes one code point in one to four bytes, the lead byte telling the length. U+2554 takes the
// three-byte branch: 0xE0 | 2, 0x80 | 0x15, 0x80 | 0x14, which is E2 95 94.
std::string utf8(uint32_t c) {
  std::string s;
  if (c < 0x80) {
    s += char(c);
  } else if (c < 0x800) {
    s += char(0xC0 | (c >> 6));
    s += char(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += char(0xE0 | (c >> 12));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  } else {
    s += char(0xF0 | (c >> 18));
    s += char(0x80 | ((c >> 12) & 0x3F));
    s += char(0x80 | ((c >> 6) & 0x3F));
    s += char(0x80 | (c & 0x3F));
  }
  return s;
}

// The default test comes first because libvterm flags a default colour on top of its indexed or
// RGB form, so it would otherwise come out as an ordinary colour. Bit 24 puts direct colours above
// every palette index.
int colour_index(const VTermColor& colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return -1;
  if (VTERM_COLOR_IS_INDEXED(&colour)) return colour.indexed.idx;
  // The program never asks for direct colours; keep them apart from all else.
  return 0x1000000 | (colour.rgb.red << 16) | (colour.rgb.green << 8) | colour.rgb.blue;
}

// Runs in the forked child and never returns. Each setup step that fails has its own exit status,
// 120 to 123, and a failed execve gives 127, so the outcome's exit code tells where it stopped.
[[noreturn]] void exec_program(const Run& run) {
  if (chdir(run.directory.c_str()) != 0) _exit(120);
  if (!run.standard_input.empty()) {
    int in = ::open(run.standard_input.c_str(), O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0) _exit(123);
  }
  if (!run.standard_output.empty()) {
    // Opened after the chdir, so a relative path is taken from the run's directory.
    int out = ::open(run.standard_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || dup2(out, 1) < 0) _exit(121);
    close(out);
  }
  if (run.broken_standard_output) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0 || dup2(pipe_ends[1], 1) < 0) _exit(122);
    // No other process holds this pipe, so with its read end closed every write to standard output
    // meets a broken pipe.
    close(pipe_ends[0]);
    close(pipe_ends[1]);
  }
  // The program starts as from a shell: default signal handling, nothing
  // blocked, and no core file when SIGQUIT ends it.
  for (int s : {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGPIPE}) signal(s, SIG_DFL);
  // The signal mask survives execve, so it has to be emptied here.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct rlimit no_core {};
  setrlimit(RLIMIT_CORE, &no_core);
  std::vector<char*> argv{const_cast<char*>(HUECOAT_BINARY)};
  for (const auto& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) {
    // Variables that the run decides itself are not inherited from the tests' environment. The '='
    // in each name keeps a longer name with the same beginning from matching.
    bool own = false;
    for (const char* name : {"NO87=", "TERM=", "LC_ALL=", "LC_CTYPE=", "LANG="})
      own = own || strncmp(*e, name, strlen(name)) == 0;
    if (!own) envp.push_back(*e);
  }
  // Named locals, because envp only points into them and they must live until execve.
  std::string term = "TERM=" + run.term, locale = "LC_ALL=" + run.locale;
  if (!run.term.empty()) envp.push_back(const_cast<char*>(term.c_str()));
  if (!run.locale.empty()) envp.push_back(const_cast<char*>(locale.c_str()));
  for (const std::string& e : run.environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  execve(HUECOAT_BINARY, argv.data(), envp.data());
  _exit(127);
}

// A shell's job control, in short: the program in a group of its own in
// the terminal's foreground; at its stop the terminal back to the shell,
// which says so, reads a line and lets the program go on.
[[noreturn]] void run_as_job(const Run& run) {
  // Once the job has the foreground, this shell is a background process, and its own tcsetpgrp
  // would stop it with SIGTTOU.
  signal(SIGTTOU, SIG_IGN);
  signal(SIGTSTP, SIG_IGN);
  pid_t job = fork();
  if (job < 0) _exit(124);
  if (job == 0) {
    // Parent and child both set the group and the foreground, so it does not matter which of them
    // runs first after the fork.
    setpgid(0, 0);
    tcsetpgrp(0, getpid());
    // Only after tcsetpgrp, which the child calls from a background group. Ignored signals stay
    // ignored across execve, so without this Ctrl-Z could not stop the program by default.
    signal(SIGTTOU, SIG_DFL);
    signal(SIGTSTP, SIG_DFL);
    exec_program(run);
  }
  setpgid(job, job);
  tcsetpgrp(0, job);
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WUNTRACED) < 0) {
      if (errno == EINTR) continue;
      _exit(125);
    }
    if (WIFEXITED(status)) _exit(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) _exit(128 + WTERMSIG(status));
    // The shell must be in the foreground before it reads, or the read would stop it with SIGTTIN.
    tcsetpgrp(0, getpgrp());
    const std::string stopped = std::string("\n[1]+  Stopped\n") + kShellPrompt;
    if (::write(1, stopped.data(), stopped.size()) < 0) _exit(126);
    char c = 0;
    while (::read(0, &c, 1) == 1 && c != '\n') {
    }
    const std::string goes_on = std::string(kShellGoesOn) + "\n";
    if (::write(1, goes_on.data(), goes_on.size()) < 0) _exit(126);
    // Foreground first, then SIGCONT: a program that woke in the background could be stopped again
    // as soon as it touched the terminal.
    tcsetpgrp(0, job);
    kill(-job, SIGCONT);
  }
}

}  // namespace

std::string Screen::row_text(int row) const {
  std::string s;
  for (const Cell& c : cells[size_t(row - 1)]) s += c.text;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A `from` beyond the last column leaves nothing to check and counts as blank.
bool Screen::blank_from(int row, int from) const {
  for (int c = from; c <= columns; ++c) {
    const Cell& cell = at(row, c);
    if (cell.text != " " || cell.fg != -1 || cell.bg != -1 || cell.bold) return false;
  }
  return true;
}

Terminal::Terminal(int rows, int columns)
    : rows_(rows), columns_(columns), vt_(vterm_new(rows, columns)) {
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // Static because libvterm keeps the pointer rather than a copy. All terminals share the table,
  // and `this` tells them apart.
  static VTermScreenCallbacks callbacks{};
  // Version 0.1.4 has no getter for the cursor's visibility: it is told.
  callbacks.settermprop = &Terminal::on_property;
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  static VTermParserCallbacks unknown{};
  unknown.osc = &Terminal::on_osc;
  unknown.dcs = &Terminal::on_dcs;
  vterm_screen_set_unrecognised_fallbacks(screen_, &unknown, this);
  vterm_screen_reset(screen_, 1);
}

Terminal::~Terminal() {
  vterm_free(vt_);
}

int Terminal::on_property(VTermProp property, VTermValue* value, void* self) {
  Terminal* t = static_cast<Terminal*>(self);
  if (property == VTERM_PROP_CURSORVISIBLE) t->cursor_visible_ = value->boolean != 0;
  // OSC 0 sets both the icon name and the title, so it adds two entries.
  if (property == VTERM_PROP_TITLE || property == VTERM_PROP_ICONNAME)
    t->titles_.emplace_back(value->string != nullptr ? value->string : "");
  return 1;
}

int Terminal::on_osc(const char* command, size_t length, void* self) {
  static_cast<Terminal*>(self)->strings_.push_back("OSC " + std::string(command, length));
  return 1;
}

int Terminal::on_dcs(const char* command, size_t length, void* self) {
  static_cast<Terminal*>(self)->strings_.push_back("DCS " + std::string(command, length));
  return 1;
}

// Reading empties libvterm's buffer, so a second call returns only what was answered since.
std::string Terminal::answers() {
  std::string out;
  char buffer[256];
  size_t n;
  while ((n = vterm_output_read(vt_, buffer, sizeof buffer)) > 0) out.append(buffer, n);
  return out;
}

// The parser keeps its state between calls, so a sequence split over two reads is still
// understood.
void Terminal::feed(const std::string& bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
}

Screen Terminal::screen() const {
  Screen s;
  s.rows = rows_;
  s.columns = columns_;
  s.cells.assign(size_t(rows_), std::vector<Cell>(size_t(columns_)));
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < columns_; ++c) {
      VTermScreenCell cell;
      vterm_screen_get_cell(screen_, VTermPos{r, c}, &cell);
      Cell& out = s.cells[size_t(r)][size_t(c)];
      out.text.clear();
      // A cell holds a base character and any combining ones, ended by a zero unless the array is
      // full.
      for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i)
        out.text += utf8(cell.chars[i]);
      if (out.text.empty()) out.text = " ";
      out.fg = colour_index(cell.fg, true);
      out.bg = colour_index(cell.bg, false);
      out.bold = cell.attrs.bold != 0;
    }
  VTermPos cursor;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &cursor);
  s.cursor_row = cursor.row + 1;
  s.cursor_column = cursor.col + 1;
  s.cursor_visible = cursor_visible_;
  return s;
}

// The bytes pass through the terminal's line discipline, so "\x03" becomes SIGINT while ISIG is
// set and a plain byte otherwise.
void Control::type(const std::string& keys) {
  if (::write(master_, keys.data(), keys.size()) < 0) {
    // The program may have gone already; then nobody reads the keys.
  }
}

// In a job-control run this process is the shell, not the program; signal_foreground reaches the
// program there.
void Control::signal(int number) {
  kill(child_, number);
}

void Control::signal_foreground(int number) {
  pid_t group = tcgetpgrp(master_);
  // Negated, a group of -1 would address process 1 and a group of 0 the tests' own group.
  if (group > 0) kill(-group, number);
}

tcflag_t Control::local_modes() const {
  struct termios modes {};
  tcgetattr(master_, &modes);
  return modes.c_lflag;
}

Outcome run(const Run& run) {
  Outcome outcome;
  outcome.terminal = std::make_shared<Terminal>(run.rows, run.columns);
  struct winsize size {};
  size.ws_row = static_cast<unsigned short>(run.rows);
  size.ws_col = static_cast<unsigned short>(run.columns);
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) return outcome;
  if (child == 0) {
    if (run.job_control) run_as_job(run);
    exec_program(run);
  }

  // Control refers to outcome.output itself, so the watcher sees it grow.
  Control control(master, child, outcome.output);
  auto deadline = std::chrono::steady_clock::now() + run.limit;
  char buffer[65536];
  for (;;) {
    auto now = std::chrono::steady_clock::now();
    if (now > deadline && !outcome.timed_out) {
      // Set once, so the kill is sent once; the loop goes on for up to five seconds to collect the
      // remaining output, without calling the watcher.
      outcome.timed_out = true;
      kill(child, SIGKILL);
    }
    if (now > deadline + std::chrono::seconds(5)) break;  // the terminal never closed
    struct pollfd p {
      master, POLLIN, 0
    };
    // The 20 ms wait is what lets the watcher run while the program is silent.
    int ready = poll(&p, 1, 20);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) {
      ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      // EIO: every holder of the terminal's other side has closed it.
      if (n <= 0) break;
      std::string piece(buffer, size_t(n));
      outcome.output += piece;
      outcome.terminal->feed(piece);
    }
    if (run.watch && !outcome.timed_out) run.watch(control);
  }
  // Needs the master, so it comes before the close.
  outcome.local_modes = control.local_modes();
  close(master);

  // Its end, told by a descriptor of the process, or its limit.
  int ended = pidfd_open(child, 0);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    struct pollfd end {
      ended, POLLIN, 0
    };
    // Only a poll interrupted by a signal goes round again, with the time left worked out anew.
    if (ended < 0 || left.count() <= 0 || poll(&end, 1, int(left.count())) >= 0 || errno != EINTR)
      break;
  }
  int status = 0;
  // With WNOHANG, 0 means the child is still running after its limit, and it is then killed.
  pid_t reaped = ended >= 0 ? waitpid(child, &status, WNOHANG) : 0;
  if (ended >= 0) close(ended);
  if (ended >= 0 && reaped == 0) {
    outcome.timed_out = true;
    kill(child, SIGKILL);
  }
  // Collects a child just killed, or one for which no descriptor could be opened.
  if (reaped != child) waitpid(child, &status, 0);
  outcome.exited = WIFEXITED(status);
  outcome.exit_code = outcome.exited ? WEXITSTATUS(status) : -1;
  outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  outcome.screen = outcome.terminal->screen();
  return outcome;
}

Screen replay(const Run& run, const std::string& output, size_t length) {
  Terminal t(run.rows, run.columns);
  t.feed(output.substr(0, length));
  return t.screen();
}

}  // namespace term
