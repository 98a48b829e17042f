// A wrapper over real services that makes one chosen file call, or every
// file call from it on, fail the way DOS can fail it.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_services.h"
#include "platform/posix/posix_run.h"

namespace huecoat::reliability {

enum class FaultType { kDosError, kShortWrite, kCritical };

struct Fault {
  std::string name;
  FaultType type = FaultType::kDosError;
  DosError error = DosError::kNone;  // kDosError
  uint16_t extended = 0;             // what function 59h tells with it
  CriticalError critical = CriticalError::kGeneralFailure;
  bool on_disk = true;
};

// Every failure kind: each DOS error code a file call returns, a short
// write, and the critical errors on a disk and on a character device.
const std::vector<Fault>& every_fault();

// Whether DOS can give this failure for this call.
bool can_fail(FileCall call, size_t count, const Fault& fault);

// What a call was doing in the run, from its arguments.
enum class Role {
  kCurrentDirectory,
  kOpenInput,
  kOpenOther,
  kFileInfo,
  kProbeScratch,  // find first of the scratch name before it is created
  kFindTarget,    // find first of a name that must exist
  kFindNext,
  kCreate,
  kCreateScratch,
  kBindScratch,
  kBindTarget,
  kRead,
  kWrite,
  kCloseInput,
  kCloseOutput,
  kSeek,
  kCommit,
  kCheckReplace,
  kReplace,
  kRemove,
  kRename,
  kOther,
};
const char* role_name(Role role);

struct CallRecord {
  FileCall call;
  Role role;
  size_t count;  // bytes asked for, for reads and writes
  int reports;   // error reports written before this call
};

// It wraps the file services, where the faults are, the console, where the
// reports are counted and the prompts answered, and the end of the process,
// where the record is written; the display stays the real one's.
class FaultDos : public ProcessServices, public FileServices, public ConsoleServices {
 public:
  explicit FaultDos(PosixRun& real) : real_(real) {}
  // Puts the real services in use with this wrapper in place of their
  // process, file and console parts.
  void put_in_use();

  // The plan: the counted call `fail_at` (from 1; 0 for none) fails with
  // `fault`, and with `persistent` every later call DOS could fail so too.
  size_t fail_at = 0;
  bool persistent = false;
  Fault fault;
  // Standard input and output reported as the console, so that an error
  // stop prompts (the key is answered here).
  bool console = true;
  // A platform that cannot replace a file in one step, as on DOS.
  bool no_atomic_replace = false;
  // Called before every counted call is made, with the name it is given.
  std::function<void(FileCall, const char* name)> before;
  // Where end_process writes what this run saw (see write_record).
  int record_fd = -1;

  // What the run did.
  std::vector<CallRecord> calls;
  int prompts = 0;
  int reports = 0;
  bool write_failed = false;          // a write of the scratch file failed or was short
  size_t accepted = 0;                // bytes that writes took
  bool standard_handle_used = false;  // a file call on handle 0, 1 or 2

  // The record as one line of text, and back.
  std::string record() const;
  struct Record {
    std::vector<CallRecord> calls;
    int prompts = 0;
    int exit_code = -1;
    bool write_failed = false;
    bool standard_handle_used = false;
    size_t accepted = 0;
  };
  static bool parse_record(const std::string& text, Record* record);

  // The end of the process writes the record; the rest is the real one's.
  DosVersion version() override { return real_.process().version(); }
  const uint8_t* command_tail(size_t* length) override {
    return real_.process().command_tail(length);
  }
  bool environment(size_t index, const uint8_t** text, size_t* length) override {
    return real_.process().environment(index, text, length);
  }
  bool break_checking() override { return real_.process().break_checking(); }
  void set_break_checking(bool on) override { real_.process().set_break_checking(on); }
  void take_over_handlers() override { real_.process().take_over_handlers(); }
  void restore_handlers() override { real_.process().restore_handlers(); }
  [[noreturn]] void end_process(uint8_t exit_code, const RunOutcome& outcome) override;
  [[noreturn]] void end_process_dos1() override {
    real_.process().end_process_dos1();
    __builtin_unreachable();
  }
  void code_address(const void* code, uint16_t* segment, uint16_t* offset) override {
    real_.process().code_address(code, segment, offset);
  }

  uint8_t current_drive() override { return real_.files().current_drive(); }
  DosError current_directory(uint8_t drive, char* text, size_t capacity) override;
  DosError open(const char* name, uint8_t access, uint16_t* handle) override;
  DosError create(const char* name, uint8_t attribute, uint16_t* handle) override;
  DosError create_new(const char* name, uint8_t attribute, uint16_t* handle) override;
  DosError close(uint16_t handle) override;
  DosError read(uint16_t handle, void* buffer, size_t count, size_t* done) override;
  DosError write(uint16_t handle, const void* buffer, size_t count, size_t* done) override;
  DosError seek(uint16_t handle, int32_t offset, uint8_t method, uint32_t* position) override;
  DosError device_info(uint16_t handle, uint16_t* info) override;
  DosError set_device_info(uint16_t handle, uint16_t info) override;
  DosError commit(uint16_t handle) override;
  uint16_t extended_error() override {
    return injected_ ? extended_ : real_.files().extended_error();
  }
  DosError find_first(const char* pattern, uint8_t attribute, FoundFile* found) override;
  DosError find_next(FoundFile* found) override;
  DosError remove(const char* name) override;
  DosError rename(const char* from, const char* to) override;
  void disk_reset() override { real_.files().disk_reset(); }
  bool same_file(uint16_t handle, const char* name) override {
    return real_.files().same_file(handle, name);
  }
  DosError bind_target(uint16_t handle) override;
  DosError bind_scratch(uint16_t handle, const char* name) override;
  bool replaces_in_one_step() override { return !no_atomic_replace; }
  DosError check_replace(const char* from, const char* to) override;
  DosError replace_bound() override;
  // Not a point of failure: its failure is never reported.
  DosError discard_scratch() override { return real_.files().discard_scratch(); }

  // The console counts the error reports and answers the key prompt.
  void console_output(const uint8_t* bytes, size_t count) override;
  uint8_t read_key() override;
  uint8_t* standard_output_room(size_t count) override {
    return real_.console().standard_output_room(count);
  }
  bool standard_output_lend(const uint8_t* bytes, size_t count) override {
    return real_.console().standard_output_lend(bytes, count);
  }
  void release_lent_bytes() override { real_.console().release_lent_bytes(); }

 private:
  // Counts the call; true when it is to fail. A critical error never
  // comes back from here.
  bool strike(FileCall call, Role role, size_t count, const char* name);
  // Only the screen layer and the start-up may use the standard handles.
  void file_handle(uint16_t handle) {
    if (handle <= 2) standard_handle_used = true;
  }
  DosError injected_error();

  PosixRun& real_;
  bool injected_ = false;  // the last counted call failed here
  uint16_t extended_ = 0;
  uint16_t input_handle_ = 0xFFFF;
  uint16_t scratch_handle_ = 0xFFFF;
  std::string console_tail_;  // the end of the console text, to spot reports
};

// The run-time error that the error tables give for `fault` in a call of
// `role`; 0 when the core takes such a failure as an ordinary answer.
int expected_error(Role role, const Fault& fault);
// The errors that closing a channel at the end can add after `fault`.
std::vector<int> closing_errors(const Fault& fault);

}  // namespace huecoat::reliability
