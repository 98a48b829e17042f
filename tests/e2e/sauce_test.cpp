// SPDX-License-Identifier: MIT
// A SAUCE reader of ANSI art's own (ansilove) reads the record of a coloured
// file as it read the original's: every field but FileSize is kept, and
// FileSize gives the coloured text's size.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include "e2e/program.h"
#include "support/command_line_cases.h"

namespace {

const char kAnsilove[] = "/usr/bin/ansilove";

// ansilove's listing of a file's SAUCE record, without its timing line.
std::string sauce_listing(const std::string& path) {
  std::string command = std::string(kAnsilove) + " -s '" + path + "' 2>&1";
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) return "";
  std::string out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, p) != nullptr)
    if (std::string(buffer).rfind("Processed in", 0) != 0) out += buffer;
  pclose(p);
  return out;
}

TEST(Sauce, AnsiloveReadsTheRecordOfTheColouredFileAsOfTheOriginal) {
  if (access(kAnsilove, X_OK) != 0)
    GTEST_SKIP() << "ansilove is not installed (scripts/install-test-deps installs it)";
  std::string d = e2e::temp_directory();
  std::string original = expected::kPlainText + "\x1a" + expected::sauce_record(10);
  e2e::write_file(d + "/ART.ANS", original);
  std::string before = sauce_listing(d + "/ART.ANS");
  ASSERT_NE(before.find("Id: SAUCE v00"), std::string::npos) << before;
  ASSERT_NE(before.find("Author: Author"), std::string::npos) << before;
  e2e::Result r = e2e::run(d, {"-q", "ART.ANS", "33;44"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(sauce_listing(d + "/ART.ANS"), before);
  std::string after = e2e::read_file(d + "/ART.ANS");
  size_t mark = after.find('\x1a');
  ASSERT_NE(mark, std::string::npos);
  EXPECT_EQ(mark, 2u * (10 + 80 + 4 + 2));
  EXPECT_EQ(after.substr(mark + 1), expected::sauce_record(uint32_t(mark)));
}

}  // namespace
