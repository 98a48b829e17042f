// The run's services on POSIX: one room each for the process, the files
// and the console; the display is the console's screen.
#pragma once
#include "platform/host/command_line.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_process.h"

namespace huecoat {

class PosixRun {
 public:
  // In this order: the standard handles filled and the file found, the
  // screen opened, the command tail made.
  explicit PosixRun(const RunRequest& request)
      : files_(request, console_), console_(request.quiet), process_(request, files_, console_) {}

  PosixProcess& process() { return process_; }
  PosixFiles& files() { return files_; }
  PosixConsole& console() { return console_; }
  // The four concerns in use.
  void put_in_use();

 private:
  PosixFiles files_;
  PosixConsole console_;
  PosixProcess process_;
};

}  // namespace huecoat
