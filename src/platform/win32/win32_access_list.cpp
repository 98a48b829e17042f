// SPDX-License-Identifier: MIT
#include "platform/win32/win32_access_list.h"

#include <aclapi.h>
#include <winternl.h>

extern "C" {
NTSTATUS NTAPI NtQuerySecurityObject(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, ULONG,
                                     PULONG);
NTSTATUS NTAPI RtlGetDaclSecurityDescriptor(PSECURITY_DESCRIPTOR, PBOOLEAN, PACL*, PBOOLEAN);
NTSTATUS NTAPI RtlGetControlSecurityDescriptor(PSECURITY_DESCRIPTOR, PSECURITY_DESCRIPTOR_CONTROL,
                                               PULONG);
}

namespace huecoat {

namespace {

constexpr NTSTATUS kBufferTooSmall = NTSTATUS(0xC0000023L);

DWORD dos_error(NTSTATUS status) {
  DWORD error = RtlNtStatusToDosError(status);
  // A failure must not come back as ERROR_SUCCESS, which means that the list was read.
  return error == ERROR_SUCCESS ? ERROR_GEN_FAILURE : error;
}

}  // namespace

// Use `list` only after ERROR_SUCCESS: a failure may leave `acl` and `control` from an earlier
// read beside a new `descriptor`. A copy of the struct has an `acl` that still points into the
// first one's buffer.
DWORD read_access_list(HANDLE file, AccessList* list) {
  list->descriptor.assign(512, 0);
  // The list can grow between the question of its size and the read: a
  // few rounds, then the answer as it stands.
  NTSTATUS status = kBufferTooSmall;
  // A descriptor of 700 bytes fails the first round at 512, sets `needed` to 700 and is read in
  // the second.
  for (int round = 0; round < 4 && status == kBufferTooSmall; ++round) {
    ULONG needed = 0;
    status = NtQuerySecurityObject(file, DACL_SECURITY_INFORMATION, list->descriptor.data(),
                                   ULONG(list->descriptor.size()), &needed);
    if (status == kBufferTooSmall) list->descriptor.assign(needed, 0);
  }
  if (!NT_SUCCESS(status)) return dos_error(status);
  BOOLEAN present = FALSE, defaulted = FALSE;
  PACL acl = nullptr;
  status = RtlGetDaclSecurityDescriptor(list->descriptor.data(), &present, &acl, &defaulted);
  if (!NT_SUCCESS(status)) return dos_error(status);
  // A list that is present but null ends as null too; only SE_DACL_PRESENT in `control` tells it
  // from an absent one.
  list->acl = present ? acl : nullptr;
  ULONG revision = 0;
  status = RtlGetControlSecurityDescriptor(list->descriptor.data(), &list->control, &revision);
  return NT_SUCCESS(status) ? DWORD(ERROR_SUCCESS) : dos_error(status);
}

DWORD set_access_list(HANDLE file, SECURITY_INFORMATION what, PACL acl) {
  using SetInfo =
      DWORD(WINAPI*)(HANDLE, SE_OBJECT_TYPE, SECURITY_INFORMATION, PSID, PSID, PACL, PACL);
  // From the system folder only, never from the current one or the PATH.
  static HMODULE library = nullptr;
  // The handle is kept for later calls; after a failed load it stays null, so the next call tries
  // again.
  if (library == nullptr)
    library = LoadLibraryExW(L"advapi32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (library == nullptr) return GetLastError();
  FARPROC found = GetProcAddress(library, "SetSecurityInfo");
  if (found == nullptr) return GetLastError();
  SetInfo set = reinterpret_cast<SetInfo>(reinterpret_cast<void (*)()>(found));
  // Owner, group and SACL are passed as null, so `what` may name only the DACL and its protection
  // flags. The error is the return value itself, not GetLastError's.
  return set(file, SE_FILE_OBJECT, what, nullptr, nullptr, acl, nullptr);
}

}  // namespace huecoat
