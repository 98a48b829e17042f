// SPDX-License-Identifier: MIT
// Checks the Windows program's own memchr against a plain search, on ranges
// of every alignment and of lengths on both sides of its 16- and 64-byte
// steps, and on ranges that end or begin at a page that may not be read.
// Writes each failure to standard output; exit status 0 when none.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

int failures = 0;

void fail(const char* what, size_t offset, size_t length, int value) {
  if (++failures <= 20)
    std::printf("%s: offset %zu, length %zu, value %d\n", what, offset, length, value);
}

const void* plain(const unsigned char* p, int value, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (p[i] == static_cast<unsigned char>(value)) return p + i;
  return nullptr;
}

// Every range of up to `longest` bytes at each offset of `area`, the byte
// absent, then at each place (with a second one after it), and just
// outside the range on either side.
void ranges(unsigned char* area, size_t offsets, size_t longest, int value) {
  const unsigned char byte = static_cast<unsigned char>(value);
  const unsigned char other = static_cast<unsigned char>(byte ^ 0x55);
  for (size_t offset = 1; offset <= offsets; ++offset) {
    for (size_t length = 0; length <= longest; ++length) {
      unsigned char* p = area + offset;
      memset(area, other, offset + longest + 2);
      p[-1] = byte;
      p[length] = byte;
      if (memchr(p, value, length) != nullptr)
        fail("found outside the range", offset, length, value);
      for (size_t at = 0; at < length; ++at) {
        p[at] = byte;
        if (at + 3 < length) p[at + 3] = byte;
        if (memchr(p, value, length) != p + at) fail("not the first byte", offset, length, value);
        p[at] = other;
        if (at + 3 < length) p[at + 3] = other;
      }
    }
  }
}

}  // namespace

int wmain() {
  static unsigned char area[512];
  // The values the run seeks, a high byte passed as a negative int, and
  // an int whose low byte alone counts.
  for (int value : {0x0D, 0x00, 0x1A, 0x0A, 0xFF, -1, 0x80, 0x10D}) ranges(area, 32, 200, value);

  // A readable page between two that are not: ranges that end at its last
  // byte or begin at its first, with nothing to find.
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  const size_t page = system.dwPageSize;
  auto* pages =
      static_cast<unsigned char*>(VirtualAlloc(nullptr, 3 * page, MEM_COMMIT, PAGE_READWRITE));
  DWORD was;
  if (pages == nullptr || !VirtualProtect(pages, page, PAGE_NOACCESS, &was) ||
      !VirtualProtect(pages + 2 * page, page, PAGE_NOACCESS, &was)) {
    std::printf("no guarded page\n");
    return 2;
  }
  unsigned char* readable = pages + page;
  memset(readable, 'x', page);
  for (size_t length = 0; length <= 300; ++length) {
    if (memchr(readable + page - length, '\r', length) != nullptr)
      fail("found at the page's end", page - length, length, '\r');
    if (memchr(readable, '\r', length) != nullptr)
      fail("found at the page's start", 0, length, '\r');
  }
  readable[page - 1] = '\r';
  for (size_t length = 1; length <= 300; ++length)
    if (memchr(readable + page - length, '\r', length) != readable + page - 1)
      fail("missed the page's last byte", page - length, length, '\r');

  // A count past the end of the address space: the search stops at the
  // byte it finds.
  readable[100] = '\n';
  volatile size_t endless = SIZE_MAX;
  if (memchr(readable + 7, '\n', endless) != readable + 100)
    fail("no stop in an endless range", 7, SIZE_MAX, '\n');

  // The same answers as a plain search on text of many lengths.
  static unsigned char text[4096];
  unsigned seed = 7;
  for (unsigned char& b : text)
    b = static_cast<unsigned char>((seed = seed * 1103515245 + 12345) >> 24);
  for (size_t start = 0; start < 64; ++start)
    for (size_t length = 0; start + length <= sizeof text; length += 1 + length / 3)
      for (int value : {0, 13, 26, 255})
        if (memchr(text + start, value, length) != plain(text + start, value, length))
          fail("not as a plain search", start, length, value);
  std::fflush(stdout);
  return failures == 0 ? 0 : 1;
}
