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

// With --from-utf8, why a run's target is refused before anything is
// written, read from its start through the run's own descriptor of it: a
// character without a PC form, or bytes that are no UTF-8, named by line
// and column; "" when it is not.
using ReadAt = long long (*)(void* file, uint64_t offset, void* buffer, size_t size);
std::string utf8_refusal(void* file, ReadAt read_at);
// The note of a run's target that its reads showed to be no text.
std::string not_text_note(const char* kind);

// Checks each of `request.files`, the report on standard output; the
// status. A word that names no file is refused before any is read.
int check_files(const HostSystem& system, const RunRequest& request);

}  // namespace huecoat
