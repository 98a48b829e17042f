// SPDX-License-Identifier: MIT
// The host program's table of system calls on Windows (host_system.h).
#pragma once
#include "platform/host/host_system.h"

namespace huecoat {

const HostSystem& windows_host();

}  // namespace huecoat
