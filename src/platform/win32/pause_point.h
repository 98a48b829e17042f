// SPDX-License-Identifier: MIT
// Points at which a test build of the program can be held while a test
// changes the files around it. The program itself passes them at once.
#pragma once

namespace huecoat {

// `where` names the point: "replace", just before the scratch file takes
// the target's place.
void pause_point(const char* where);

}  // namespace huecoat
