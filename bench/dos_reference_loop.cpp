// The reference loop for DOS, for the benchmark under DOSBox: the same job
// as HUECOAT.COM done the shortest way a DOS programmer would, built by the
// same toolchain (g++ -m16, freestanding).
//
//   REFLOOP FILE ATTRIBUTE
//
// Reads FILE with INT 21h in 8 KiB blocks and writes each decorated line
// (ESC "[1;" ATTRIBUTE "m", the line, ESC "[0m", CR LF) to the scratch file
// TEMP in 8 KiB blocks; shows each line's text straight in the text video
// memory in the attribute's colours at the cursor's row, and at the last
// text row scrolls the text rows up one line with the video BIOS and puts
// the cursor on the next row, as the screen layer does; then deletes FILE
// and gives TEMP its name. Lines end at CR, optionally followed by LF; none
// of the other DOS rules (records, byte 26, 0 bytes, padding, checks of
// names). Exit code 1 on any DOS error. Not part of the product.
#include <stddef.h>
#include <stdint.h>

#include "platform/dos/bios_calls.h"

namespace {

using huecoat::Registers;

constexpr unsigned kBlock = 8192;
constexpr unsigned kLongest = 2048;

uint8_t input[kBlock + kLongest];
uint8_t output[kBlock + kLongest + 64];
char name[128];
uint8_t prefix[40];
unsigned prefix_size;
uint16_t in_handle, out_handle;
unsigned used;

uint16_t video_segment, columns, rows, row, attribute = 0x07;

[[noreturn]] void finish(uint8_t code) {
  Registers r;
  r.ax = uint16_t(0x4C00 | code);
  huecoat_int21(&r);
  __builtin_unreachable();
}

Registers dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, const void* dx = nullptr) {
  Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = huecoat::near_offset(dx);
  huecoat_int21(&r);
  if (r.carry()) finish(1);
  return r;
}

Registers video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  huecoat_int10(&r);
  return r;
}

void flush() {
  if (used != 0 && dos(0x4000, out_handle, uint16_t(used), output).ax != used) finish(1);
  used = 0;
}

void put(const uint8_t* bytes, unsigned count) {
  for (unsigned i = 0; i < count; ++i) output[used + i] = bytes[i];
  used += count;
}

// The line's text in its colours at the cursor's row, then the line break.
void show(const uint8_t* text, unsigned count) {
  if (count > columns) count = columns;
  uint16_t offset = uint16_t((row - 1) * columns * 2);
  for (unsigned i = 0; i < count; ++i, offset = uint16_t(offset + 2))
    huecoat::far_poke16(video_segment, offset, uint16_t(attribute << 8 | text[i]));
  // The text rows are all but the bottom one; the cursor follows.
  if (row < rows - 1)
    ++row;
  else
    video(0x0601, 0x0700, 0, uint16_t((rows - 2) << 8 | (columns - 1)));
  video(0x0200, 0, 0, uint16_t((row - 1) << 8));
}

// SGR colours as a text attribute: 30-37 the ink, 40-47 the paper, 1 bright.
void take_colours(const char* text) {
  static const uint8_t kDos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  unsigned ink = 7, paper = 0, n = 0;
  for (const char* p = text;; ++p) {
    if (*p >= '0' && *p <= '9') {
      n = n * 10 + unsigned(*p - '0');
      continue;
    }
    if (n >= 30 && n <= 37) ink = kDos[n - 30];
    if (n >= 40 && n <= 47) paper = kDos[n - 40];
    n = 0;
    if (*p == 0) break;
  }
  attribute = uint16_t(paper << 4 | ink | 8);
}

}  // namespace

extern "C" [[noreturn]] void com_main() {
  const volatile uint8_t* tail = reinterpret_cast<const volatile uint8_t*>(uintptr_t(0x81));
  unsigned p = 0, n = 0;
  while (tail[p] == ' ') ++p;
  while (tail[p] != 0x0D && tail[p] != ' ' && n + 1 < sizeof name) name[n++] = char(tail[p++]);
  name[n] = 0;
  while (tail[p] == ' ') ++p;
  char colours[32];
  unsigned c = 0;
  while (tail[p] != 0x0D && tail[p] != ' ' && c + 1 < sizeof colours)
    colours[c++] = char(tail[p++]);
  colours[c] = 0;
  take_colours(colours);
  const uint8_t head[4] = {27, '[', '1', ';'};
  static const uint8_t kReset[6] = {27, '[', '0', 'm', 13, 10};
  for (unsigned i = 0; i < 4; ++i) prefix[prefix_size++] = head[i];
  for (unsigned i = 0; i < c; ++i) prefix[prefix_size++] = uint8_t(colours[i]);
  prefix[prefix_size++] = 'm';

  Registers mode = video(0x0F00);
  columns = mode.ah();
  video_segment = mode.al() == 7 ? 0xB000 : 0xB800;
  rows = uint16_t((video(0x1130, 0, 0, 0).dx & 0xFF) + 1);
  row = uint16_t((video(0x0300).dx >> 8) + 1);

  in_handle = dos(0x3D00, 0, 0, name).ax;
  static const char kTemp[] = "TEMP";
  out_handle = dos(0x5B00, 0, 0, kTemp).ax;

  unsigned have = 0;
  bool eof = false;
  while (!eof || have > 0) {
    if (!eof) {
      unsigned got = dos(0x3F00, in_handle, kBlock, input + have).ax;
      eof = got == 0;
      have += got;
    }
    unsigned at = 0;
    for (;;) {
      unsigned cr = at;
      while (cr < have && input[cr] != 13) ++cr;
      if (cr == have || (cr + 1 == have && !eof)) {
        if (!eof || at == have) break;
      }
      unsigned length = cr - at;
      if (length > kLongest) finish(1);
      put(prefix, prefix_size);
      put(input + at, length);
      put(kReset, sizeof kReset);
      if (used >= kBlock) {
        flush();
      }
      show(input + at, length);
      at = cr == have ? have : cr + 1;
      if (at < have && input[at] == 10) ++at;
    }
    have -= at;
    if (have > kLongest) finish(1);
    for (unsigned i = 0; i < have; ++i) input[i] = input[at + i];
  }
  flush();
  dos(0x3E00, out_handle);
  dos(0x3E00, in_handle);
  dos(0x4100, 0, 0, name);
  Registers r;
  r.ax = 0x5600;
  r.dx = huecoat::near_offset(kTemp);
  r.di = huecoat::near_offset(name);
  huecoat_int21(&r);
  finish(r.carry() ? 1 : 0);
}
