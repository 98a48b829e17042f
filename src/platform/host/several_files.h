// SPDX-License-Identifier: MIT
// Several files in one command (`huecoat FILE... ATTRIBUTES`): each file
// gets the very run that `huecoat FILE ATTRIBUTES` would give it, in a
// process of its own, one after the other.
#pragma once
#include <string>

#include "platform/host/command_line.h"
#include "platform/host/host_system.h"

namespace huecoat {

// Colours each of `each.files` with `each.attributes` and gives the exit
// status of the first failed file (0 when all went well), after a last
// line on standard error that names the failed files. A word that names
// a file an earlier word's run was given, at the moment it is compared, is
// not run again and is no failure.
int colour_each_file(const HostSystem& system, const RunRequest& each);

// Why a file's run was not started: no process could be made for it, or
// the channel that brings its messages here could not be set up.
inline constexpr char kNoProcess[] = "no process for it";
inline constexpr char kNoChannel[] = "no channel for its messages";
// The line that says so, for the file shown as `name`.
std::string not_started_text(const std::string& name, const char* why);

}  // namespace huecoat
