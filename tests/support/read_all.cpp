/*
 * Puts the contents in a fake DOS and reads them back through the runtime's own channel calls.
 */
#include "support/read_all.h"

#include "runtime/text_files.h"
#include "support/byte_strings.h"
#include "support/run_capture.h"

namespace huecoat::testing {

std::vector<std::string> read_all(const std::string& contents, int* code) {
  // Static so that the lambda can reach it without a capture; cleared because it outlives each
  // call.
  static std::vector<std::string> lines;
  lines.clear();
  FakeDos dos;
  dos.files["C:\\IN.TXT"].data = bytes(contents);
  int c = run_until_end(dos, [] {
    open_input(literal("IN.TXT "), 1);
    while (!at_end(1)) {
      ByteString l = read_line(1);
      lines.emplace_back(reinterpret_cast<const char*>(l.data), l.length);
    }
    close_channel(1);
  });
  if (code) *code = c;
  return lines;
}

}  // namespace huecoat::testing
