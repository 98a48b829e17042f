// The process side of the DOS services: version, command tail,
// environment, Ctrl-Break, handlers, end of process, the console.
#include "platform/dos/bios_calls.h"
#include "platform/dos/real_dos.h"
#include "platform/fault_reports.h"

extern "C" {
void huecoat_critical_entry();
void huecoat_divide_entry();
void huecoat_overflow_entry();
// Set while the disk system is reset inside the critical-error handler, and
// while the scratch file is discarded: a critical error then is ignored.
volatile uint8_t huecoat_resetting_disk = 0;
volatile uint8_t huecoat_critical_error_seen = 0;
}

namespace huecoat {

namespace {

constexpr uint16_t kPspEnvironment = 0x2C;
constexpr uint16_t kPspTail = 0x81;
constexpr uint16_t kTailArea = 0x100 - kPspTail;
constexpr uint8_t kVectors[3] = {0x00, 0x04, 0x24};

void set_vector(uint8_t vector, uint16_t segment, uint16_t offset) {
  Registers r;
  r.ax = uint16_t(0x2500 | vector);
  r.dx = offset;
  r.ds = segment;
  huecoat_int21(&r);
}

uint16_t handler_offset(void (*entry)()) {
  return uint16_t(reinterpret_cast<uintptr_t>(entry));
}

}  // namespace

DosVersion RealDos::version() {
  Registers r = dos_call(0x3000);
  return DosVersion{r.al(), r.ah()};
}

const uint8_t* RealDos::command_tail(size_t* length) {
  *length = kTailArea;
  return reinterpret_cast<const uint8_t*>(uintptr_t(kPspTail));
}

// The environment block: NUL-ended strings, an empty one after the last.
// The walk goes on from the string handed out last, as the caller asks for
// them in order.
bool RealDos::environment(size_t index, const uint8_t** text, size_t* length) {
  uint16_t segment = *reinterpret_cast<const volatile uint16_t*>(uintptr_t(kPspEnvironment));
  if (segment == 0) return false;
  if (index < environment_index_) {
    environment_index_ = 0;
    environment_offset_ = 0;
  }
  while (environment_index_ < index) {
    if (far_peek8(segment, environment_offset_) == 0) return false;
    while (far_peek8(segment, environment_offset_) != 0) ++environment_offset_;
    ++environment_offset_;
    ++environment_index_;
  }
  // A string longer than the copy is cut: COMMAND.COM's SET makes none.
  size_t n = 0;
  for (uint16_t p = environment_offset_; far_peek8(segment, p) != 0; ++p)
    if (n < kEnvironmentText) environment_text_[n++] = far_peek8(segment, p);
  if (n == 0) return false;
  *text = environment_text_;
  *length = n;
  return true;
}

bool RealDos::break_checking() {
  return dos_call(0x3300).dx & 0xFF;
}

void RealDos::set_break_checking(bool on) {
  dos_call(0x3301, 0, 0, on ? 1 : 0);
}

void RealDos::take_over_handlers() {
  static void (*const kEntries[3])() = {huecoat_divide_entry, huecoat_overflow_entry,
                                        huecoat_critical_entry};
  for (int i = 0; i < 3; ++i) {
    Registers r = dos_call(uint16_t(0x3500 | kVectors[i]));
    saved_vectors_[i][0] = r.bx;
    saved_vectors_[i][1] = r.es;
  }
  handlers_taken_ = true;
  for (int i = 0; i < 3; ++i) set_vector(kVectors[i], own_segment(), handler_offset(kEntries[i]));
}

void RealDos::restore_handlers() {
  if (!handlers_taken_) return;
  handlers_taken_ = false;
  for (int i = 0; i < 3; ++i) set_vector(kVectors[i], saved_vectors_[i][1], saved_vectors_[i][0]);
}

// DOS has no standard error to tell more on: the report is all.
void RealDos::end_process(uint8_t exit_code, const RunOutcome&) {
  dos_call(uint16_t(0x4C00 | exit_code));
  __builtin_unreachable();
}

void RealDos::end_process_dos1() {
  // INT 20h wants CS at the PSP, which a .COM program always has.
  asm volatile("int $0x20");
  __builtin_unreachable();
}

// The code is reported as PSP+10h:offset, the paragraph where a program's
// code begins; a .COM program's near offsets count from the PSP, 100h more.
void RealDos::code_address(const void* code, uint16_t* segment, uint16_t* offset) {
  *segment = uint16_t(own_segment() + 0x10);
  *offset = uint16_t(near_offset(code) - 0x100);
}

// One DOS call per byte, as direct console output (06h) wants. A count
// fits the segment the bytes lie in.
void RealDos::console_output(const uint8_t* bytes, size_t count) {
  huecoat_direct_output(bytes, uint32_t(count));
}

// 0Ch flushes the typed keys, then 07h reads one without echo or Ctrl-C.
uint8_t RealDos::read_key() {
  return dos_call(0x0C07).al();
}

}  // namespace huecoat

// The platform's ways into the error stop.
extern "C" [[noreturn]] void huecoat_on_critical_error(uint32_t ax, uint32_t di,
                                                       uint32_t device_attribute) {
  // A character device's error: AH bit 7 set and the device attribute's bit
  // 15 set. With bit 7 set on a block device the FAT is bad: a disk error.
  bool on_disk = (ax & 0x8000) == 0 || (device_attribute & 0x8000) == 0;
  huecoat_critical_error_seen = 1;
  huecoat::critical_error(huecoat::CriticalError(di & 0xFF), on_disk);
}

extern "C" [[noreturn]] void huecoat_on_arithmetic_fault(uint32_t error) {
  // The entries pass the interrupt's number: 0 divide error, 4 overflow.
  huecoat::processor_fault(error == 4 ? huecoat::ProcessorFault::kOverflow
                                      : huecoat::ProcessorFault::kDivideError);
}
