// HPROBE <case>: the real start-up, handlers and ending of HUECOAT.COM
// around a command flow of its own, which enters the critical-error,
// divide-error and overflow handlers as DOS and the CPU would (DOSBox never
// calls INT 24h itself), or writes screen text, which the run of HUECOAT
// clears before anyone can see it. Before that, "data" is written to
// PROBE.OUT on channel 2, which the ending must close.
#include "command/command_flow.h"
#include "console/screen.h"
#include "platform/dos/bios_calls.h"
#include "runtime/run_time_error.h"
#include "runtime/text_files.h"

extern "C" volatile uint8_t huecoat_resetting_disk;

namespace huecoat {

namespace {

// A device header as INT 24h gets it in BP:SI; only the attribute counts.
struct DeviceHeader {
  uint32_t next;
  uint16_t attribute;
};

DeviceHeader header;

// INT 24h as DOS issues it: AH bit 7 for a non-disk error, DI the error
// code, BP:SI the device header. Returns AL, the action asked for.
uint8_t critical(uint8_t ah, uint8_t code, uint16_t attribute) {
  header.attribute = attribute;
  uint32_t ax = uint32_t(ah) << 8;
  uint32_t di = code;
  uint32_t si = near_offset(&header);
  asm volatile(
      "pushl %%ebp\n\t"
      "movw %%cs, %%bp\n\t"
      "int $0x24\n\t"
      "popl %%ebp"
      : "+a"(ax), "+D"(di), "+S"(si)
      :
      : "ebx", "ecx", "edx", "memory", "cc");
  return uint8_t(ax);
}

}  // namespace

void run_command_flow(const RunOptions&) {
  open_output(literal("PROBE.OUT"), 2);
  write_line(2, literal("data"));
  const volatile uint8_t* tail = reinterpret_cast<const volatile uint8_t*>(uintptr_t(0x81));
  unsigned p = 0;
  while (tail[p] == ' ') ++p;
  constexpr uint16_t kCharacterDevice = 0x8000;
  switch (tail[p]) {
    case 'a':  // drive not ready, on a disk
      critical(0x00, 2, 0);
      break;
    case 'b':  // not ready, on a character device
      critical(0x80, 2, kCharacterDevice);
      break;
    case 'c':  // a bad FAT: AH bit 7 on a block device
      critical(0x80, 2, 0);
      break;
    case 'd':  // write-protected: the disk system is reset first
      critical(0x00, 0, 0);
      break;
    case 'e':
      critical(0x80, 9, kCharacterDevice);
      break;
    case 'f':
      critical(0x80, 10, kCharacterDevice);
      break;
    case 'g':
      critical(0x00, 1, 0);
      break;
    case 'h':
      critical(0x00, 7, 0);
      break;
    case 'i':
      critical(0x80, 7, kCharacterDevice);
      break;
    case 'j':
      critical(0x00, 12, 0);
      break;
    case 'n': {
      // Inside the disk reset a further critical error is ignored (AL = 0)
      // and the run goes on.
      huecoat_resetting_disk = 1;
      uint8_t action = critical(0x00, 2, 0);
      huecoat_resetting_disk = 0;
      write_line(2, action == 0 ? literal("ignored") : literal("not ignored"));
      end_program();
    }
    case 'w': {
      // Text that fits its row goes in one pass, longer text cell by cell.
      static const char kLong[] =
          "wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww"
          "wwwwwwwwwwww";
      clear_screen();
      locate(3, 5);
      print_text_line(literal("cells"));
      print_text_line(literal(kLong));
      end_program();
    }
    case 'z': {
      volatile uint32_t zero = 0;
      uint32_t high = 0, low = 1;
      asm volatile("divl %2" : "+a"(low), "+d"(high) : "rm"(uint32_t(zero)) : "cc");
      break;
    }
    case 'o':
      asm volatile("movb $0x7F, %%al\n\taddb $1, %%al\n\tinto" : : : "eax", "cc");
      break;
  }
  write_line(2, literal("not stopped"));
  end_program();
}

}  // namespace huecoat
