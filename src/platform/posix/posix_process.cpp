// The process side of the DOS services on POSIX: version, command tail,
// environment, Ctrl-Break, handlers, end of process.
#include "platform/posix/posix_process.h"

#include <string.h>
#include <unistd.h>

#include <new>

#include "platform/command_words.h"
#include "platform/fault_reports.h"
#include "platform/host/code_address.h"
#include "platform/posix/posix_signals.h"
#include "platform/posix/system_specific.h"
#include "platform/posix/write_all.h"
#include "platform/run_time_errors.h"

extern char** environ;

namespace huecoat {

namespace {

PosixProcess* running = nullptr;

// Memory that really runs out ends the run with its report, not an abort.
// While the command line is still being read the run has no screen to
// report on, and nothing has been touched: the status says it.
void on_out_of_memory() {
  if (console_services_in_use == nullptr) {
    static const char kText[] = "huecoat: Out of memory\n";
    ssize_t ignored = ::write(STDERR_FILENO, kText, sizeof kText - 1);
    (void)ignored;
    _exit(kOutOfMemory);
  }
  out_of_memory();
}

}  // namespace

void report_memory_failures() {
  std::set_new_handler(on_out_of_memory);
}

PosixProcess::PosixProcess(const RunRequest& request, PosixFiles& files, PosixConsole& console)
    : files_(files), console_(console), output_word_(request.output) {
  facts_.no_words = leading_blanks(request.tail.data(), request.tail.size()) == request.tail.size();
  facts_.dry_run = request.dry_run;
  std::string tail = request.tail;
  if (request.names_file) {
    facts_.file = tail.substr(request.file_at, request.file_length);
    facts_.name_reason = files.name().reason;
    if (files.name().verdict != NameVerdict::kAsTyped)
      tail.replace(request.file_at, request.file_length, alias_for(files.name().verdict));
  }
  // The tail as DOS holds it: ended by a carriage return.
  tail_.assign(tail.begin(), tail.end());
  tail_.push_back(0x0D);
  running = this;
}

void PosixProcess::clean_up() {
  if (running == nullptr) return;
  running->console_.leave_display();
  running->files_.remove_bound_scratch();
}

bool PosixProcess::suspend() {
  return running == nullptr || running->console_.suspend();
}

void PosixProcess::resume() {
  if (running != nullptr) running->console_.resume();
}

DosVersion PosixProcess::version() {
  return DosVersion{5, 0};
}

const uint8_t* PosixProcess::command_tail(size_t* length) {
  *length = tail_.size();
  return tail_.data();
}

bool PosixProcess::environment(size_t index, const uint8_t** text, size_t* length) {
  for (size_t i = 0; i <= index; ++i)
    if (environ[i] == nullptr) return false;
  *text = reinterpret_cast<const uint8_t*>(environ[index]);
  *length = strlen(environ[index]);
  return true;
}

bool PosixProcess::break_checking() {
  return true;
}

// Ctrl-C is not DOS's Ctrl-Break here: it is one of the signals that end
// the run (take_over_handlers), whatever the checking state.
void PosixProcess::set_break_checking(bool) {}

void PosixProcess::take_over_handlers() {
  take_run_signals(clean_up);
  if (console_.draws()) take_stop_signals(suspend, resume);
}

void PosixProcess::restore_handlers() {
  give_back_run_signals();
}

void PosixProcess::end_process(uint8_t exit_code, const RunOutcome& outcome) {
  console_.end();
  // After the whole ending: what failed, where, and what to do, on
  // standard error, which the run itself never writes.
  TextNote notes[SurpriseWatch::kMostNotes];
  size_t note_count = outcome.error == 0 ? files_.surprises().notes(notes) : 0;
  if (outcome.error != 0 || outcome.converted_line_ends || outcome.already_coloured ||
      outcome.stripped || note_count != 0) {
    RunFacts facts = facts_;
    facts.text_notes.assign(notes, notes + note_count);
    facts.directory = files_.scratch_directory();
    facts.files_note = files_.failure_note();
    bool about_output = files_.note_about_output();
    if (facts.files_note.empty())
      about_output = files_.explain_refusal(outcome.error, &facts.files_note);
    if (about_output) facts.file = output_word_;
    if (outcome.error != refusal_error(files_.name().verdict)) facts.name_reason.clear();
    std::string text = diagnostic(outcome, facts, terminal_glyph_encoding());
    write_all(STDERR_FILENO, text.data(), text.size());
  }
  end_by_held_signal(HeldCheck::kProcessEnd);
  _exit(exit_code);
}

void PosixProcess::end_process_dos1() {
  console_.end();
  end_by_held_signal(HeldCheck::kProcessEnd);
  _exit(0);
}

void PosixProcess::code_address(const void* code, uint16_t* segment, uint16_t* offset) {
  host_code_address(program_load_base(), code, segment, offset);
}

}  // namespace huecoat
