// Runs HUECOAT.COM under a headless DOSBox: host folders as drives C: and
// D:, a batch of commands, then the files, exit codes and screens it left.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

namespace dosbox {

// A text screen as the snapshot helper wrote it.
struct Screen {
  uint16_t psp = 0;  // the helper's own PSP segment
  int columns = 0;
  int rows = 0;
  int cursor_row = 0;  // from 1
  int cursor_column = 0;
  uint16_t cursor_shape = 0;
  uint32_t vectors[3] = {};  // INT 0, INT 4, INT 24h as segment:offset
  bool break_checking = false;
  std::vector<uint8_t> cells;  // character, attribute, row by row

  // The characters and the attributes of row `row` (from 1).
  std::string text(int row) const;
  std::string attributes(int row) const;
};

class Machine {
 public:
  Machine();
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Files on the drives, by DOS path without the drive ("CASE\\NEWS.TXT").
  void write(const std::string& path, const std::string& bytes, char drive = 'C');
  std::string read(const std::string& path, char drive = 'C') const;
  bool exists(const std::string& path, char drive = 'C') const;
  // The names in a directory, sorted, joined with blanks.
  std::string listing(const std::string& directory, char drive = 'C') const;
  void make_directory(const std::string& path, char drive = 'C');

  // A line of the batch that DOSBox runs.
  void command(const std::string& line);
  // HUECOAT in its own directory C:\<directory>, with `redirection` after
  // the tail; then its exit code is recorded under `directory`.
  void huecoat(const std::string& directory, const std::string& tail,
               const std::string& redirection = "");
  // The snapshot helper writes the screen to C:\<name>.
  void snapshot(const std::string& name);

  // Runs DOSBox on the batch; false when it did not end in time.
  bool run(int seconds = 60);
  // The exit code recorded under `directory`, -1 when none was.
  int exit_code(const std::string& directory) const;
  Screen screen(const std::string& name) const;
  // DOSBox's own output, for failure messages.
  std::string log() const;

 private:
  std::string host(const std::string& path, char drive) const;

  std::string root_;
  std::vector<std::string> batch_;
};

}  // namespace dosbox
