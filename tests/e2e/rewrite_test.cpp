#include <gtest/gtest.h>

#include "e2e/program.h"

namespace {
TEST(Rewrite, Smoke) {
  std::string d = e2e::temp_directory();
  e2e::write_file(d + "/news.txt", "Hello\r\nWorld\r\n");
  e2e::Result r = e2e::run(d, {"news.txt", "31"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(e2e::read_file(d + "/news.txt"), "\x1b[1;31mHello\x1b[0m\r\n\x1b[1;31mWorld\x1b[0m\r\n");
}
}  // namespace
