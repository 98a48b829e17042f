// The process room on POSIX: the command tail and environment the run is
// given, the handlers, and the end of the process with its diagnostic.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "platform/host/command_line.h"
#include "platform/host/diagnostic.h"
#include "platform/posix/posix_console.h"
#include "platform/posix/posix_files.h"
#include "platform/process_services.h"

namespace huecoat {

// Memory that runs out from here on ends the program with status 7 while
// the command line is read, with the run's report once the run has begun.
void report_memory_failures();

class PosixProcess : public ProcessServices {
 public:
  // The tail names the file as `files` found it; an ending signal leaves
  // `console` usable and has `files` remove the scratch file.
  PosixProcess(const RunRequest& request, PosixFiles& files, PosixConsole& console);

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

 private:
  // What an ending signal does first; safe in a signal handler.
  static void clean_up();
  // Around a stop of the process; safe in a signal handler.
  static bool suspend();
  static void resume();

  PosixFiles& files_;
  PosixConsole& console_;
  std::vector<uint8_t> tail_;
  RunFacts facts_;
  std::string output_word_;  // -o's file as typed, which a refusal may be about
};

}  // namespace huecoat
