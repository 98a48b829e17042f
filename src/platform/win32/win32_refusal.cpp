// SPDX-License-Identifier: MIT
// Why Windows refused the run a file, told after the run from what the
// files are now: the run's own error (Path/File access error) is DOS's,
// and says nothing of attributes or file kinds.
#include <windows.h>

#include "platform/run_time_errors.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_names.h"
#include "platform/win32/win32_text.h"

namespace huecoat {

namespace {

// Why `path` (`what` in the words, `shown` as the user named it) was
// refused: its kind or its read-only attribute; "" when neither.
std::string access_refusal(const std::wstring& path, const std::string& shown, const char* what) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return "";
  if (attributes & FILE_ATTRIBUTE_DIRECTORY)
    return "'" + shown + "' is a directory: only a regular file is coloured";
  if (attributes & FILE_ATTRIBUTE_READONLY)
    return std::string(what) + " is read-only; attrib -r \"" + shown + "\" makes it writable";
  return "";
}

}  // namespace

bool Win32Files::explain_refusal(uint8_t error, std::string* why) const {
  bool output = !output_file_.empty() && output_file_ != "-";
  if (error == kRenameAcrossDisks && output) {
    // The coloured text is made beside the output file; only where its
    // folder could not be told is it made beside the file, on another drive.
    *why =
        "the output file's folder could not hold the coloured text, which was made beside "
        "the file, on another drive";
    return true;
  }
  if (error != kPathFileAccessError) return false;
  if (output) {
    std::wstring out = long_form(full_path_of(from_oem(output_file_.c_str())));
    *why = access_refusal(out, to_utf8(from_oem(output_file_.c_str())), "the output file");
    if (!why->empty()) return true;
  }
  if (name_.verdict == NameVerdict::kFound)
    *why = access_refusal(name_.path, file_word_, "the file");
  return false;
}

}  // namespace huecoat
