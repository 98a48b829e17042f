/*
 * Drives DOSBox from the host through a temporary folder whose subfolders are mounted as DOS
 * drives. Files are put there at once, while commands only gather in a list until `run` writes
 * them out as one batch file and waits for the emulator to end. Results come back as files too:
 * RC.BAT adds exit codes to RC.TXT, and the snapshot helper leaves binary screens that are parsed
 * here. So inputs and commands must come before `run`, results are read after it, and everything
 * goes when the object is destroyed.
 */
#include "dosbox/dosbox_run.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/files.h"

namespace dosbox {

namespace {

using files::read_file;
using files::write_file;

std::string quoted(const std::string& s) {
  return "'" + s + "'";
}

void copy_tool(const std::string& from, const std::string& to) {
  std::string bytes = read_file(from);
  if (bytes.empty()) throw std::runtime_error("missing " + from);
  write_file(to, bytes);
}

// IF ERRORLEVEL n is true for every code of n or more: one line per code
// finds the exact one.
std::string exit_code_batch() {
  // Called as CALL RC.BAT NAME after a program that ended with 53, only the line for 53 passes
  // both tests and adds NAME=53 to RC.TXT. 255 stands apart because it is the highest code, so no
  // upper test is needed.
  std::string b = "@ECHO OFF\r\n";
  for (int k = 0; k < 255; ++k)
    b += "IF ERRORLEVEL " + std::to_string(k) + " IF NOT ERRORLEVEL " + std::to_string(k + 1) +
         " ECHO %1=" + std::to_string(k) + ">>C:\\RC.TXT\r\n";
  b += "IF ERRORLEVEL 255 ECHO %1=255>>C:\\RC.TXT\r\n";
  return b;
}

}  // namespace

// Each cell is two bytes, character then attribute: with 80 columns, row 2 starts at byte 160 and
// its first attribute is byte 161. `row` must lie within 1 to `rows`.
std::string Screen::text(int row) const {
  std::string s;
  for (int c = 0; c < columns; ++c) s += char(cells[size_t(((row - 1) * columns + c) * 2)]);
  return s;
}

std::string Screen::attributes(int row) const {
  std::string s;
  for (int c = 0; c < columns; ++c) s += char(cells[size_t(((row - 1) * columns + c) * 2 + 1)]);
  return s;
}

Machine::Machine() {
  // mkdtemp writes the final name over the X's, so this must be a writable array.
  char pattern[] = "/tmp/hcdosbox.XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
  root_ = pattern;
  for (const char* d : {"/c", "/d", "/home", "/c/BIN"}) mkdir((root_ + d).c_str(), 0755);
  copy_tool(HUECOAT_COM, root_ + "/c/BIN/HUECOAT.COM");
  copy_tool(SNAPSCR_COM, root_ + "/c/BIN/SNAPSCR.COM");
  copy_tool(KEYFEED_COM, root_ + "/c/BIN/KEYFEED.COM");
  copy_tool(HPROBE_COM, root_ + "/c/BIN/HPROBE.COM");
  write_file(root_ + "/c/BIN/RC.BAT", exit_code_batch());
}

Machine::~Machine() {
  std::string cmd = "rm -rf " + quoted(root_);
  if (system(cmd.c_str()) != 0) {
  }
}

// For drive 'D', SUB\A.TXT becomes d/SUB/A.TXT under the temporary root.
std::string Machine::host(const std::string& path, char drive) const {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  return root_ + "/" + char(tolower(drive)) + "/" + p;
}

void Machine::write(const std::string& path, const std::string& bytes, char drive) {
  write_file(host(path, drive), bytes);
}

std::string Machine::read(const std::string& path, char drive) const {
  return read_file(host(path, drive));
}

bool Machine::exists(const std::string& path, char drive) const {
  struct stat st;
  return stat(host(path, drive).c_str(), &st) == 0;
}

std::string Machine::listing(const std::string& directory, char drive) const {
  std::string s;
  for (const auto& n : files::entries_of(host(directory, drive))) s += (s.empty() ? "" : " ") + n;
  return s;
}

void Machine::make_directory(const std::string& path, char drive) {
  mkdir(host(path, drive).c_str(), 0755);
}

void Machine::command(const std::string& line) {
  batch_.push_back(line);
}

// The directory is made on the host now, the rest is queued. RC.BAT must follow the program
// directly, before another one sets a new exit code, and without CALL control would not return to
// the main batch. Commands queued later still start in this directory.
void Machine::huecoat(const std::string& directory, const std::string& tail,
                      const std::string& redirection) {
  make_directory(directory);
  command("CD \\" + directory);
  command("HUECOAT" + (tail.empty() ? "" : " " + tail) + redirection);
  command("CALL RC.BAT " + directory);
}

void Machine::snapshot(const std::string& name) {
  command("SNAPSCR C:\\" + name);
}

bool Machine::run(int seconds) {
  std::string batch = "@ECHO OFF\r\nPATH C:\\BIN;Z:\\\r\n";
  for (const auto& line : batch_) batch += line + "\r\n";
  batch += "EXIT\r\n";
  write_file(root_ + "/c/RUN.BAT", batch);
  // Sound, joystick and the other devices off; a fixed speed is quicker and
  // steadier than max.
  std::string conf =
      "[sdl]\nfullscreen=false\n"
      "[dosbox]\nmachine=svga_s3\nmemsize=4\n"
      "[cpu]\ncore=normal\ncycles=fixed 200000\n"
      "[mixer]\nnosound=true\n"
      "[sblaster]\nsbtype=none\n[gus]\ngus=false\n"
      "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
      "[midi]\nmpu401=none\n[joystick]\njoysticktype=none\n"
      "[dos]\nxms=false\nems=false\numb=false\n"
      "[autoexec]\n@echo off\n"
      "mount c " +
      root_ +
      "/c\n"
      "mount d " +
      root_ +
      "/d\n"
      "c:\nCALL C:\\RUN.BAT\nexit\n";
  write_file(root_ + "/dosbox.conf", conf);
  // HOME points into the temporary root, which keeps the user's own settings out of the run. When
  // the time is up, timeout kills DOSBox and the status is not 0.
  std::string cmd = "cd " + quoted(root_) + " && HOME=" + quoted(root_ + "/home") +
                    " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -s KILL " +
                    std::to_string(seconds) + " " + DOSBOX_BINARY + " -conf dosbox.conf" +
                    " > dosbox.log 2>&1 < /dev/null";
  return system(cmd.c_str()) == 0;
}

int Machine::exit_code(const std::string& directory) const {
  std::istringstream lines(read_file(root_ + "/c/RC.TXT"));
  // The = in the key keeps NAMES from matching a line for NAMES2. If a directory was recorded more
  // than once, the last code counts.
  std::string line, key = directory + "=";
  int code = -1;
  while (std::getline(lines, line))
    if (line.rfind(key, 0) == 0) code = atoi(line.c_str() + key.size());
  return code;
}

Screen Machine::screen(const std::string& name) const {
  std::string bytes = read_file(host(name, 'C'));
  Screen s;
  constexpr size_t kHeader = 24;
  if (bytes.size() < kHeader) return s;
  auto byte = [&](size_t i) { return uint8_t(bytes[i]); };
  s.psp = uint16_t(byte(0) | byte(1) << 8);
  s.columns = byte(2);
  s.rows = byte(3);
  // The snapshot counts the cursor position from 0, `Screen` from 1.
  s.cursor_row = byte(4) + 1;
  s.cursor_column = byte(5) + 1;
  s.cursor_shape = uint16_t(byte(6) | byte(7) << 8);
  for (size_t i = 0; i < 3; ++i)
    s.vectors[i] = uint32_t(byte(8 + 4 * i) | byte(9 + 4 * i) << 8 | byte(10 + 4 * i) << 16 |
                            byte(11 + 4 * i) << 24);
  s.break_checking = byte(20) != 0;
  s.cells.assign(bytes.begin() + kHeader, bytes.end());
  // Too few cells for the stated size, under 4000 bytes for 80 by 25, gives 0 rows, so callers
  // check `rows` before they read any text.
  if (s.cells.size() < size_t(s.columns * s.rows * 2)) s.rows = 0;
  return s;
}

std::string Machine::log() const {
  std::string l = read_file(root_ + "/dosbox.log");
  return l.size() > 2000 ? l.substr(l.size() - 2000) : l;
}

}  // namespace dosbox
