// SPDX-License-Identifier: MIT
// The Windows program's own memchr: right on every range, and the one the
// program links.
#include <gtest/gtest.h>

#include "e2e/program.h"
#include "wine/wine_run.h"

namespace {

TEST(WineByteSearch, FindsTheFirstByteAndReadsNoPageBeyondTheRange) {
  if (wine::prefix().empty()) GTEST_SKIP() << "no wine prefix";
  wine::Result r = wine::run_program(e2e::temp_directory(), BYTE_SEARCH_EXE, "");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out, "");
}

// The program is stripped: the only place a function's name can stand in
// it is its table of imports, where the C run time's memchr would be named.
TEST(WineByteSearch, TheRunTimesOwnSearchIsNotImported) {
  std::string program = e2e::read_file(HUECOAT_EXE);
  ASSERT_NE(program.find("KERNEL32.dll"), std::string::npos);
  EXPECT_NE(program.find("memcpy"), std::string::npos);  // what it does import is named
  EXPECT_EQ(program.find("memchr"), std::string::npos);
  // Nor the security library, whose load (two more libraries with it under
  // wine) every start would pay; it is loaded when an access list is set.
  EXPECT_EQ(program.find("ADVAPI32"), std::string::npos);
}

}  // namespace
