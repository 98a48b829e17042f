// Runs the real program on a pseudo-terminal and reads what a terminal
// would show: every byte the program sends to the terminal goes through
// libvterm, whose screen is then read cell by cell.
#pragma once
#include <sys/types.h>
#include <termios.h>
#include <vterm.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace term {

struct Cell {
  std::string text = " ";  // the character, UTF-8
  int fg = -1;             // palette index; -1 is the terminal's default colour
  int bg = -1;
  bool bold = false;
};

struct Screen {
  int rows = 0, columns = 0;
  std::vector<std::vector<Cell>> cells;   // [row - 1][column - 1]
  int cursor_row = 0, cursor_column = 0;  // from 1
  bool cursor_visible = true;

  const Cell& at(int row, int column) const { return cells[size_t(row - 1)][size_t(column - 1)]; }
  // The characters of a row, trailing blanks left off.
  std::string row_text(int row) const;
  // Blank and in the default colours from `from` to the end of the row.
  bool blank_from(int row, int from = 1) const;
};

// A terminal of libvterm, fed with bytes.
class Terminal {
 public:
  Terminal(int rows, int columns);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void feed(const std::string& bytes);
  Screen screen() const;

  // What the bytes made the terminal do besides drawing: the window titles
  // they set, the strings it had no use for (an OSC 52 clipboard write, a
  // DCS, ...), and what it answered into the program's input.
  const std::vector<std::string>& titles() const { return titles_; }
  const std::vector<std::string>& strings() const { return strings_; }
  std::string answers();

 private:
  static int on_property(VTermProp property, VTermValue* value, void* self);
  static int on_osc(const char* command, size_t length, void* self);
  static int on_dcs(const char* command, size_t length, void* self);
  int rows_, columns_;
  VTerm* vt_;
  VTermScreen* screen_;
  bool cursor_visible_ = true;
  std::vector<std::string> titles_;
  std::vector<std::string> strings_;
};

// What a watching test may do while the program runs.
class Control {
 public:
  Control(int master, pid_t child, const std::string& output)
      : master_(master), child_(child), output_(output) {}
  // Everything the terminal has received so far.
  const std::string& output() const { return output_; }
  // Keys typed at the terminal.
  void type(const std::string& keys);
  void signal(int number);
  // A signal to the terminal's foreground process group, as the terminal
  // itself sends one.
  void signal_foreground(int number);
  // The terminal's local modes (ICANON, ECHO, ...) as the program set them.
  tcflag_t local_modes() const;

 private:
  int master_;
  pid_t child_;
  const std::string& output_;
};

struct Run {
  int rows = 25, columns = 80;
  std::string directory;  // the program's working directory
  std::vector<std::string> args;
  // The program's TERM and locale (LC_ALL); empty: not set.
  std::string term = "xterm";
  std::string locale = "C.UTF-8";
  // More of the program's environment, as NAME=VALUE (LC_CTYPE, LANG, ...).
  std::vector<std::string> environment;
  // A file that standard output goes to instead of the terminal.
  std::string standard_output;
  // A file that standard input comes from instead of the terminal.
  std::string standard_input;
  // Standard output a pipe that nobody reads any more.
  bool broken_standard_output = false;
  // The program as a job of an interactive shell, in a process group of
  // its own in the terminal's foreground: Ctrl-Z stops it, and then the
  // shell takes the terminal back and writes its prompt, kShellPrompt,
  // on a line of its own after the word Stopped; a line typed
  // then (fg) gives the program the terminal again and continues it. Its
  // end comes back as the exit status (128 + the signal that ended it).
  bool job_control = false;
  // The child is killed when it runs longer.
  std::chrono::milliseconds limit{20000};
  // Called after each piece of output, and every few milliseconds while
  // the program is silent.
  std::function<void(Control&)> watch;
};

// The prompt of the shell of a job-control run once the program has
// stopped, and what it writes when the program goes on.
constexpr char kShellPrompt[] = "shell$ ";
constexpr char kShellGoesOn[] = "huecoat fg";

struct Outcome {
  Screen screen;       // when the program had ended
  std::string output;  // every byte the terminal received
  bool exited = false;
  int exit_code = -1;
  int signal = 0;  // the signal that ended it, if one did
  bool timed_out = false;
  tcflag_t local_modes = 0;  // as the program left them
  // The terminal as the program left it, to try it out afterwards.
  std::shared_ptr<Terminal> terminal;
};

Outcome run(const Run& run);

// The screen that the first `length` bytes of a run's output make.
Screen replay(const Run& run, const std::string& output, size_t length);

}  // namespace term
