// Every run-time error: its name in the code, its number (1 to 255) and its
// message, the one table of them. A number without a row has the message of
// kUnprintableError. The run stops with these numbers and a host ends with
// them as its exit status, so both sides name them from here.
#pragma once
#include <stdint.h>

// DOS's own errors and the processor's faults share some names
// (kFileNotFound, kOverflow): declared first, their enumerators are in
// scopes of their own that these names do not shadow.
#include "platform/dos_error.h"
#include "platform/fault_reports.h"

#define HUECOAT_RUN_TIME_ERRORS(X)                                     \
  X(kSyntaxError, 2, "Syntax error")                                   \
  X(kReturnWithoutGosub, 3, "RETURN without GOSUB")                    \
  X(kOutOfData, 4, "Out of DATA")                                      \
  X(kIllegalFunctionCall, 5, "Illegal function call")                  \
  X(kOverflow, 6, "Overflow")                                          \
  X(kOutOfMemory, 7, "Out of memory")                                  \
  X(kSubscriptOutOfRange, 9, "Subscript out of range")                 \
  X(kDuplicateDefinition, 10, "Duplicate definition")                  \
  X(kDivisionByZero, 11, "Division by zero")                           \
  X(kTypeMismatch, 13, "Type mismatch")                                \
  X(kOutOfStringSpace, 14, "Out of string space")                      \
  X(kStringFormulaTooComplex, 16, "String formula too complex")        \
  X(kNoResume, 19, "No RESUME")                                        \
  X(kResumeWithoutError, 20, "RESUME without error")                   \
  X(kDeviceTimeout, 24, "Device timeout")                              \
  X(kDeviceFault, 25, "Device fault")                                  \
  X(kOutOfPaper, 27, "Out of paper")                                   \
  X(kCaseElseExpected, 39, "CASE ELSE expected")                       \
  X(kVariableRequired, 40, "Variable required")                        \
  X(kFieldOverflow, 50, "FIELD overflow")                              \
  X(kInternalError, 51, "Internal error")                              \
  X(kBadFileNameOrNumber, 52, "Bad file name or number")               \
  X(kFileNotFound, 53, "File not found")                               \
  X(kBadFileMode, 54, "Bad file mode")                                 \
  X(kFileAlreadyOpen, 55, "File already open")                         \
  X(kFieldStatementActive, 56, "FIELD statement active")               \
  X(kDeviceIoError, 57, "Device I/O error")                            \
  X(kFileAlreadyExists, 58, "File already exists")                     \
  X(kBadRecordLength, 59, "Bad record length")                         \
  X(kDiskFull, 61, "Disk full")                                        \
  X(kInputPastEndOfFile, 62, "Input past end of file")                 \
  X(kBadRecordNumber, 63, "Bad record number")                         \
  X(kBadFileName, 64, "Bad file name")                                 \
  X(kTooManyFiles, 67, "Too many files")                               \
  X(kDeviceUnavailable, 68, "Device unavailable")                      \
  X(kCommunicationBufferOverflow, 69, "Communication-buffer overflow") \
  X(kPermissionDenied, 70, "Permission denied")                        \
  X(kDiskNotReady, 71, "Disk not ready")                               \
  X(kDiskMediaError, 72, "Disk-media error")                           \
  X(kAdvancedFeatureUnavailable, 73, "Advanced feature unavailable")   \
  X(kRenameAcrossDisks, 74, "Rename across disks")                     \
  X(kPathFileAccessError, 75, "Path/File access error")                \
  X(kPathNotFound, 76, "Path not found")                               \
  X(kUnprintableError, 255, "Unprintable error")

namespace huecoat {

// A run-time error number, 1 to 255.
using RunTimeError = uint8_t;

#define HUECOAT_ERROR_NAME(name, number, text) constexpr RunTimeError name = number;
HUECOAT_RUN_TIME_ERRORS(HUECOAT_ERROR_NAME)
#undef HUECOAT_ERROR_NAME

}  // namespace huecoat
