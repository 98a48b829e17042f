// The register calls that every part of the DOS platform makes.
#include "platform/dos/bios_calls.h"

namespace huecoat {

namespace {

Registers interrupt_call(void (*interrupt)(Registers*), uint16_t ax, uint16_t bx, uint16_t cx,
                         uint16_t dx) {
  Registers r;
  r.ax = ax;
  r.bx = bx;
  r.cx = cx;
  r.dx = dx;
  interrupt(&r);
  return r;
}

}  // namespace

Registers dos_call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
  return interrupt_call(huecoat_int21, ax, bx, cx, dx);
}

Registers video_call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
  return interrupt_call(huecoat_int10, ax, bx, cx, dx);
}

}  // namespace huecoat
