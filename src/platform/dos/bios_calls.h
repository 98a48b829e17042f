// Software interrupts and far memory, for the DOS platform only.
#pragma once
#include <stdint.h>

namespace huecoat {

// The registers of one INT 21h or INT 10h call, in and out.
struct Registers {
  uint16_t ax = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  uint16_t dx = 0;
  uint16_t si = 0;
  uint16_t di = 0;
  uint16_t es = 0;  // 0 means the program's own segment
  uint16_t ds = 0;  // likewise
  uint16_t flags = 0;

  bool carry() const { return (flags & 1) != 0; }
  uint8_t al() const { return uint8_t(ax); }
  uint8_t ah() const { return uint8_t(ax >> 8); }
};

extern "C" {
void huecoat_int21(Registers* r);
void huecoat_int10(Registers* r);
void huecoat_video_request(uint32_t ax, uint32_t bx, uint32_t cx, uint32_t dx);
void huecoat_direct_output(const uint8_t* bytes, uint32_t count);
}

// One call of INT 21h (DOS) or of INT 10h (the video BIOS) with these
// registers, the others 0; gives the registers as the call left them.
Registers dos_call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0);
Registers video_call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0);

// A video BIOS call whose results are not looked at (the cursor, a scroll,
// a row of one character): the registers go straight in, no block.
inline void video_request(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
  huecoat_video_request(ax, bx, cx, dx);
}

// The program's one segment: code, data and stack (CS = DS = SS = PSP).
inline uint16_t own_segment() {
  uint16_t segment;
  asm("movw %%cs, %0" : "=r"(segment));
  return segment;
}

// Near pointers are offsets in the program's segment.
inline uint16_t near_offset(const void* p) {
  return uint16_t(reinterpret_cast<uintptr_t>(p));
}

inline uint8_t far_peek8(uint16_t segment, uint16_t offset) {
  uint8_t value;
  asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0"
               : "=q"(value)
               : "r"(segment), "r"(uint32_t(offset)));
  return value;
}

inline uint16_t far_peek16(uint16_t segment, uint16_t offset) {
  uint16_t value;
  asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%2), %0"
               : "=r"(value)
               : "r"(segment), "r"(uint32_t(offset)));
  return value;
}

inline void far_poke16(uint16_t segment, uint16_t offset, uint16_t value) {
  asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%1)"
               :
               : "r"(segment), "r"(uint32_t(offset)), "r"(value)
               : "memory");
}

}  // namespace huecoat
