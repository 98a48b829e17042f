// What a failed run writes and how it ends, with standard output in a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "e2e/program.h"
#include "support/expected_output.h"

namespace {

using expected::kCredit;

TEST(ErrorStop, ReportBytesAndAddressesFromSeveralCallSites) {
  std::string d = e2e::temp_directory();
  e2e::write_file(d + "/long.txt", std::string(81, 'x'));
  const std::regex report(
      "\r\n([A-Za-z/ ]+) in module HUECOAT  at address ([0-9A-F]{4}):([0-9A-F]{4})\r\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"none.txt", "31"}, 53, "File not found"},
      {{"long.txt", "1;33"}, 5, "Illegal function call"},
      {{}, 52, "Bad file name or number"},
  };
  std::string offsets[3];
  for (int i = 0; i < 3; ++i) {
    for (int repeat = 0; repeat < 2; ++repeat) {
      e2e::Result r = e2e::run(d, cases[i].args);
      unlink((d + "/temp").c_str());  // left behind by the failed copy
      EXPECT_EQ(r.status, cases[i].status);
      ASSERT_EQ(r.out.substr(0, kCredit.size()), kCredit);
      std::string rest = r.out.substr(kCredit.size());
      std::smatch m;
      ASSERT_TRUE(std::regex_match(rest, m, report)) << rest;
      EXPECT_EQ(m[1].str(), cases[i].message);
      if (repeat == 0) offsets[i] = m[3].str();
      EXPECT_EQ(m[3].str(), offsets[i]) << "the same call site keeps its offset";
    }
  }
  EXPECT_NE(offsets[0], offsets[1]);
  EXPECT_EQ(offsets[0], offsets[2]);  // both fail in the open of the target
}

TEST(ErrorStop, No87ComesFirst) {
  std::string d = e2e::temp_directory();
  e2e::write_file(d + "/n.txt", "x\r\n");
  EXPECT_EQ(e2e::run(d, {"n.txt", "31"}, {"NO87=  x"}).out.substr(0, 3 + kCredit.size()),
            "x\r\n" + kCredit);
  EXPECT_EQ(e2e::run(d, {"n.txt", "31"}, {"NO87=  "}).out.substr(0, kCredit.size()), kCredit);
}

}  // namespace
