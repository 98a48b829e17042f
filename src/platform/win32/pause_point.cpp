// SPDX-License-Identifier: MIT
#include "platform/win32/pause_point.h"

namespace huecoat {

void pause_point(const char*) {}

}  // namespace huecoat
