/*
 * Recognises a SAUCE record and brings its FileSize in line with the text before it. The fix reads
 * the last 128 bytes, searches from the file's start for the first 1Ah, and writes four bytes back
 * only where the stored size differs. A file without a record or a mark stays as it is and counts
 * as success.
 */
#include "platform/host/sauce.h"

#include <string.h>

namespace huecoat {

bool is_sauce_record(const uint8_t* record) {
  return memcmp(record, "SAUCE00", 7) == 0;
}

uint32_t sauce_file_size(const uint8_t* record) {
  const uint8_t* f = record + kSauceFileSizeAt;
  return uint32_t(f[0]) | uint32_t(f[1]) << 8 | uint32_t(f[2]) << 16 | uint32_t(f[3]) << 24;
}

bool set_sauce_file_size(uint8_t* record, uint64_t text_length) {
  if (text_length > 0xFFFFFFFFu) return false;
  uint8_t* f = record + kSauceFileSizeAt;
  // Lowest byte first on any host: 1234h is stored as 34 12 00 00.
  for (int i = 0; i < 4; ++i) f[i] = uint8_t(text_length >> (8 * i));
  return true;
}

bool fix_sauce_file_size(const RandomAccess& access, uint64_t size) {
  uint8_t record[kSauceRecordSize];
  if (size <= kSauceRecordSize) return true;
  uint64_t record_at = size - kSauceRecordSize;
  long long got = access.read_at(access.file, record_at, record, sizeof record);
  if (got < 0) return false;
  if (got != static_cast<long long>(sizeof record) || !is_sauce_record(record)) return true;
  // The mark: ANSI art with a record is small, and only such a file is
  // read again.
  static uint8_t block[64 * 1024];
  // record_at itself means that no mark is found yet.
  uint64_t mark = record_at;
  for (uint64_t at = 0; at < record_at && mark == record_at;) {
    got = access.read_at(access.file, at, block, sizeof block);
    if (got < 0) return false;
    if (got == 0) return true;
    const void* found = memchr(block, 0x1A, size_t(got));
    if (found != nullptr) mark = at + uint64_t(static_cast<const uint8_t*>(found) - block);
    at += uint64_t(got);
  }
  // The last block can reach into the record, and a 1Ah found there is no mark.
  if (mark >= record_at || sauce_file_size(record) == mark) return true;
  if (!set_sauce_file_size(record, mark)) return true;
  return access.write_at(access.file, record_at + kSauceFileSizeAt, record + kSauceFileSizeAt, 4);
}

}  // namespace huecoat
