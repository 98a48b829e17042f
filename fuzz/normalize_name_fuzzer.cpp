// The file-name rules: any bytes as a name, with one of a few current
// directories.
//
// Input: one byte choosing the current directory, then the name.
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "runtime/file_names.h"
#include "runtime/run_time_error.h"

using namespace huecoat;
using namespace huecoat::fuzzing;

namespace {

const char* const kDirectories[] = {"", "BBS", "BBS\\FILES", "ABCDEFGH\\ABCDEFGH\\ABCDEFGH.ABC"};

FullName full, again;
bool returned;

bool rejected(uint8_t c) {
  return c < 32 || c >= 127 || std::strchr("\"+,:;<=>[]|", c) != nullptr;
}

bool separator(char c) {
  return c == '\\' || c == '/';
}

// Normalises `name`; the run's exit code, -1 when it came back.
int normalize(const std::string& name, const char* directory, FullName* into) {
  testing::FakeDos dos;
  dos.current_directories[3] = directory;
  static FullName* target;
  static ByteString given;
  target = into;
  given = bytes_of(name);
  returned = false;
  int code = testing::run_until_end(dos, [] {
    normalize_name(given, target);
    returned = true;
  });
  return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 400) return 0;
  const char* directory = kDirectories[data[0] % 4];
  std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
  int code = normalize(name, directory, &full);
  if (!returned) {
    PROPERTY(code == kBadFileName || code == kDeviceUnavailable);
    return 0;
  }
  PROPERTY(code == -1);
  std::string text(full.text, full.length);
  PROPERTY(full.length <= kMaxFullName && full.text[full.length] == 0);
  // The drive, its colon, and a path from the root.
  PROPERTY(full.length >= 3 && text[1] == ':' && separator(text[2]));
  bool last_has_wildcard = false;
  size_t start = 3;
  for (size_t i = 2; i <= text.size(); ++i) {
    if (i < text.size()) PROPERTY(!rejected(uint8_t(text[i])));
    if (i < text.size() && !separator(text[i])) {
      if (text[i] >= 'a' && text[i] <= 'z') PROPERTY(false);
      continue;
    }
    if (i <= 2) continue;
    // One component: never "." or "..", one dot at most, a base of 8.
    std::string component = text.substr(start, i - start);
    PROPERTY(component != "." && component != "..");
    size_t dot = component.find('.');
    PROPERTY(dot == std::string::npos || component.find('.', dot + 1) == std::string::npos);
    PROPERTY((dot == std::string::npos ? component.size() : dot) <= 8);
    last_has_wildcard = component.find_first_of("*?") != std::string::npos;
    start = i + 1;
  }
  if (!text.empty() && separator(text.back())) last_has_wildcard = false;
  PROPERTY(full.wildcard == last_has_wildcard);

  // A full name is its own full name.
  if (text[0] >= 'A' && text[0] <= 'Z') {
    int second = normalize(text, directory, &again);
    PROPERTY(second == -1 && returned);
    PROPERTY(std::string(again.text, again.length) == text && again.wildcard == full.wildcard);
  }
  return 0;
}
