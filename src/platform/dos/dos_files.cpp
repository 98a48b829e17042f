// The file services of INT 21h.
#include "platform/dos/bios_calls.h"
#include "platform/dos/real_dos.h"

extern "C" volatile uint8_t huecoat_resetting_disk;
// Set once a critical error has ended the run (the disk may be gone).
extern "C" volatile uint8_t huecoat_critical_error_seen;

namespace huecoat {

namespace {

// The DOS error of a call that set the carry, else none.
DosError result(const Registers& r) {
  return r.carry() ? DosError(r.ax) : DosError::kNone;
}

uint16_t offset_of(const void* p) {
  return near_offset(p);
}

// DOS moves at most 64 KiB - 1 in one call; a larger count goes in pieces.
constexpr size_t kLargestTransfer = 0xFE00;

// Reads (3Fh) or writes (40h) in calls of at most kLargestTransfer bytes,
// to the full count unless DOS takes or gives less.
DosError transfer(uint16_t function, uint16_t handle, const void* buffer, size_t count,
                  size_t* done) {
  *done = 0;
  uint16_t at = offset_of(buffer);
  do {
    uint16_t n = uint16_t(count < kLargestTransfer ? count : kLargestTransfer);
    Registers r = dos_call(function, handle, n, at);
    if (r.carry()) return DosError(r.ax);
    *done += r.ax;
    at = uint16_t(at + r.ax);
    count -= r.ax;
    if (r.ax < n) break;
  } while (count > 0);
  return DosError::kNone;
}

// What find first / next leave in the transfer area: the search state
// (kept with the found file, so that find next carries on from it), the
// attribute at 15h and the NUL-ended name at 1Eh.
constexpr size_t kSearchState = 21;

void take_found(const uint8_t* area, FoundFile* found) {
  for (size_t i = 0; i < kSearchState; ++i) found->search[i] = area[i];
  found->attribute = area[0x15];
  size_t n = 0;
  for (; n < 13 && area[0x1E + n] != 0; ++n) found->name[n] = char(area[0x1E + n]);
  found->name[n] = 0;
}

bool at_least(DosVersion v, uint8_t major, uint8_t minor) {
  return v.major > major || (v.major == major && v.minor >= minor);
}

}  // namespace

uint8_t RealDos::current_drive() {
  return dos_call(0x1900).al();
}

DosError RealDos::current_directory(uint8_t drive, char* text, size_t capacity) {
  char directory[64];
  Registers r;
  r.ax = 0x4700;
  r.dx = drive;
  r.si = offset_of(directory);
  huecoat_int21(&r);
  if (r.carry()) return DosError(r.ax);
  size_t n = 0;
  for (; n + 1 < capacity && n < sizeof directory && directory[n] != 0; ++n) text[n] = directory[n];
  if (capacity > 0) text[n] = 0;
  return DosError::kNone;
}

DosError RealDos::open(const char* name, uint8_t access, uint16_t* handle) {
  Registers r = dos_call(uint16_t(0x3D00 | access), 0, 0, offset_of(name));
  if (r.carry()) return DosError(r.ax);
  *handle = r.ax;
  return DosError::kNone;
}

DosError RealDos::create(const char* name, uint8_t attribute, uint16_t* handle) {
  Registers r = dos_call(0x3C00, 0, attribute, offset_of(name));
  if (r.carry()) return DosError(r.ax);
  *handle = r.ax;
  return DosError::kNone;
}

// DOS 3 creates exclusively (5Bh). Before it, a search for the name comes
// first; nothing else runs on DOS between the two calls.
DosError RealDos::create_new(const char* name, uint8_t attribute, uint16_t* handle) {
  DosError error;
  if (version().major >= 3) {
    Registers r = dos_call(0x5B00, 0, attribute, offset_of(name));
    error = r.carry() ? DosError(r.ax) : DosError::kNone;
    if (!r.carry()) *handle = r.ax;
  } else {
    FoundFile found;
    error = find_first(name, kAttrHidden | kAttrSystem | kAttrDirectory, &found) == DosError::kNone
                ? DosError::kFileExists
                : create(name, attribute, handle);
  }
  // The file made is the one a failed run removes.
  if (error == DosError::kNone) {
    size_t n = 0;
    for (; n + 1 < sizeof scratch_name_ && name[n] != 0; ++n) scratch_name_[n] = name[n];
    scratch_name_[n] = 0;
  }
  return error;
}

DosError RealDos::close(uint16_t handle) {
  return result(dos_call(0x3E00, handle));
}

DosError RealDos::read(uint16_t handle, void* buffer, size_t count, size_t* done) {
  return transfer(0x3F00, handle, buffer, count, done);
}

// A count of 0 is one call too: it cuts the file at the current position.
DosError RealDos::write(uint16_t handle, const void* buffer, size_t count, size_t* done) {
  return transfer(0x4000, handle, buffer, count, done);
}

DosError RealDos::seek(uint16_t handle, int32_t offset, uint8_t method, uint32_t* position) {
  uint32_t bits = uint32_t(offset);
  Registers r = dos_call(uint16_t(0x4200 | method), handle, uint16_t(bits >> 16), uint16_t(bits));
  if (r.carry()) return DosError(r.ax);
  *position = (uint32_t(r.dx) << 16) | r.ax;
  return DosError::kNone;
}

DosError RealDos::device_info(uint16_t handle, uint16_t* info) {
  Registers r = dos_call(0x4400, handle);
  if (r.carry()) return DosError(r.ax);
  *info = r.dx;
  return DosError::kNone;
}

DosError RealDos::set_device_info(uint16_t handle, uint16_t info) {
  return result(dos_call(0x4401, handle, 0, uint16_t(info & 0x00FF)));
}

// Only DOS 3.3 and later can commit a file; before it a close is as good.
DosError RealDos::commit(uint16_t handle) {
  if (!at_least(version(), 3, 30)) return DosError::kNone;
  return result(dos_call(0x6800, handle));
}

uint16_t RealDos::extended_error() {
  return dos_call(0x5900, 0).ax;
}

DosError RealDos::find_first(const char* pattern, uint8_t attribute, FoundFile* found) {
  dos_call(0x1A00, 0, 0, offset_of(transfer_area_));
  Registers r = dos_call(0x4E00, 0, attribute, offset_of(pattern));
  if (r.carry()) return DosError(r.ax);
  take_found(transfer_area_, found);
  return DosError::kNone;
}

DosError RealDos::find_next(FoundFile* found) {
  for (size_t i = 0; i < kSearchState; ++i) transfer_area_[i] = found->search[i];
  dos_call(0x1A00, 0, 0, offset_of(transfer_area_));
  Registers r = dos_call(0x4F00);
  if (r.carry()) return DosError(r.ax);
  take_found(transfer_area_, found);
  return DosError::kNone;
}

DosError RealDos::remove(const char* name) {
  return result(dos_call(0x4100, 0, 0, offset_of(name)));
}

DosError RealDos::rename(const char* from, const char* to) {
  Registers r;
  r.ax = 0x5600;
  r.dx = offset_of(from);
  r.di = offset_of(to);
  huecoat_int21(&r);
  return result(r);
}

// A critical error inside the reset is answered with ignore by the handler.
void RealDos::disk_reset() {
  huecoat_resetting_disk = 1;
  dos_call(0x0D00);
  huecoat_resetting_disk = 0;
}

// The core compares full names already; DOS has no other way to tell.
bool RealDos::same_file(uint16_t, const char*) {
  return false;
}

DosError RealDos::bind_target(uint16_t) {
  return DosError::kNone;
}

DosError RealDos::bind_scratch(uint16_t, const char*) {
  return DosError::kNone;
}

// DOS renames within one drive only; full names begin with their drive.
DosError RealDos::check_replace(const char* from, const char* to) {
  return from[0] != to[0] ? DosError::kNotSameDevice : DosError::kNone;
}

// DOS cannot rename over a file: the core deletes the target, then renames.
DosError RealDos::replace_bound() {
  return DosError::kInvalidFunction;
}

// Not after a critical error: the disk may be gone, and another critical
// error would only report again. A critical error inside the delete itself
// is answered with ignore, so that it adds no second report.
DosError RealDos::discard_scratch() {
  if (scratch_name_[0] == 0 || huecoat_critical_error_seen) return DosError::kNone;
  huecoat_resetting_disk = 1;
  DosError error = remove(scratch_name_);
  huecoat_resetting_disk = 0;
  scratch_name_[0] = 0;
  return error;
}

}  // namespace huecoat
