// DOS error codes as INT 21h returns them in AX with the carry set. Every
// platform speaks these numbers across the seam; only the core turns them
// into run-time errors.
#pragma once
#include <stdint.h>

namespace huecoat {

enum class DosError : uint16_t {
  kNone = 0,
  kInvalidFunction = 1,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kInvalidHandle = 6,
  kInsufficientMemory = 8,
  kInvalidAccess = 12,
  kInvalidDrive = 15,
  kNotSameDevice = 17,
  kNoMoreFiles = 18,
  kDiskFull = 39,  // DOS 4: a host may learn it only when the data is flushed
  kSharingViolation = 32,
  kLockViolation = 33,
  kFileExists = 80,
  kCannotMake = 82,
};

// Critical errors as INT 24h reports them in the low byte of DI.
enum class CriticalError : uint8_t {
  kWriteProtected = 0,
  kUnknownUnit = 1,
  kNotReady = 2,
  kUnknownCommand = 3,
  kCrcError = 4,
  kBadRequest = 5,
  kSeekError = 6,
  kUnknownMedia = 7,
  kSectorNotFound = 8,
  kOutOfPaper = 9,
  kWriteFault = 10,
  kReadFault = 11,
  kGeneralFailure = 12,
};

// The extended error (function 59h) that goes with a critical error: DOS
// numbers them from 19 (write protected) on, in the same order.
constexpr uint16_t extended_error_of(CriticalError error) {
  return uint16_t(19 + uint16_t(error));
}

// Bits of the device information word (INT 21h function 44h subfunction 0).
constexpr uint16_t kDeviceIsConsoleInput = 0x0001;
constexpr uint16_t kDeviceIsConsoleOutput = 0x0002;
constexpr uint16_t kDeviceIsNull = 0x0004;
constexpr uint16_t kDeviceRawMode = 0x0020;
constexpr uint16_t kDeviceIsCharacter = 0x0080;

// File attribute bits (find first/next, create).
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrDirectory = 0x10;

}  // namespace huecoat
