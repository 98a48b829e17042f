// The SAUCE record's FileSize, set and read; every other byte kept.
#include "platform/host/sauce.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// A coloured file in memory whose reads fail from the `fail_at`th on.
struct MemoryFile {
  std::string bytes;
  int reads = 0, fail_at = 0;
};

long long read_memory(void* file, uint64_t offset, void* buffer, size_t size) {
  auto* f = static_cast<MemoryFile*>(file);
  if (f->fail_at != 0 && ++f->reads >= f->fail_at) return -1;
  if (offset >= f->bytes.size()) return 0;
  size_t n = std::min(size, size_t(f->bytes.size() - offset));
  f->bytes.copy(static_cast<char*>(buffer), n, size_t(offset));
  return static_cast<long long>(n);
}

bool write_memory(void* file, uint64_t offset, const void* bytes, size_t size) {
  static_cast<MemoryFile*>(file)->bytes.replace(size_t(offset), size,
                                                static_cast<const char*>(bytes), size);
  return true;
}

// The field gets the coloured text's size; a read that fails, of the record
// or of the text before it, is a failure, never a file left with the old
// size as though it had been fixed.
TEST(Sauce, FileSizeFixedOrAFailedReadSaysSo) {
  std::string record = "SAUCE00" + std::string(121, ' ');
  std::string text = "\x1b[1;31mcoloured\x1b[0m\r\n";
  struct Case {
    int fail_at;
    bool fixed;
  } cases[] = {{0, true}, {1, false}, {2, false}};
  for (const Case& c : cases) {
    MemoryFile file{text + "\x1a" + record, 0, c.fail_at};
    bool done =
        fix_sauce_file_size(RandomAccess{&file, read_memory, write_memory}, file.bytes.size());
    EXPECT_EQ(done, c.fixed) << c.fail_at;
    auto* r = reinterpret_cast<const uint8_t*>(file.bytes.data() + file.bytes.size() - 128);
    if (c.fixed) {
      EXPECT_EQ(sauce_file_size(r), text.size());
    }
  }
}

}  // namespace
}  // namespace huecoat
