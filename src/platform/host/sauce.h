// SPDX-License-Identifier: MIT
// The SAUCE record that ANSI art tools put after a file's end-of-text mark:
// 128 bytes at the very end of the file, "SAUCE00" first, perhaps after a
// comment block ("COMNT" and 64 bytes a line). A run keeps it byte for
// byte but for its FileSize, which must give the new text's size.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace huecoat {

constexpr size_t kSauceRecordSize = 128;
constexpr size_t kSauceFileSizeAt = 90;  // little-endian, 4 bytes

// Whether the last kSauceRecordSize bytes of a file (at `record`) are a
// SAUCE record.
bool is_sauce_record(const uint8_t* record);
// Its FileSize field: the bytes of the file before its end-of-text mark.
uint32_t sauce_file_size(const uint8_t* record);
// Sets the field, and nothing else; false (nothing changed) when the size
// does not fit its four bytes.
bool set_sauce_file_size(uint8_t* record, uint64_t text_length);

// A file open for reading and writing at given offsets, for the fix below.
struct RandomAccess {
  void* file;
  // Up to `size` bytes from `offset`: their count, or -1 on an error.
  long long (*read_at)(void* file, uint64_t offset, void* buffer, size_t size);
  // All of `size` bytes at `offset`; false on an error.
  bool (*write_at)(void* file, uint64_t offset, const void* bytes, size_t size);
};

// A coloured file of `size` bytes that ends in a SAUCE record gets the
// FileSize its text has now: the bytes before its end-of-text mark (the
// first, as no coloured line holds one). Every other byte stays. False
// when the file could not be read or the field could not be written.
bool fix_sauce_file_size(const RandomAccess& access, uint64_t size);

}  // namespace huecoat
