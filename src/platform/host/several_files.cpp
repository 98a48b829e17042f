// SPDX-License-Identifier: MIT
#include "platform/host/several_files.h"

#include <string>
#include <vector>

#include "platform/host/diagnostic.h"

namespace huecoat {

namespace {

// A file an earlier word's run coloured (or failed on): its identity
// after the run, and the word. The number alone proves nothing (a file removed since frees
// it for another); a match is proved by holding both files at once.
struct Ran {
  HeldFile identity;  // not held: its handle was released
  size_t word;
};

// The earlier word whose coloured file `file` is, at this moment; -1 for
// none.
long repeat_of(const HostSystem& system, const RunRequest& each, const std::vector<Ran>& ran,
               const HeldFile& file) {
  for (const Ran& c : ran) {
    HeldFile number = c.identity;
    number.handle = file.handle;
    if (!file.same_file(number)) continue;
    HeldFile earlier = system.hold(file_word(each, c.word));
    bool same = earlier.same_file(file);
    system.release(&earlier);
    if (same) return long(c.word);
  }
  return -1;
}

}  // namespace

std::string not_started_text(const std::string& name, const char* why) {
  return "huecoat: " + name + ": cannot start its run (" + why + "), so it is left as it was\n";
}

int colour_each_file(const HostSystem& system, const RunRequest& each) {
  system.runs_begin();
  int first_failure = 0;
  size_t failed = 0;
  std::string names;
  // The file whose run Ctrl-C ended; -1 for none.
  long interrupted = -1;
  // The failed runs' diagnostics, said again at the end when the runs drew
  // on the display: each run's screen clears what the one before said.
  std::string again;
  std::vector<Ran> ran;
  auto name = [&](size_t i) { return shown_name(each.files[i], each.shown()); };
  for (size_t i = 0; i < each.files.size(); ++i) {
    HeldFile file = system.hold(file_word(each, i));
    long earlier = file.held() ? repeat_of(system, each, ran, file) : -1;
    system.release(&file);
    if (earlier >= 0) {
      system.write_error("huecoat: " + name(i) + ": the same file as " + name(size_t(earlier)) +
                         ", which is coloured once only\n");
      continue;
    }
    std::string said;
    const char* why_not = "";
    int status = system.run_file(file_request(each, i), &said, &why_not);
    // A Windows status may be negative (Ctrl-C's C000013Ah): only -1 says
    // that the run never started.
    bool started = status != -1;
    if (started) {
      // The file the word names after its run: the coloured one, a new file
      // in its place, or the one a failed run left as it was, which a later
      // word does not try again.
      HeldFile now = system.hold(file_word(each, i));
      Ran done{now, i};
      done.identity.handle = -1;
      if (now.held()) ran.push_back(done);
      system.release(&now);
    }
    if (status == 0) continue;
    if (!started) {
      system.write_error(not_started_text(name(i), why_not));
      status = kCannotStartStatus;
    }
    again += said;
    if (first_failure == 0) first_failure = status;
    if (system.ended_by_interrupt(status)) {
      interrupted = long(i);
      break;
    }
    ++failed;
    names += (names.empty() ? "" : " ") + name(i);
  }
  bool on_display = !each.quiet && system.output_is_display();
  // Below whatever the interrupted run left open on the display's row.
  if (interrupted >= 0 && on_display) system.write_error("\n");
  if (!again.empty() && on_display) system.pass_error(again);
  if (failed > 0)
    system.write_error("huecoat: " + std::to_string(failed) + " of " +
                       std::to_string(each.files.size()) + " files failed: " + names + "\n");
  if (interrupted >= 0) {
    std::string text = "huecoat: interrupted while colouring " + name(size_t(interrupted)) +
                       ", which is left as it was\n";
    std::string rest;
    for (size_t i = size_t(interrupted) + 1; i < each.files.size(); ++i) rest += " " + name(i);
    if (!rest.empty()) text += "huecoat: not reached, so not coloured:" + rest + "\n";
    system.write_error(text);
  }
  system.runs_end(first_failure);
  return first_failure;
}

}  // namespace huecoat
