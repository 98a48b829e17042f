// The SAUCE record's FileSize, set and read; every other byte kept.
#include "platform/host/sauce.h"

#include <gtest/gtest.h>

#include <string>

namespace huecoat {
namespace {

TEST(Sauce, FileSizeSetAloneOtherBytesKept) {
  std::string record = "SAUCE00" + std::string("Title") + std::string(116, '\xa5');
  ASSERT_EQ(record.size(), kSauceRecordSize);
  auto* r = reinterpret_cast<uint8_t*>(&record[0]);
  ASSERT_TRUE(is_sauce_record(r));
  std::string before = record;
  ASSERT_TRUE(set_sauce_file_size(r, 0x01020304));
  EXPECT_EQ(sauce_file_size(r), 0x01020304u);
  EXPECT_EQ(record.substr(kSauceFileSizeAt, 4), "\x04\x03\x02\x01");
  for (size_t i = 0; i < kSauceRecordSize; ++i) {
    bool field = i >= kSauceFileSizeAt && i < kSauceFileSizeAt + 4;
    EXPECT_EQ(record[i] == before[i], !field) << i;
  }
  // Too large for its field: nothing changes.
  EXPECT_FALSE(set_sauce_file_size(r, uint64_t(1) << 32));
  EXPECT_EQ(sauce_file_size(r), 0x01020304u);
  record[5] = '1';
  EXPECT_FALSE(is_sauce_record(r));
}

}  // namespace
}  // namespace huecoat
