// SNAPSCR <file>: writes the text screen of the active page to <file>, for
// the host to compare, with what a program must put back when it ends.
// Layout (words little-endian): PSP segment, columns, rows, cursor row,
// cursor column (0-based), cursor shape (word), the vectors of INT 0, INT 4
// and INT 24h (offset and segment each), the Ctrl-Break checking state, 3
// bytes of 0; then every cell as character and attribute, row by row.
// SNAPSCR <file> BREAKON switches Ctrl-Break checking on first (DOSBox has
// no BREAK command), so that a program's putting it back can be seen.
#include "platform/dos/bios_calls.h"

namespace {

using huecoat::Registers;

Registers video(uint16_t ax, uint16_t bx = 0, uint16_t dx = 0) {
  Registers r;
  r.ax = ax;
  r.bx = bx;
  r.dx = dx;
  huecoat_int10(&r);
  return r;
}

constexpr unsigned kHeader = 24;
uint8_t cells[2 * 132 * 60 + kHeader];

void put16(unsigned at, uint16_t value) {
  cells[at] = uint8_t(value);
  cells[at + 1] = uint8_t(value >> 8);
}

Registers dos(uint16_t ax) {
  Registers r;
  r.ax = ax;
  huecoat_int21(&r);
  return r;
}

}  // namespace

extern "C" [[noreturn]] void com_main() {
  // The file name: the command tail after its blanks, up to the CR.
  char name[128];
  const volatile uint8_t* tail = reinterpret_cast<const volatile uint8_t*>(uintptr_t(0x81));
  unsigned p = 0, n = 0;
  while (tail[p] == ' ') ++p;
  while (tail[p] != 0x0D && tail[p] != ' ' && n + 1 < sizeof name) name[n++] = char(tail[p++]);
  name[n] = 0;
  while (tail[p] == ' ') ++p;
  if (tail[p] == 'B') {
    Registers on;
    on.ax = 0x3301;
    on.dx = 1;
    huecoat_int21(&on);
  }

  Registers mode = video(0x0F00);
  uint8_t columns = mode.ah(), page = uint8_t(mode.bx >> 8);
  uint16_t segment = mode.al() == 7 ? 0xB000 : 0xB800;
  uint8_t rows = uint8_t((video(0x1130, 0, 24).dx & 0xFF) + 1);
  Registers cursor = video(0x0300, uint16_t(page << 8));
  uint16_t start = huecoat::far_peek16(0x40, 0x4E);
  uint16_t psp = huecoat::own_segment();

  put16(0, psp);
  cells[2] = columns;
  cells[3] = rows;
  cells[4] = uint8_t(cursor.dx >> 8);
  cells[5] = uint8_t(cursor.dx);
  put16(6, cursor.cx);
  const uint8_t vectors[3] = {0x00, 0x04, 0x24};
  for (unsigned i = 0; i < 3; ++i) {
    Registers v = dos(uint16_t(0x3500 | vectors[i]));
    put16(8 + 4 * i, v.bx);
    put16(10 + 4 * i, v.es);
  }
  cells[20] = uint8_t(dos(0x3300).dx);
  unsigned count = 2u * columns * rows;
  if (count > sizeof cells - kHeader) count = sizeof cells - kHeader;
  for (unsigned i = 0; i < count; i += 2)
    put16(kHeader + i, huecoat::far_peek16(segment, uint16_t(start + i)));

  Registers r;
  r.ax = 0x3C00;
  r.dx = huecoat::near_offset(name);
  huecoat_int21(&r);
  uint8_t status = 1;
  if (!r.carry()) {
    uint16_t handle = r.ax;
    r = Registers{};
    r.ax = 0x4000;
    r.bx = handle;
    r.cx = uint16_t(kHeader + count);
    r.dx = huecoat::near_offset(cells);
    huecoat_int21(&r);
    if (!r.carry() && r.ax == kHeader + count) status = 0;
    r = Registers{};
    r.ax = 0x3E00;
    r.bx = handle;
    huecoat_int21(&r);
  }
  r = Registers{};
  r.ax = uint16_t(0x4C00 | status);
  huecoat_int21(&r);
  __builtin_unreachable();
}
