// SPDX-License-Identifier: MIT
// --check: each file read once and nothing written; every problem a run
// would meet or a caller would see, a line each as compilers give them
// ("FILE:LINE: message"), so that an editor can go to it.
#pragma once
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

// A run's file that is plainly not text (a NUL in its text, a binary
// signature at its start) is refused before anything is touched, unless
// --force: the reason on standard error and in `said`, true. A file that
// cannot be read is left to the run, which says why.
bool refuse_not_text(const HostSystem& system, const RunRequest& request, std::string* said);
// With --from-utf8, a run's file whose text the PC's code page cannot hold
// (a character without a PC form, bytes that are no UTF-8) is refused
// before anything is touched: where and why on standard error and in
// `said`, true.
bool refuse_not_pc_text(const HostSystem& system, const RunRequest& request, std::string* said);
// The status of a file so refused (sysexits' "data format error").
constexpr int kNotTextStatus = 65;

// Checks each of `request.files`, the report on standard output; the
// status. A word that names no file is refused before any is read.
int check_files(const HostSystem& system, const RunRequest& request);

}  // namespace huecoat
