// Every file call of a run fails in every way DOS can fail it, once and
// from then on; after each run the target is as it was or wholly
// decorated, nothing else changed, and the reports are the tables' own.
#include <gtest/gtest.h>

#include <cstdio>

#include "reliability/seam_run.h"

namespace huecoat::reliability {
namespace {

// Lines of every length up to a few thousand bytes, printable only, so
// that the blocks end in the middle of lines.
std::vector<std::string> block_lines(size_t total) {
  std::vector<std::string> lines;
  uint32_t seed = 12345;
  size_t size = 0;
  while (size < total) {
    seed = seed * 1103515245u + 12345u;
    size_t length = (seed >> 8) % 3000;
    std::string line;
    for (size_t i = 0; i < length; ++i) line += char(' ' + (i * 7 + lines.size()) % 95);
    size += line.size() + 2;
    lines.push_back(line);
  }
  return lines;
}

struct Figures {
  size_t runs = 0;
  size_t calls = 0;
};

// The baseline run, then every call of it × every failure DOS can give
// for that call, once and persistently.
Figures fail_every_call(const Scenario& s, int baseline_status) {
  Figures figures;
  Outcome base = run_plan(s, Plan{});
  Screen base_screen = read_screen(base.out);
  EXPECT_TRUE(base.exited && base.recorded) << s.name;
  EXPECT_EQ(base.status, baseline_status) << s.name << ": " << base.out.substr(0, 200);
  EXPECT_EQ(check_promise(s, base.record.calls, base_screen.reports, Plan{}, base), "") << s.name;
  if (testing::Test::HasFailure()) return figures;

  std::vector<Plan> plans;
  for (size_t n = 1; n <= base.record.calls.size(); ++n)
    for (const Fault& f : every_fault())
      if (can_fail(base.record.calls[n - 1].call, base.record.calls[n - 1].count, f))
        for (bool persistent : {false, true}) plans.push_back(Plan{n, persistent, f, {}});
  int failures = 0;
  run_plans(s, plans, [&](size_t i, const Outcome& outcome) {
    std::string why = check_promise(s, base.record.calls, base_screen.reports, plans[i], outcome);
    if (why.empty()) return;
    const CallRecord& c = base.record.calls[plans[i].fail_at - 1];
    if (++failures <= 12)
      ADD_FAILURE() << s.name << ": call " << plans[i].fail_at << " (" << role_name(c.role)
                    << ") fails with " << plans[i].fault.name
                    << (plans[i].persistent ? ", and every call after it" : ", once") << ": "
                    << why;
  });
  EXPECT_EQ(failures, 0) << s.name;
  figures.runs = plans.size();
  figures.calls = base.record.calls.size();
  std::printf("[ figures  ] %s: %zu calls, %zu failure kinds, %zu runs\n", s.name.c_str(),
              figures.calls, every_fault().size(), figures.runs);
  return figures;
}

TEST(SeamFaults, FileOfSeveralBlocks) {
  Scenario s;
  s.name = "several blocks";
  s.lines = block_lines(3 * 65536 + 40000);
  s.attribute = "31";
  s.decorated_count = s.lines.size();
  fail_every_call(s, 0);
}

TEST(SeamFaults, EmptyFile) {
  Scenario s;
  s.name = "empty file";
  s.attribute = "33;44";
  fail_every_call(s, 0);
}

TEST(SeamFaults, RunThatStopsWithErrorFive) {
  Scenario s;
  s.name = "error 5";
  s.lines = {"one", "two", "three", std::string(81, 'x'), "after"};
  s.attribute = "33;44";
  s.decorated_count = 3;
  fail_every_call(s, 5);
}

// Where the platform cannot replace in one step (as on DOS), the target is
// deleted and the scratch file renamed: a failure between the two leaves
// the whole result in temp.
TEST(SeamFaults, DeleteThenRenameWhereNoAtomicReplace) {
  Scenario s;
  s.name = "delete and rename";
  s.lines = {"alpha", "beta", "", "gamma"};
  s.attribute = "31";
  s.decorated_count = s.lines.size();
  s.no_atomic_replace = true;
  fail_every_call(s, 0);
}

}  // namespace
}  // namespace huecoat::reliability
