// SPDX-License-Identifier: MIT
// --check: each file read once and nothing written; every problem a run
// would meet or a caller would see, a line each as compilers give them
// ("FILE:LINE: message"), so that an editor can go to it.
#pragma once
#include <stdint.h>

#include <string>

#include "platform/host/command_line.h"
#include "platform/host/host_system.h"
#include "platform/host/text_survey.h"

namespace huecoat {

// The status of --check when a file has a problem (0 when none has).
constexpr int kProblemFoundStatus = 1;

// Surveys one file held for reading, from its first byte, deciding its
// line ends as a run does. False when it could not be read to its end.
bool survey_file(const HostSystem& system, const HeldFile& file, TextSurvey* survey);

// The lines of one file's findings, in the order of their lines; `name` as
// it is to be shown.
std::string check_report(const std::string& name, const TextSurvey& survey);

// Why a run's target is refused before anything is written, read from its
// start through the run's own descriptor of it; "" when it is not. A file
// that is plainly not text (a NUL in its text, a binary signature at its
// start) is refused unless `force`; with `from_utf8`, one whose text the
// PC's code page cannot hold (a character without a PC form, bytes that are
// no UTF-8), named by line and column.
using ReadAt = long long (*)(void* file, uint64_t offset, void* buffer, size_t size);
std::string target_refusal(bool force, bool from_utf8, void* file, ReadAt read_at);

// Checks each of `request.files`, the report on standard output; the
// status. A word that names no file is refused before any is read.
int check_files(const HostSystem& system, const RunRequest& request);

}  // namespace huecoat
