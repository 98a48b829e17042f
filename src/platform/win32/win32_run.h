// SPDX-License-Identifier: MIT
// The run's services on Win32: one room each for the process, the files and
// the console; the display is the console's screen buffer.
#pragma once
#include "platform/host/command_line.h"
#include "platform/win32/win32_console.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_process.h"

namespace huecoat {

class Win32Run {
 public:
  // In this order: the file found and the standard handles taken, the
  // console opened, the command tail and the environment made.
  explicit Win32Run(const RunRequest& request)
      : files_(request, console_), console_(request.quiet), process_(request, files_, console_) {}

  // The four concerns in use.
  void put_in_use();

 private:
  Win32Files files_;
  Win32Console console_;
  Win32Process process_;
};

}  // namespace huecoat
