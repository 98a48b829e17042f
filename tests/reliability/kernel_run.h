// Runs of the real binary under strace, several at a time, and what they
// leave behind.
#pragma once
#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace huecoat::reliability {

// One system call of a trace: its name and how many calls of that name
// the process had made when it came (from 1), as strace's when= counts.
struct Syscall {
  long pid = 0;  // the process that made it
  std::string name;
  size_t occurrence = 0;
  std::string text;  // the trace line, without the process id
};

// The calls of a `strace -f -o` trace, in order.
std::vector<Syscall> read_trace(const std::string& path);
// The calls from the program's own start on: the loader's come before.
std::vector<Syscall> program_calls(const std::vector<Syscall>& trace);

struct Files {
  std::string target;  // the target's bytes before the run
  std::string attribute = "31";
  std::vector<std::string> extra_args;  // in place of the target name and attribute
  bool input_closed = false;            // started with no standard input
};

struct KernelRun {
  std::vector<std::string> strace_options;  // e.g. {"-e", "inject=read:error=EIO:when=3"}
};

struct KernelOutcome {
  bool finished = false;  // ended before its limit (none hangs)
  bool killed = false;    // the program ended by SIGKILL
  std::string ended_by;   // the signal that ended it, as strace names it ("SIGTERM")
  int status = -1;        // its exit code
  bool target_exists = false, temp_exists = false;
  std::string target, temp, sentinel;
  std::vector<std::string> entries;
  std::map<std::string, std::string> contents;  // each entry's bytes, by its name
  std::string out, err;                         // standard output and standard error
  std::vector<Syscall> trace;
};

bool strace_works();
// Every run on a fresh copy of the files, in the order they finish.
void run_traced(const Files& files, const std::vector<KernelRun>& runs,
                const std::function<void(size_t run, const KernelOutcome&)>& each);
KernelOutcome run_traced(const Files& files, const KernelRun& run);

// A run in a directory that `prepare` has laid out beside the target,
// under strace with `strace_options`. With `act`, the options stop the run
// (inject=CALL:signal=STOP:when=N stops it as that call returns) and `act`
// runs while it is stopped, as an attacker would; then the run goes on.
// `inspect` sees the directory once the run has ended.
struct Paused {
  bool stopped = false;  // the run was seen stopped
  KernelOutcome outcome;
};
Paused run_paused(const Files& files, const std::vector<std::string>& strace_options,
                  const std::function<void(const std::string& dir)>& prepare,
                  const std::function<void(const std::string& dir, pid_t run)>& act,
                  const std::function<void(const std::string& dir)>& inspect);
// The strace options that stop a run as its `occurrence`th `call` returns.
std::vector<std::string> stop_at(const std::string& call, size_t occurrence);
// The strace options that kill a run (SIGKILL) at the call `call` of its trace.
std::vector<std::string> kill_at(const Syscall& call);
// The strace options that refuse the scratch file without a name, as a file
// system without such files (FAT, FUSE, NFS) refuses it, so that the run
// makes a named one; from the trace of a run of the same layout.
std::vector<std::string> refuse_unnamed(const std::vector<Syscall>& trace);
// The occurrence of the first call of `name` whose trace line holds `text`,
// or 0.
size_t occurrence_of(const std::vector<Syscall>& trace, const std::string& name,
                     const std::string& text);

// The program's standard output when it is a file: the error numbers of
// the reports in it, or -1 for a message that no table has.
std::vector<int> reported_errors(const std::string& out);

// What the run must leave: the target as it was or wholly decorated, a
// scratch file that is a prefix of the result, nothing else changed, the
// exit status the last report's number, no file call on a standard
// handle. Empty when that holds.
std::string check_kernel_promise(const Files& files, const std::string& decorated,
                                 const KernelOutcome& outcome, bool kill);

// The decorated form of a target, by the line rules for plain lines.
std::string decorate_plain(const std::string& target, std::string attribute);

}  // namespace huecoat::reliability
