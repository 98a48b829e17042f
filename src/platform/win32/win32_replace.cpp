// The scratch file takes the target's place: renamed by the handle that has
// held it since it was made, so that the file moved is the one this run
// wrote, whatever has happened to names meanwhile.
#include <string.h>

#include <vector>

#include "platform/win32/win32_dos.h"

namespace huecoat {

namespace {

// FILE_RENAME_INFO, whose first member is a flag word for the extended
// class (Windows 10) and a BOOLEAN before it.
struct RenameInformation {
  DWORD flags;
  HANDLE root;
  DWORD name_length;  // in bytes
  WCHAR name[1];
};
constexpr FILE_INFO_BY_HANDLE_CLASS kRenameInfo = FILE_INFO_BY_HANDLE_CLASS(3);
constexpr FILE_INFO_BY_HANDLE_CLASS kRenameInfoEx = FILE_INFO_BY_HANDLE_CLASS(22);
constexpr DWORD kReplaceIfExists = 0x1;
constexpr DWORD kPosixSemantics = 0x2;

bool refused_as_unknown(DWORD error) {
  return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
         error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED;
}

}  // namespace

DosError Win32Dos::rename_held_scratch(const std::wstring& target) {
  std::wstring nt_name = L"\\??\\" + target;
  size_t bytes = sizeof(RenameInformation) + nt_name.size() * sizeof(WCHAR);
  std::vector<uint8_t> buffer(bytes, 0);
  RenameInformation* info = reinterpret_cast<RenameInformation*>(buffer.data());
  info->root = nullptr;
  info->name_length = DWORD(nt_name.size() * sizeof(WCHAR));
  memcpy(info->name, nt_name.c_str(), (nt_name.size() + 1) * sizeof(WCHAR));
  // POSIX semantics replace a target that others hold open (Windows 10);
  // where that is not known, the plain replacing rename.
  info->flags = kReplaceIfExists | kPosixSemantics;
  if (SetFileInformationByHandle(scratch_, kRenameInfoEx, info, DWORD(bytes)))
    return DosError::kNone;
  DWORD error = GetLastError();
  if (refused_as_unknown(error)) {
    info->flags = TRUE;  // ReplaceIfExists, a BOOLEAN in the first byte
    if (SetFileInformationByHandle(scratch_, kRenameInfo, info, DWORD(bytes)))
      return DosError::kNone;
    error = GetLastError();
  }
  return fail(error);
}

}  // namespace huecoat
