/*
 * Runs the binary under strace in fresh directories under /tmp, turns what a run leaves into a
 * KernelOutcome, and judges it. exec_traced turns a forked child into strace, whose .out, .err and
 * .trace files stand beside the run's directory and so stay out of its entries; collect reads them
 * back after the end. run_traced hands a batch to run_children, while run_paused drives one run
 * itself so that a callback can act during a stop. Occurrence numbers counted from one trace go
 * into the injection options of a later run, so they fit only while that run makes the same calls.
 */
#include "reliability/kernel_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <utility>

#include "reliability/scenario_files.h"
#include "runtime/run_time_error.h"
#include "support/expected_output.h"

namespace huecoat::reliability {

namespace {

// Called in the forked child and never returns. The codes 120, 121 and 127 mark a setup that
// failed before strace ran; collect takes the status from the trace, so such a run shows there as
// -1.
[[noreturn]] void exec_traced(const Files& files, const KernelRun& run, const std::string& dir) {
  if (chdir(dir.c_str()) != 0) _exit(120);
  int in = ::open("/dev/null", O_RDONLY);
  int out = ::open((dir + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int err = ::open((dir + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (in < 0 || out < 0 || err < 0) _exit(121);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  // Closed only after the three opens: an open takes the lowest free descriptor and would fill 0
  // again.
  if (files.input_closed) close(0);
  // A run that outlives the test (ended by ctest's time limit) keeps no
  // descriptor of the test's, and strace goes with the test.
  close_range(3, ~0U, 0);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  setsid();  // no controlling terminal; a process group to end if it hangs
  std::vector<std::string> args = {"strace", "-f", "-o", dir + ".trace"};
  args.insert(args.end(), run.strace_options.begin(), run.strace_options.end());
  args.push_back("--");
  args.push_back(HUECOAT_BINARY);
  if (files.extra_args.empty()) {
    args.push_back("news.txt");
    args.push_back(files.attribute);
  } else {
    args.insert(args.end(), files.extra_args.begin(), files.extra_args.end());
  }
  // The pointers lead into the strings of args, so args must not change from here to execvp.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  execvp("strace", argv.data());
  _exit(127);
}

// To be called once the child has ended, when its files are complete. A run ended by a signal
// keeps status -1 and gets ended_by instead.
KernelOutcome collect(const std::string& dir, const Ended& end) {
  KernelOutcome o;
  o.finished = !end.hung;
  o.trace = read_trace(dir + ".trace");
  std::string trace = read_file(dir + ".trace");
  if (end.hung) {
    // Steps back over four line ends. In a long trace that closes with a newline, the first step
    // finds just that newline, so the last three lines are shown.
    size_t from = trace.size();
    for (int lines = 0; lines < 4 && from > 0; ++lines) from = trace.rfind('\n', from - 1);
    ADD_FAILURE() << "its trace ends:\n" << trace.substr(from == std::string::npos ? 0 : from);
  }
  o.killed = trace.find("+++ killed by SIGKILL") != std::string::npos;
  // The program's own end, not that of a process it started (a file's run
  // of several): the end of the trace's first process.
  std::string program = trace.substr(0, trace.find(' '));
  std::smatch m;
  // The blanks may be several, because strace pads the process id. With a first process 4312, the
  // line "4312  +++ exited with 75 +++" gives status 75, while the same line for 4313 is passed
  // over.
  const std::regex exited("(^|\\n)" + program + " +\\+\\+\\+ exited with ([0-9]+) \\+\\+\\+");
  if (std::regex_search(trace, m, exited)) o.status = std::stoi(m[2]);
  const std::regex killed("(^|\\n)" + program + " +\\+\\+\\+ killed by (SIG[A-Z0-9_]+)");
  if (std::regex_search(trace, m, killed)) o.ended_by = m[2];
  o.target = read_file(dir + "/news.txt", &o.target_exists);
  o.temp = read_file(scratch_in(dir), &o.temp_exists);
  o.sentinel = read_file(dir + "/keep.dat");
  o.entries = entries_of(dir);
  for (const std::string& e : o.entries) o.contents[e] = read_file(dir + "/" + e);
  o.out = read_file(dir + ".out");
  o.err = read_file(dir + ".err");
  return o;
}

}  // namespace

std::vector<Syscall> read_trace(const std::string& path) {
  std::vector<Syscall> calls;
  std::map<std::pair<long, std::string>, size_t> seen;  // by process, as strace counts
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    // The process id is padded with blanks to a width.
    size_t start = line.find_first_not_of(' ', space);
    if (start == std::string::npos) continue;
    std::string text = line.substr(start);
    size_t paren = text.find('(');
    // Exit and signal lines are no calls. A call that strace splits in two is counted at its
    // "<unfinished ...>" line, so its "<... resumed>" line is dropped, or the call would count
    // twice.
    if (paren == std::string::npos || text.compare(0, 3, "+++") == 0 ||
        text.compare(0, 3, "---") == 0 || text.compare(0, 4, "<...") == 0)
      continue;
    Syscall s;
    s.pid = std::atol(line.c_str());
    s.name = text.substr(0, paren);
    // A new key starts at 0, so the first call gets 1. Two reads by process 10 and then one by
    // process 11 get 1, 2 and 1.
    s.occurrence = ++seen[{s.pid, s.name}];
    s.text = text;
    calls.push_back(s);
  }
  return calls;
}

// Returns the tail of the trace with its occurrence numbers unchanged: they still count the
// loader's calls, as when= does. Empty when no call matches.
std::vector<Syscall> program_calls(const std::vector<Syscall>& trace) {
  // The first look at standard output or the terminal, or at the latest
  // the first look at the current directory, which every run makes.
  for (size_t i = 0; i < trace.size(); ++i) {
    const std::string& t = trace[i].text;
    if (t.compare(0, 9, "ioctl(1, ") == 0 || t.find("\"/dev/tty\"") != std::string::npos ||
        t.compare(0, 7, "getcwd(") == 0)
      return std::vector<Syscall>(trace.begin() + long(i), trace.end());
  }
  return {};
}

bool strace_works() {
  return std::system("strace -f -o /dev/null true >/dev/null 2>&1") == 0;
}

void run_traced(const Files& files, const std::vector<KernelRun>& runs,
                const std::function<void(size_t run, const KernelOutcome&)>& each) {
  std::string base = "/tmp/hckern.XXXXXX";
  // mkdtemp writes the final name into base. If it fails, `each` is not called for any run, and
  // the overload for one run returns a default outcome: not finished, status -1.
  if (mkdtemp(base.data()) == nullptr) return;
  run_children(
      base, runs.size(), files.target,
      [&](size_t run, const std::string& dir) { exec_traced(files, runs[run], dir); },
      [&](size_t run, const std::string& dir, const Ended& end) { each(run, collect(dir, end)); },
      {".out", ".err", ".trace"});
}

KernelOutcome run_traced(const Files& files, const KernelRun& run) {
  KernelOutcome outcome;
  run_traced(files, {run}, [&](size_t, const KernelOutcome& o) { outcome = o; });
  return outcome;
}

namespace {

// The process that strace saw enter the stop that it injected (a tracee
// is also briefly held at every system call, which is no stop), as the
// trace names it; 0 while there is none.
pid_t stopped_in(const std::string& trace) {
  std::string text = read_file(trace);
  size_t at = text.find("--- stopped by SIGSTOP ---");
  if (at == std::string::npos) return 0;
  // The process id opens the line that holds the marker, so it is already written in full whenever
  // the marker is found, even while strace is still writing.
  size_t line = text.rfind('\n', at);
  return pid_t(std::atol(text.c_str() + (line == std::string::npos ? 0 : line + 1)));
}

}  // namespace

std::vector<std::string> stop_at(const std::string& call, size_t occurrence) {
  return {"-e", "inject=" + call + ":signal=STOP:when=" + std::to_string(occurrence)};
}

std::vector<std::string> kill_at(const Syscall& call) {
  return {"-e", "inject=" + call.name + ":signal=KILL:when=" + std::to_string(call.occurrence)};
}

// Refuses just the one openat that asked for O_TMPFILE; other opens go through. Empty when the
// trace has no such call, so a caller has to check before relying on the refusal.
std::vector<std::string> refuse_unnamed(const std::vector<Syscall>& trace) {
  size_t at = occurrence_of(trace, "openat", "O_TMPFILE");
  if (at == 0) return {};
  return {"-e", "inject=openat:error=EOPNOTSUPP:when=" + std::to_string(at)};
}

size_t occurrence_of(const std::vector<Syscall>& trace, const std::string& name,
                     const std::string& text) {
  for (const Syscall& s : trace)
    if (s.name == name && s.text.find(text) != std::string::npos) return s.occurrence;
  // 0 cannot be mistaken for a match, since occurrences start at 1.
  return 0;
}

// Without `act` no stop is awaited and the run goes straight to its end. If the directory cannot
// be made, no callback is called and the default result comes back.
Paused run_paused(const Files& files, const std::vector<std::string>& strace_options,
                  const std::function<void(const std::string& dir)>& prepare,
                  const std::function<void(const std::string& dir, pid_t run)>& act,
                  const std::function<void(const std::string& dir)>& inspect) {
  Paused paused;
  std::string dir = "/tmp/hcpause.XXXXXX";
  if (mkdtemp(dir.data()) == nullptr) return paused;
  chmod(dir.c_str(), 0755);
  lay_out_run(dir, files.target);
  if (prepare) prepare(dir);
  // The trace is there before strace writes to it, to be watched.
  std::string trace = dir + ".trace";
  write_file(trace, "");
  // Non-blocking, so that the loop that drains the events ends when none are left instead of
  // waiting for more.
  int changes = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  inotify_add_watch(changes, trace.c_str(), IN_MODIFY);
  KernelRun run{strace_options};
  pid_t pid = fork();
  if (pid == 0) exec_traced(files, run, dir);
  WatchedChild strace(pid, "strace of the run in " + dir);
  // Waits for the state, never for a time: the run is stopped, or it ended.
  while (act) {
    // The trace is read again after each drain. A write before the drain is seen by this read, and
    // a later one leaves a new event that wakes the wait, so no stop is missed.
    pid_t stopped = stopped_in(trace);
    if (stopped > 0) {
      paused.stopped = true;
      act(dir, stopped);
      // The injected stop lasts until this signal; without it the run could not go on to its end.
      kill(stopped, SIGCONT);
      break;
    }
    if (strace.wait(changes) != WatchedChild::Event::kReadable) break;
    char events[4096];
    while (read(changes, events, sizeof events) > 0) {
    }
  }
  close(changes);
  // Reaped first, so that collect reads finished files; `inspect` then needs the directory before
  // it is removed.
  paused.outcome = collect(dir, strace.reap());
  if (inspect) inspect(dir);
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  for (const char* ext : {".out", ".err", ".trace"}) unlink((dir + ext).c_str());
  return paused;
}

std::vector<int> reported_errors(const std::string& out) {
  const std::string& kMark = expected::kReportMark;
  std::vector<int> numbers;
  // The message is what stands between the last line end before the mark and the mark itself, or
  // from the start of the output when there is no line end.
  for (size_t at = out.find(kMark); at != std::string::npos; at = out.find(kMark, at + 1)) {
    size_t start = out.rfind("\r\n", at);
    start = start == std::string::npos ? 0 : start + 2;
    std::string message = out.substr(start, at - start);
    int number = -1;
    // Looks the number up by its text, so if two numbers shared a message the lower one would be
    // given.
    for (int n = 1; n <= 255 && number < 0; ++n) {
      ByteString text = error_message(uint8_t(n));
      if (std::string(reinterpret_cast<const char*>(text.data), text.length) == message) number = n;
    }
    numbers.push_back(number);
  }
  return numbers;
}

std::string decorate_plain(const std::string& target, std::string attribute) {
  for (char& c : attribute)
    if (c >= 'a' && c <= 'z') c = char(c - 0x20);
  std::string out;
  size_t p = 0;
  while (p < target.size()) {
    size_t end = target.find("\r\n", p);
    std::string line = target.substr(p, end == std::string::npos ? std::string::npos : end - p);
    out += expected::decorated(attribute, line) + "\r\n";
    // A last line without CRLF still gets one, and a closing CRLF adds no empty line. For
    // "a\r\nb", p goes from 0 to 3 to 4 and two decorated lines come out; an empty target gives
    // nothing.
    p = end == std::string::npos ? target.size() : end + 2;
  }
  return out;
}

// Returns the first broken rule it meets. A killed run is checked for its files and calls only, as
// it may have ended before any report.
std::string check_kernel_promise(const Files& files, const std::string& decorated,
                                 const KernelOutcome& o, bool kill) {
  if (!o.finished) return "the run did not end";
  if (kill != o.killed) return kill ? "not killed" : "ended by SIGKILL";
  for (const std::string& e : o.entries)
    if (e != "news.txt" && !is_scratch_entry(e) && e != "keep.dat") return "a new entry " + e;
  if (o.sentinel != kSentinelBytes) return "another file changed";
  if (!o.target_exists) return "the target is gone";
  if (o.target != files.target && o.target != decorated) return "the target is partly rewritten";
  // An empty scratch file passes. One longer than the result fails, because compare cuts its range
  // at the end of `decorated`.
  if (o.temp_exists && decorated.compare(0, o.temp.size(), o.temp) != 0)
    return "the scratch file is not a prefix of the result";
  // The character after the digit must be a comma or a closing bracket, so close(1) matches and
  // close(12) does not. write is left out, as reports go to standard output.
  static const std::regex kStandardHandle(
      "^(close|lseek|fsync|fdatasync|ftruncate|fchmod|fchown|read|pread64)\\([012][,)]");
  for (const Syscall& s : o.trace)
    if (std::regex_search(s.text, kStandardHandle)) return "a file call on a standard handle";
  if (kill) return "";
  std::vector<int> reports = reported_errors(o.out);
  for (int n : reports)
    if (n < 0) return "a report whose message no table has";
  // With reports 53 and then 61 the status must be 61; with none it must be 0.
  int last = reports.empty() ? 0 : reports.back();
  if (o.status != last)
    return "exit status " + std::to_string(o.status) + " after " + std::to_string(reports.size()) +
           " reports";
  if (o.out.find("Hit any key") != std::string::npos) return "a prompt with no console";
  if (o.status == 0) {
    if (o.target != decorated) return "a normal end without the result";
    if (o.temp_exists) return "the scratch file is left after a normal end";
  } else if (o.target != files.target) {
    return "the target changed in a failed run";
  } else if (o.temp_exists) {
    return "a scratch file is left after a failure";
  }
  return "";
}

}  // namespace huecoat::reliability
