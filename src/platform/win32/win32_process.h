// SPDX-License-Identifier: MIT
// The process room on Win32: the command tail and environment the run is
// given, Ctrl-C and Ctrl-Break, the arithmetic faults, and the end of the
// process with its diagnostic.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "platform/host/command_line.h"
#include "platform/host/diagnostic.h"
#include "platform/process_services.h"
#include "platform/win32/win32_console.h"
#include "platform/win32/win32_files.h"

namespace huecoat {

class Win32Process : public ProcessServices {
 public:
  // The tail names the file as `files` found it; a run ended from outside
  // has `files` remove the scratch file and leaves `console` as it was.
  Win32Process(const RunRequest& request, Win32Files& files, Win32Console& console);

  DosVersion version() override;
  const uint8_t* command_tail(size_t* length) override;
  bool environment(size_t index, const uint8_t** text, size_t* length) override;
  bool break_checking() override;
  void set_break_checking(bool on) override;
  void take_over_handlers() override;
  void restore_handlers() override;
  [[noreturn]] void end_process(uint8_t exit_code, const RunOutcome& outcome) override;
  [[noreturn]] void end_process_dos1() override;
  void code_address(const void* code, uint16_t* segment, uint16_t* offset) override;

  // The console is closing, or the user logging off (another thread).
  void end_from_outside() { files_.end_from_outside(); }
  // The console as a shell expects it, when Ctrl-C ends the run (another
  // thread).
  void leave_console() { console_.leave(); }

 private:
  Win32Files& files_;
  Win32Console& console_;
  std::vector<uint8_t> tail_;
  RunFacts facts_;
  std::string output_word_;  // -o's file as typed, which a refusal may be about
  std::vector<std::string> environment_;
  UINT error_mode_ = 0;
  void* fault_handler_ = nullptr;
};

}  // namespace huecoat
