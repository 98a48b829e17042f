// SPDX-License-Identifier: MIT
#include "platform/host/check_files.h"

#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "platform/host/diagnostic.h"
#include "platform/host/utf8_to_cp437.h"

namespace huecoat {

namespace {

constexpr size_t kBlock = 256 * 1024;
constexpr uint8_t kEndOfTextMark = 0x1A;

uint8_t* block() {
  static uint8_t bytes[kBlock];
  return bytes;
}

// Feeds `take` the file from `offset` on, block by block, until it returns
// false or the file ends. False on a read error.
template <typename Take>
bool read_blocks(const HostSystem& system, const HeldFile& file, Take take) {
  uint64_t offset = 0;
  for (;;) {
    long long got = system.read_at(file, offset, block(), kBlock);
    if (got < 0) return false;
    if (got == 0 || !take(block(), size_t(got))) return true;
    offset += uint64_t(got);
  }
}

}  // namespace

bool survey_file(const HostSystem& system, const HeldFile& file, TextSurvey* survey) {
  // The rule for the line ends first: a DOS file tells in its first block,
  // a Unix file only at its end (or end mark), and is then read again.
  LineEndProbe probe;
  if (!read_blocks(system, file, [&](const uint8_t* bytes, size_t count) {
        probe.take(bytes, count);
        return !probe.decided();
      }))
    return false;
  probe.finish();
  *survey = TextSurvey(probe.ends());
  bool read = read_blocks(system, file, [&](const uint8_t* bytes, size_t count) {
    survey->take(bytes, count);
    return true;
  });
  survey->finish();
  return read;
}

std::string check_report(const std::string& name, const TextSurvey& survey) {
  std::vector<Finding> found;
  for (int f = 0; f < int(Finding::kCount); ++f)
    if (survey.found(Finding(f))) found.push_back(Finding(f));
  std::stable_sort(found.begin(), found.end(), [&](Finding a, Finding b) {
    return survey.seen(a).first_line < survey.seen(b).first_line;
  });
  std::string report;
  for (Finding f : found) {
    // Of a file that is no text, only why.
    if (survey.binary() && f != Finding::kSignature && f != Finding::kNul) continue;
    const FindingSeen& seen = survey.seen(f);
    report += name + ":" + std::to_string(seen.first_line) + ": " + finding_text(f);
    if (f == Finding::kSignature) report += std::string(" ") + survey.signature();
    if (f == Finding::kTooWide)
      report += " (the longest has " + std::to_string(survey.widest()) + ")";
    if (seen.lines > 1 && f != Finding::kUnixLineEnds)
      report += "; on " + std::to_string(seen.lines) + " lines";
    report += "\n";
  }
  return report;
}

std::string utf8_refusal(void* file, ReadAt read_at) {
  static uint8_t bytes[kBlock];
  Utf8ToCp437 converter;
  for (uint64_t at = 0;;) {
    long long got = read_at(file, at, bytes, kBlock);
    // A read that fails is the run's to meet and report.
    if (got < 0) return "";
    if (got == 0) break;
    converter.take(bytes, size_t(got), bytes);
    if (converter.stopped()) break;
    at += uint64_t(got);
    // The target is a regular file: a short read is its end.
    if (size_t(got) < kBlock) break;
  }
  if (!converter.stopped()) converter.finish();
  if (!converter.stopped()) return "";
  const Utf8Stop& stop = converter.stop();
  std::string place =
      "line " + std::to_string(stop.line) + ", column " + std::to_string(stop.column) + ": ";
  char code[16];
  snprintf(code, sizeof code, "U+%04X", unsigned(stop.code_point));
  return place +
         (stop.not_utf8 ? std::string("no UTF-8 here (a PC file needs no --from-utf8)")
                        : std::string(code) + " has no form in a PC text file (code page 437)") +
         "; left as it was";
}

std::string not_text_note(const char* kind) {
  return std::string("not text: ") + kind + "; left as it was (--force colours it all the same)";
}

int check_files(const HostSystem& system, const RunRequest& request) {
  std::string refusal;
  for (size_t i = 0; i < request.files.size(); ++i)
    if (!system.names_regular_file(file_word(request, i)))
      refusal += "huecoat: " + shown_name(request.files[i], request.shown()) + " is no file\n";
  if (!refusal.empty()) {
    system.write_error(refusal + "huecoat: nothing was checked\nTry 'huecoat --help'.\n");
    return kRefusedStatus;
  }
  int status = 0;
  for (size_t i = 0; i < request.files.size(); ++i) {
    std::string name = shown_name(request.files[i], request.shown());
    HeldFile file = system.open_to_read(file_word(request, i));
    TextSurvey survey(LineEnds::kDos);
    bool read = file.held() && survey_file(system, file, &survey);
    system.release(&file);
    if (!read) {
      system.write_error("huecoat: " + name + ": could not be read to its end\n");
      status = kProblemFoundStatus;
      continue;
    }
    std::string report = check_report(name, survey);
    if (!report.empty()) status = kProblemFoundStatus;
    if (!system.write_output(report)) return kProblemFoundStatus;
  }
  return status;
}

}  // namespace huecoat
