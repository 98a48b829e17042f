// What the program writes, as the tests expect it: the credit and a
// decorated line, built here independently of the program's own code.
#pragma once
#include <string>

namespace expected {

// The credit lines as standard output receives them when it is not the console.
inline const std::string kCredit =
    "Written by Quenmar for the Pellory BBS\r\n\r\n                  555-555-0142\r\n";

// What stands between an error's message and its address in a report.
inline const std::string kReportMark = " in module HUECOAT  at address ";

// The report line as the error stop writes it, minus the address.
inline std::string report(const std::string& message) {
  return "\r\n" + message + kReportMark;
}

// A whole report line: the message (1), the segment (2) and the offset (3).
inline const std::string kReportPattern =
    "\r\n([A-Za-z/ ]+)" + kReportMark + "([0-9A-F]{4}):([0-9A-F]{4})\r\n";

// A line in its colours, filled to 80 columns when the attribute text has
// three or more bytes. The attribute text as the program sees it: in capitals.
inline std::string decorated(const std::string& attribute, const std::string& line) {
  std::string pad = attribute.size() >= 3 ? std::string(80 - line.size(), ' ') : "";
  return "\x1b[1;" + attribute + "m" + line + pad + "\x1b[0m";
}

}  // namespace expected
