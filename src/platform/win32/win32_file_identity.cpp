// SPDX-License-Identifier: MIT
#include "platform/win32/win32_file_identity.h"

#include <string.h>

namespace huecoat {

HANDLE open_to_ask(const std::wstring& path) {
  // Asking for attributes alone keeps the open from clashing with another program's share mode;
  // backup semantics let a directory be opened too. The caller closes the handle.
  return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

std::wstring final_path_of(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  // A 300-character path makes the first call return 301; the buffer grows to that, and the second
  // call returns 300, which fits. A path that has grown again by then gives the empty string.
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD n = GetFinalPathNameByHandleW(handle, &path[0], DWORD(path.size()),
                                        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return std::wstring();
    if (n < path.size()) return path.substr(0, n);
    path.assign(n, L'\0');  // n counts the terminating 0 when too small
  }
  return std::wstring();
}

FileIdentity identity_of(HANDLE handle) {
  FileIdentity id;
  // An identity left unknown equals nothing, not even another unknown one, so a failed question
  // never passes for a match.
  if (handle == INVALID_HANDLE_VALUE) return id;
  // FILE_ID_INFO (Windows 8 on): the volume's 64-bit serial number and
  // the file's 128-bit id.
  struct {
    ULONGLONG volume;
    BYTE file[16];
  } full;
  constexpr FILE_INFO_BY_HANDLE_CLASS kIdInfo = FILE_INFO_BY_HANDLE_CLASS(18);
  if (GetFileInformationByHandleEx(handle, kIdInfo, &full, sizeof full)) {
    id.volume = full.volume;
    memcpy(&id.id_low, full.file, 8);
    memcpy(&id.id_high, full.file + 8, 8);
    id.known = true;
    return id;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return id;
  id.volume = info.dwVolumeSerialNumber;
  // Widened before the shift, or the high half would be lost: high 1 and low 2 give 0x100000002.
  id.id_low = uint64_t(info.nFileIndexHigh) << 32 | info.nFileIndexLow;
  id.known = true;
  return id;
}

bool facts_of(HANDLE handle, FileFacts* facts) {
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  // Both answers are in before `facts` is touched, so a failure leaves it as it was.
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard))
    return false;
  facts->attributes = basic.FileAttributes;
  facts->size = standard.EndOfFile.QuadPart;
  facts->written = basic.LastWriteTime.QuadPart;
  return true;
}

}  // namespace huecoat
