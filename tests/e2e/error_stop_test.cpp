// What a failed run writes and how it ends, with standard output in a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <regex>

#include "e2e/program.h"
#include "support/expected_output.h"
#include "support/step_sites.h"

namespace {

using expected::kCredit;

// The offset that a report names for a step: where the step's call in the
// command flow returns to, counted from the start of the program's image.
std::string expected_offset(const std::string& disassembly, const std::string& step) {
  std::vector<uint64_t> points = step_sites::return_points(disassembly, step);
  if (points.size() != 1) return "one call of " + step + ", not " + std::to_string(points.size());
  uint64_t start = step_sites::symbol(OBJDUMP, HUECOAT_BINARY, "__executable_start");
  char text[5];
  snprintf(text, sizeof text, "%04X", unsigned((points[0] - start) & 0xFFFF));
  return text;
}

TEST(ErrorStop, ReportBytesAndAddressesFromSeveralCallSites) {
  std::string d = e2e::temp_directory();
  e2e::write_file(d + "/long.txt", std::string(81, 'x'));
  const std::regex report(expected::kReportPattern);
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
    std::string step;  // the step of the command flow that fails
  } cases[] = {
      {{"none.txt", "31"}, 53, "File not found", "open_input"},
      {{"long.txt", "1;33"}, 5, "Illegal function call", "decorate_line"},
      {{"nodir\\none.txt", "31"}, 76, "Path not found", "open_input"},
      {{"temp.", "31"}, 55, "File already open", "open_scratch"},
  };
  const std::string code = step_sites::disassemble(OBJDUMP, "", HUECOAT_BINARY);
  std::map<std::string, std::string> offsets;
  for (const Case& c : cases) {
    for (int repeat = 0; repeat < 2; ++repeat) {
      // The target "temp." is the scratch file itself.
      bool scratch = c.step == "open_scratch";
      if (scratch) e2e::write_file(d + "/temp", "mine\r\n");
      e2e::Result r = e2e::run(d, c.args);
      if (scratch) {
        EXPECT_EQ(e2e::read_file(d + "/temp"), "mine\r\n");
      }
      unlink((d + "/temp").c_str());  // left behind by the failed copy
      EXPECT_EQ(r.status, c.status);
      ASSERT_EQ(r.out.substr(0, kCredit.size()), kCredit);
      std::string rest = r.out.substr(kCredit.size());
      std::smatch m;
      ASSERT_TRUE(std::regex_match(rest, m, report)) << rest;
      EXPECT_EQ(m[1].str(), c.message);
      // The point just after the failing step's call, the same on every run.
      EXPECT_EQ(m[3].str(), expected_offset(code, c.step)) << c.message;
      offsets[c.step] = m[3].str();
    }
  }
  EXPECT_EQ(offsets.size(), 3u);
  EXPECT_NE(offsets["open_input"], offsets["decorate_line"]);
  EXPECT_NE(offsets["open_input"], offsets["open_scratch"]);
  EXPECT_NE(offsets["decorate_line"], offsets["open_scratch"]);
}

TEST(ErrorStop, No87ComesFirst) {
  std::string d = e2e::temp_directory();
  e2e::write_file(d + "/n.txt", "x\r\n");
  EXPECT_EQ(e2e::run(d, {"n.txt", "31"}, {"NO87=  x"}).out.substr(0, 3 + kCredit.size()),
            "x\r\n" + kCredit);
  EXPECT_EQ(e2e::run(d, {"n.txt", "31"}, {"NO87=  "}).out.substr(0, kCredit.size()), kCredit);
}

}  // namespace
