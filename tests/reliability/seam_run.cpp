/*
 * Plays a scenario in child processes with planned faults and judges each result against a
 * fault-free baseline. run_plans gives each plan a fresh directory; child_run puts the fault layer
 * over the real file calls and starts the program, and collect turns the files, the captured
 * output and the call record into an Outcome. check_promise then works out from the baseline's
 * calls where the run had to fail and which reports that brings, and compares them with what
 * read_screen finds in the output and with the files left behind.
 */
#include "reliability/seam_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/core_entry.h"
#include "platform/posix/posix_run.h"
#include "reliability/scenario_files.h"
#include "runtime/run_time_error.h"
#include "support/expected_output.h"

namespace huecoat::reliability {

namespace {

constexpr const char* kTarget = kTargetName;
constexpr const char* kSentinel = kSentinelName;

// Somewhere quick to make many small directories: fsync costs nothing on
// a tmpfs.
std::string scratch_base() {
  // mkdtemp fills in the name in place, so tmpl holds the real path on success. The second root is
  // tried only when the first fails.
  for (const char* root : {"/dev/shm", "/tmp"}) {
    std::string tmpl = std::string(root) + "/hcrel.XXXXXX";
    if (mkdtemp(tmpl.data()) != nullptr) return tmpl;
  }
  return "";
}

[[noreturn]] void child_run(const Scenario& s, const Plan& p, const std::string& dir) {
  if (chdir(dir.c_str()) != 0) _exit(120);
  int in = ::open("/dev/null", O_RDONLY);
  // Output and record go beside the run's directory, not into it, so that they do not show up in
  // its listing as new entries. run_plans names both suffixes as leftovers to have them deleted.
  int out = ::open((dir + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int record = ::open((dir + ".rec").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (in < 0 || out < 0 || record < 0) _exit(121);
  dup2(in, 0);
  dup2(out, 1);
  setsid();  // no controlling terminal: no display
  static PosixRun* real = new PosixRun(read_command_line({kTarget, s.attribute}));
  static FaultDos* faulty = new FaultDos(*real);
  // The plan has to be complete before put_in_use, and that has to come before start_program, or
  // the run's first calls would not be counted against fail_at.
  faulty->fail_at = p.fail_at;
  faulty->persistent = p.persistent;
  faulty->fault = p.fault;
  faulty->no_atomic_replace = s.no_atomic_replace;
  faulty->record_fd = record;
  faulty->before = p.before;
  faulty->put_in_use();
  start_program(RunOptions{});
}

Outcome collect(const std::string& dir, const Ended& end) {
  Outcome o;
  int status = end.status;
  o.hung = end.hung;
  o.exited = WIFEXITED(status);
  o.status = o.exited ? WEXITSTATUS(status) : WTERMSIG(status);
  o.target = read_file(dir + "/" + kTarget, &o.target_exists);
  std::string scratch = scratch_in(dir);
  o.temp = read_file(scratch, &o.temp_exists);
  struct stat st;
  o.temp_is_link = lstat(scratch.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  o.sentinel = read_file(dir + "/" + kSentinel);
  o.entries = entries_of(dir);
  o.out = read_file(dir + ".out");
  // A record counts only if it parses and its exit code matches the status the parent saw. For a
  // run ended by a signal, o.status is the signal number, which is why check_promise looks at
  // exited first.
  o.recorded =
      FaultDos::parse_record(read_file(dir + ".rec"), &o.record) && o.record.exit_code == o.status;
  return o;
}

std::string join(const std::vector<std::string>& lines, size_t count, const char* end) {
  std::string s;
  for (size_t i = 0; i < count && i < lines.size(); ++i) s += lines[i] + end;
  return s;
}

std::string numbers(const std::vector<int>& v) {
  std::string s;
  for (int n : v) s += (s.empty() ? "" : ",") + std::to_string(n);
  return "[" + s + "]";
}

}  // namespace

std::string Scenario::target() const {
  return join(lines, lines.size(), "\r\n");
}

std::vector<std::string> Scenario::decorated() const {
  std::vector<std::string> out;
  for (size_t i = 0; i < decorated_count && i < lines.size(); ++i) {
    out.push_back(expected::decorated(attribute, lines[i]));
  }
  return out;
}

std::string Scenario::decorated_file() const {
  std::vector<std::string> d = decorated();
  return join(d, d.size(), "\r\n");
}

void run_plans(const Scenario& scenario, const std::vector<Plan>& plans,
               const std::function<void(size_t plan, const Outcome&)>& each) {
  std::string base = scratch_base();
  // With no directory to work in, each is never called, and run_plan returns a default Outcome,
  // whose exited and recorded are false.
  if (base.empty()) return;
  run_children(
      base, plans.size(), scenario.target(),
      [&](size_t plan, const std::string& dir) { child_run(scenario, plans[plan], dir); },
      [&](size_t plan, const std::string& dir, const Ended& end) { each(plan, collect(dir, end)); },
      {".out", ".rec"});
}

Outcome run_plan(const Scenario& scenario, const Plan& plan) {
  Outcome outcome;
  run_plans(scenario, {plan}, [&](size_t, const Outcome& o) { outcome = o; });
  return outcome;
}

// Everything before the first CR LF is echo. After it come prompts and reports, a report being CR
// LF, message, mark, nine characters with a colon as the fifth, CR LF. With p at 10 and the mark
// at 21, the message is the 9 characters from 12, as in "Disk full". Text of any other form sets
// problem and ends the parse.
Screen read_screen(const std::string& out) {
  const std::string& kMark = expected::kReportMark;
  static const std::string kPrompt = "\r\nHit any key to return to system\r\n";
  Screen s;
  size_t p = out.find("\r\n");
  s.echo = out.substr(0, p);
  while (p != std::string::npos && p < out.size()) {
    if (out.compare(p, kPrompt.size(), kPrompt) == 0) {
      ++s.prompts;
      p += kPrompt.size();
      continue;
    }
    // Something follows a prompt already seen, so the prompt was not the run's last word; the flag
    // stays false from here on.
    if (s.prompts > 0) s.prompt_last = false;
    size_t mark = out.find(kMark, p);
    size_t end = mark + kMark.size() + 9;
    if (mark == std::string::npos || out.compare(p, 2, "\r\n") != 0 ||
        out.compare(end, 2, "\r\n") != 0 || out[mark + kMark.size() + 4] != ':') {
      s.problem = "unexpected text: " + out.substr(p, 80);
      return s;
    }
    std::string message = out.substr(p + 2, mark - p - 2);
    int number = -1;
    // The message is turned back into its number by trying the table from 1 up; the lowest number
    // with exactly this text wins.
    for (int n = 1; n <= 255 && number < 0; ++n) {
      ByteString text = error_message(uint8_t(n));
      if (std::string(reinterpret_cast<const char*>(text.data), text.length) == message) number = n;
    }
    if (number < 0) {
      s.problem = "a message of no table: " + message;
      return s;
    }
    s.reports.push_back(number);
    p = end + 2;
  }
  return s;
}

std::string check_promise(const Scenario& scenario, const std::vector<CallRecord>& baseline,
                          const std::vector<int>& baseline_reports, const Plan& plan,
                          const Outcome& o) {
  std::ostringstream why;
  // A run killed at its limit also counts as ended by a signal, so hung is tested first to give
  // the true reason.
  if (o.hung) return "hung, and was killed";
  if (!o.exited) return "ended by signal " + std::to_string(o.status);
  if (!o.recorded) return "the run left no record of its calls";
  if (o.record.standard_handle_used) return "a file call on a standard handle";
  Screen screen = read_screen(o.out);
  if (!screen.problem.empty()) return screen.problem;

  // Where the run must first fail: the planned call, or with a persistent
  // fault the first later one that the core does not take in its stride.
  size_t first = 0;  // 1-based; 0: the run goes as the baseline did
  // A fault that strikes once is tried at fail_at only. A persistent one moves on past calls that
  // cannot fail this way or whose expected error is 0, until one must stop the run.
  for (size_t i = plan.fail_at; plan.fail_at != 0 && i <= baseline.size(); ++i) {
    if (i > plan.fail_at && !plan.persistent) break;
    const CallRecord& c = baseline[i - 1];
    if (can_fail(c.call, c.count, plan.fault) && expected_error(c.role, plan.fault) != 0) {
      first = i;
      break;
    }
  }
  std::vector<int> want = baseline_reports;
  size_t most = want.size();
  if (first != 0) {
    // The call's reports figure says how many baseline reports came before it; those stay and the
    // new error follows. If the baseline reports 5, a fault expected as 61 gives [61] at a call
    // with figure 0, but [5,61] at one with figure 1.
    want.resize(size_t(baseline[first - 1].reports));
    want.push_back(expected_error(baseline[first - 1].role, plan.fault));
    most = want.size() + (plan.persistent ? 2 : 0);  // one more per open channel
  }
  bool reports_ok = screen.reports.size() >= want.size() && screen.reports.size() <= most &&
                    std::equal(want.begin(), want.end(), screen.reports.begin());
  // Reports beyond the expected ones may only be errors that closing can give under this fault. A
  // fault that strikes once leaves no room for extras, as most then equals the expected count.
  std::vector<int> later = closing_errors(plan.fault);
  for (size_t i = want.size(); reports_ok && i < screen.reports.size(); ++i)
    reports_ok = std::find(later.begin(), later.end(), screen.reports[i]) != later.end();
  if (!reports_ok) {
    why << "reports " << numbers(screen.reports) << ", expected " << numbers(want);
    if (first != 0) why << " (first failure at " << role_name(baseline[first - 1].role) << ")";
    return why.str();
  }
  int last = screen.reports.empty() ? 0 : screen.reports.back();
  if (o.status != last)
    return "exit status " + std::to_string(o.status) + " after " + numbers(screen.reports);
  // However many reports a run makes, it prompts once, and a run without reports does not prompt.
  // The keys read and the prompts shown must agree on this.
  int prompts = screen.reports.empty() ? 0 : 1;
  if (o.record.prompts != prompts || screen.prompts != prompts || !screen.prompt_last)
    return "prompts: " + std::to_string(o.record.prompts) + " keys read, " +
           std::to_string(screen.prompts) + " shown";

  // Files: only the target and the scratch file may change.
  std::string original = scenario.target();
  std::string complete = scenario.decorated_file();
  for (const std::string& e : o.entries)
    if (e != kTarget && !is_scratch_entry(e) && e != kSentinel) return "a new entry " + e;
  if (o.sentinel != kSentinelBytes) return "another file changed";
  // Gives a 1-based call number like first, or one past the end when the baseline has no such
  // call. With 20 calls and no delete, removed is 21, which stop cannot exceed.
  auto index_of = [&](Role role) {
    for (size_t i = 0; i < baseline.size(); ++i)
      if (baseline[i].role == role) return i + 1;
    return baseline.size() + 1;
  };
  size_t removed = index_of(Role::kRemove);
  size_t stop = first != 0 ? first : baseline.size() + 1;
  if (o.status == 0) {
    if (!o.target_exists || o.target != complete) return "a normal end without the result";
    if (o.temp_exists) return "the scratch file is left after a normal end";
    return "";
  }
  // Only a failure after the delete may leave the target missing. With the delete at call 17, a
  // stop at 18 lands here, while a stop at 17 means the delete itself failed and the target must
  // still be the original.
  if (stop > removed && removed <= baseline.size()) {
    // Deleted, then the rename failed: the whole result waits in temp.
    if (o.target_exists || o.temp != complete) return "after the delete: result not whole";
    return "";
  }
  if (!o.target_exists || o.target != original) return "the target changed";
  // A failed run removes the scratch file it made, from the moment it made it.
  if (o.temp_exists) return "a scratch file is left after a failure";
  // Decorated lines are joined, without line ends, until they are at least as long as the echo.
  // For lines "ab" and "cd", an echo of "ab" matches, but "abc" is compared with "abcd" and fails.
  // An empty echo passes.
  size_t echoed = 0;
  std::vector<std::string> lines = scenario.decorated();
  std::string echo;
  while (echoed < lines.size() && echo.size() < screen.echo.size()) echo += lines[echoed++];
  if (echo != screen.echo) return "the echo is not a run of whole lines";
  return "";
}

}  // namespace huecoat::reliability
