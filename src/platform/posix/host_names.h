// How the file word the user typed reaches a host file: by the host's own
// rules first, then by DOS's.
#pragma once
#include <sys/stat.h>

#include <string>

#include "platform/host/dos_view.h"

namespace huecoat {

struct HostName {
  NameVerdict verdict = NameVerdict::kAsTyped;
  std::string path;    // kFound: the host path, every component as found
  std::string reason;  // a refusal: why, for standard error
  // kFound from a relative word: the current directory, looked up once for
  // the run ("" where the system cannot tell it).
  std::string here;
  // kFound: what the path's own entry was when it was found (lstat), when
  // it was found spelt so.
  struct stat entry {};
  bool entry_known = false;
};

// Each component is the entry spelt so where there is one; else the one
// entry that differs from it only in case (several refuse the name); else,
// where it is spelt as DOS names a file (8.3), the same without the
// trailing blanks and final dot that DOS drops. A longer name is never cut
// to 8.3 to reach another file: it is missing, and the refusal names the
// entry DOS would have taken.
// "/" separates; "\" too where no entry is spelt with it; a leading "C:"
// is the root's drive. Names of the run's devices ("KYBD:") and of other
// drives are the run's own; DOS's device names (CON, NUL, ...) are refused.
HostName resolve_file_word(const std::string& word);

}  // namespace huecoat
