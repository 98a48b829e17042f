/*
 * Turns a recorded call into the word a failed expectation shows: the concern picks a table of
 * names and the kind is the index into it.
 */
#include "support/dos_calls.h"

namespace huecoat::testing {

void PrintTo(DosCall call, std::ostream* out) {
  // Each table stands in the order of its enum, since the kind is used as the index unchanged.
  // DisplayCall::kScrollUp has the value 2 and so prints "scroll_up"; a call added to an enum
  // needs its name at the same place here.
  static const char* const kFiles[] = {"current_directory",
                                       "open",
                                       "create",
                                       "create_new",
                                       "close",
                                       "read",
                                       "write",
                                       "seek",
                                       "device_info",
                                       "set_device_info",
                                       "commit",
                                       "find_first",
                                       "find_next",
                                       "remove",
                                       "rename",
                                       "bind",
                                       "check_replace",
                                       "replace_bound",
                                       "discard_scratch",
                                       "disk_reset"};
  static const char* const kConsole[] = {"read_key"};
  static const char* const kDisplay[] = {"set_cursor", "set_cursor_shape", "scroll_up",
                                         "write_cells", "write_repeated"};
  // A concern outside these three prints nothing.
  switch (call.concern) {
    case DosCall::Concern::kFiles:
      *out << kFiles[call.kind];
      return;
    case DosCall::Concern::kConsole:
      *out << kConsole[call.kind];
      return;
    case DosCall::Concern::kDisplay:
      *out << kDisplay[call.kind];
      return;
  }
}

}  // namespace huecoat::testing
