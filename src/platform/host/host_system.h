// SPDX-License-Identifier: MIT
// What the host program asks of its operating system, as a table each
// system fills in with its own calls (posix/posix_host.cpp,
// win32/win32_host.cpp). Everything the host program decides (the action
// of a command line, the policy of several files) is written once over it,
// in host_program.cpp and several_files.cpp.
#pragma once
#include <stdint.h>

#include <string>

#include "platform/host/command_line.h"

namespace huecoat {

// A file held open to tell it apart: while it is held, no other file can
// take its number. `parts` is the system's identity of it (device and
// inode, volume and index); `handle` is -1 when nothing is held.
struct HeldFile {
  intptr_t handle = -1;
  uint64_t parts[3] = {0, 0, 0};
  bool held() const { return handle != -1; }
  bool same_file(const HeldFile& other) const {
    return held() && other.held() && parts[0] == other.parts[0] && parts[1] == other.parts[1] &&
           parts[2] == other.parts[2];
  }
};

struct HostSystem {
  // Text of the host's own ("\n" line ends, written as the system ends
  // lines) to standard output and standard error; false when not all of
  // it was written.
  bool (*write_output)(const std::string& text);
  void (*write_error)(const std::string& text);
  // Bytes a run wrote to standard error, passed on as they are.
  void (*pass_error)(const std::string& bytes);
  // Ends the process with `status`; never returns.
  void (*end_process)(int status);
  // The program's whole run on a one-file request, in this process; never
  // returns.
  void (*whole_run)(const RunRequest& request);
  // One file's run of several: the program's whole run on `request` in a
  // process of its own, its standard error passed on as it comes and
  // gathered in `said`. Its exit status; -1 when it could not be started,
  // and then `*why_not` says why (one of the texts of several_files.h).
  // The run begins only once everything around it is set: a step of that
  // which fails is a run not started, never a wait without end.
  int (*run_file)(const RunRequest& request, std::string* said, const char** why_not);
  // Whether a file word names a regular file, found as a run finds it (by
  // the word as typed, where the host holds it).
  bool (*names_regular_file)(const FileWord& word);
  // The file a word names, found as a run finds it, held open; not held
  // when there is none, and (POSIX) when it is no regular file, which a run
  // refuses all the same. Released by `release`.
  HeldFile (*hold)(const FileWord& word);
  void (*release)(HeldFile* file);
  // The file a word names, found as a run finds it, held open for reading
  // (not held when it cannot be), and up to `size` of its bytes from
  // `offset`: their count, 0 at its end, -1 on an error.
  HeldFile (*open_to_read)(const FileWord& word);
  long long (*read_at)(const HeldFile& file, uint64_t offset, void* buffer, size_t size);
  // Whether standard output is the display, as the display answers it.
  bool (*output_is_display)();
  // Around the runs of several files: what Ctrl-C does is set for them
  // (a run ends by it; the runs after it are not started), a run's status
  // that says it ended by Ctrl-C, and the end of the runs with the first
  // failed one's status, which ends this process by Ctrl-C as well when a
  // run did.
  void (*runs_begin)();
  bool (*ended_by_interrupt)(int status);
  void (*runs_end)(int status);
};

}  // namespace huecoat
