// Whole runs of the program on real files through the fault-injecting
// seam, each in a child process of its own, and the promise they keep.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "reliability/fault_dos.h"

namespace huecoat::reliability {

struct Scenario {
  std::string name;
  std::vector<std::string> lines;  // the target holds them, each ended by CR LF
  std::string attribute;
  size_t decorated_count = 0;  // lines before the one that stops the run (all: every line)
  bool no_atomic_replace = false;

  std::string target() const;
  // The decorated lines the run writes, without line ends.
  std::vector<std::string> decorated() const;
  // What the scratch file holds once every line is written.
  std::string decorated_file() const;
};

struct Plan {
  size_t fail_at = 0;
  bool persistent = false;
  Fault fault;
  // Called in the run before every counted call, in its directory.
  std::function<void(FileCall, const char* name)> before;
};

struct Outcome {
  bool exited = false;
  int status = -1;    // exit code, or the signal when !exited
  bool hung = false;  // still going at its limit
  bool target_exists = false, temp_exists = false, temp_is_link = false;
  std::string target, temp, sentinel;
  std::vector<std::string> entries;  // the directory, sorted
  std::string out;                   // standard output
  FaultDos::Record record;
  bool recorded = false;
};

// Runs every plan on a fresh copy of the scenario's files, several at a
// time, and hands each outcome on as it comes.
void run_plans(const Scenario& scenario, const std::vector<Plan>& plans,
               const std::function<void(size_t plan, const Outcome&)>& each);
Outcome run_plan(const Scenario& scenario, const Plan& plan);

// The standard output of a run on the console, taken apart.
struct Screen {
  std::string echo;
  std::vector<int> reports;  // error numbers, from the messages
  int prompts = 0;
  bool prompt_last = true;
  std::string problem;  // empty when the text has the expected form
};
Screen read_screen(const std::string& out);

// Checks the promise for one outcome against the baseline run's calls.
// Empty when it holds, else what went wrong.
std::string check_promise(const Scenario& scenario, const std::vector<CallRecord>& baseline,
                          const std::vector<int>& baseline_reports, const Plan& plan,
                          const Outcome& outcome);

}  // namespace huecoat::reliability
