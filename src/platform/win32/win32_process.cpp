// SPDX-License-Identifier: MIT
// The process side of the DOS services on Win32: version, command tail,
// environment, Ctrl-C and Ctrl-Break, the arithmetic faults, end of process.
#include "platform/win32/win32_process.h"

#include "platform/command_words.h"
#include "platform/fault_reports.h"
#include "platform/host/code_address.h"
#include "platform/host/diagnostic.h"
#include "platform/win32/win32_names.h"
#include "platform/win32/win32_text.h"

namespace huecoat {

namespace {

Win32Process* running = nullptr;

// Ctrl-C and Ctrl-Break end the run as a Windows user expects them to stop
// a command, cleanly: no scratch file, the console's cursor given back, and
// the exit status that Windows gives a program ended by Ctrl-C. Closing the
// console, logging off or shutting down end the run without its scratch
// file too. (The key prompt reads Ctrl-C as a key: no event comes then.)
BOOL WINAPI on_console_event(DWORD event) {
  if (running != nullptr) running->end_from_outside();
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (running != nullptr) running->leave_console();
  ExitProcess(UINT(STATUS_CONTROL_C_EXIT));
}

LONG CALLBACK on_arithmetic_fault(EXCEPTION_POINTERS* info) {
  DWORD code = info->ExceptionRecord->ExceptionCode;
  if (code == EXCEPTION_INT_DIVIDE_BY_ZERO) processor_fault(ProcessorFault::kDivideError);
  if (code == EXCEPTION_INT_OVERFLOW) processor_fault(ProcessorFault::kOverflow);
  return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

Win32Process::Win32Process(const RunRequest& request, Win32Files& files, Win32Console& console)
    : files_(files), console_(console), output_word_(request.output) {
  facts_.no_words = leading_blanks(request.tail.data(), request.tail.size()) == request.tail.size();
  facts_.dry_run = request.dry_run;
  std::string tail = request.tail;
  if (request.names_file) {
    facts_.file = files.file_word();
    facts_.name_reason = files.name().reason;
    if (files.name().verdict != NameVerdict::kAsTyped)
      tail.replace(request.file_at, request.file_length, alias_for(files.name().verdict));
  }
  tail_.assign(tail.begin(), tail.end());
  tail_.push_back(0x0D);

  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* e = block; *e != 0; e += wcslen(e) + 1) environment_.push_back(to_oem(e));
    FreeEnvironmentStringsW(block);
  }
  running = this;
}

DosVersion Win32Process::version() {
  return DosVersion{5, 0};
}

const uint8_t* Win32Process::command_tail(size_t* length) {
  *length = tail_.size();
  return tail_.data();
}

bool Win32Process::environment(size_t index, const uint8_t** text, size_t* length) {
  if (index >= environment_.size()) return false;
  *text = reinterpret_cast<const uint8_t*>(environment_[index].data());
  *length = environment_[index].size();
  return true;
}

bool Win32Process::break_checking() {
  return true;
}

// Ctrl-C is not DOS's Ctrl-Break here: it ends the run (on_console_event),
// whatever the checking state.
void Win32Process::set_break_checking(bool) {}

void Win32Process::take_over_handlers() {
  // Failures come back as errors, never as a box that waits for a user.
  error_mode_ =
      SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
  fault_handler_ = AddVectoredExceptionHandler(1, on_arithmetic_fault);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

void Win32Process::restore_handlers() {
  SetConsoleCtrlHandler(on_console_event, FALSE);
  if (fault_handler_ != nullptr) RemoveVectoredExceptionHandler(fault_handler_);
  fault_handler_ = nullptr;
  SetErrorMode(error_mode_);
}

void Win32Process::end_process(uint8_t exit_code, const RunOutcome& outcome) {
  console_.flush_output();
  console_.leave();
  // After the whole ending: what failed, where, and what to do, on
  // standard error, which the run itself never writes.
  std::string text;
  TextNote notes[SurpriseWatch::kMostNotes];
  size_t note_count = outcome.error == 0 ? files_.surprises().notes(notes) : 0;
  if (outcome.error != 0 || outcome.converted_line_ends || outcome.already_coloured ||
      outcome.stripped || note_count != 0) {
    RunFacts facts = facts_;
    facts.text_notes.assign(notes, notes + note_count);
    facts.files_note = files_.failure_note();
    if (facts.files_note.empty() && files_.explain_refusal(outcome.error, &facts.files_note))
      facts.file = to_utf8(from_oem(output_word_.c_str()));
    if (outcome.error != refusal_error(files_.name().verdict)) facts.name_reason.clear();
    // Where the scratch file is made: beside the file it replaces, else
    // in the current directory.
    facts.directory = to_utf8(without_long_prefix(files_.scratch_directory()));
    text = diagnostic(outcome, facts, GlyphEncoding::kUtf8);
  }
  if (!text.empty()) {
    std::string lines = with_crlf(text);
    int n = MultiByteToWideChar(CP_UTF8, 0, lines.data(), int(lines.size()), nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, lines.data(), int(lines.size()), &wide[0], n);
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD done;
    // A console shows every character (elsewhere the write fails); a file or
    // pipe gets the console's code page.
    if (!WriteConsoleW(error, wide.data(), DWORD(wide.size()), &done, nullptr)) {
      std::string bytes = to_oem(wide.c_str());
      WriteFile(error, bytes.data(), DWORD(bytes.size()), &done, nullptr);
    }
  }
  ExitProcess(exit_code);
}

void Win32Process::end_process_dos1() {
  console_.flush_output();
  console_.leave();
  ExitProcess(0);
}

void Win32Process::code_address(const void* code, uint16_t* segment, uint16_t* offset) {
  host_code_address(reinterpret_cast<uintptr_t>(GetModuleHandleW(nullptr)), code, segment, offset);
}

}  // namespace huecoat
