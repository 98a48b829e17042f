// SPDX-License-Identifier: MIT
// What a run says at its end of what its caller will see: one line on
// standard error for each kind, naming its first line, after a run that
// wrote the coloured text as always. Shared by the suites of the Linux
// program and the Windows one.
#pragma once
#include <string>
#include <vector>

#include "support/host_table.h"

namespace expected {

struct EndNoteFile {
  std::string name, bytes, coloured;  // as written, and after the run
};
struct EndNoteCase {
  const char* what;
  std::vector<EndNoteFile> files;
  std::vector<std::string> words;
  std::string err;  // all of standard error, with "\n" line ends
};

inline std::string red(const std::string& line) {
  return decorated("31", line) + "\r\n";
}

inline const std::string kTabNote =
    "line 2: a tab: a caller's screen shows it wider than its byte, so the padding goes past "
    "80 columns\n";
inline const std::string kResetNote =
    "line 2: an escape code that resets the colour: the rest of the row loses the colour\n";

inline const std::vector<EndNoteCase> kEndNoteCases = {
    {"a clean file", {{"N.TXT", "one\r\ntwo\r\n", red("one") + red("two")}}, {"N.TXT", "31"}, ""},
    {"a tab",
     {{"N.TXT", "one\r\nt\two\r\nt\tw\r\n", red("one") + red("t\two") + red("t\tw")}},
     {"N.TXT", "31"},
     "huecoat: N.TXT: " + kTabNote},
    {"a LF alone in CR LF text, which joins two lines",
     {{"N.TXT", "one\r\ntwo\nthree\r\n", red("one") + red("two\nthree")}},
     {"N.TXT", "31"},
     "huecoat: N.TXT: line 2: a LF alone inside CR LF text: it ends no line, so two lines are "
     "joined\n"},
    {"UTF-8 text",
     {{"N.TXT", "one\r\n\xe2\x94\x80\xe2\x94\x80\r\n",
       red("one") + red("\xe2\x94\x80\xe2\x94\x80")}},
     {"N.TXT", "31"},
     "huecoat: N.TXT: line 2: UTF-8 text: its characters take 2 or 3 bytes each, so the padding "
     "stops short of the row's end (--from-utf8 makes it PC text)\n"},
    {"PC text (CP437 box characters) is no UTF-8",
     {{"N.TXT", "\xc4\xc4\xc4\r\n", red("\xc4\xc4\xc4")}},
     {"N.TXT", "31"},
     ""},
    {"an escape code that resets the colour",
     {{"N.TXT", "one\r\ntwo\x1b[0m!\r\n", red("one") + red("two\x1b[0m!")}},
     {"N.TXT", "31"},
     "huecoat: N.TXT: " + kResetNote},
    // Quiet runs still say them, and each file of several says its own,
    // after the run's own output.
    {"quiet, several files",
     {{"T.TXT", "one\r\nt\two\r\n", red("one") + red("t\two")},
      {"C.TXT", "one\r\n", red("one")},
      {"R.TXT", "one\r\ntwo\x1b[0m!\r\n", red("one") + red("two\x1b[0m!")}},
     {"-q", "T.TXT", "C.TXT", "R.TXT", "31"},
     "huecoat: T.TXT: " + kTabNote + "huecoat: R.TXT: " + kResetNote},
    // The DOS program's notes first, then these.
    {"Unix line ends and a tab",
     {{"N.TXT", "one\nt\two\n", red("one") + red("t\two")}},
     {"N.TXT", "31"},
     "huecoat: N.TXT: the file had Unix line ends (LF): each line now ends with CR LF\n"
     "huecoat: N.TXT: " +
         kTabNote},
};

inline void check_end_note_cases(const Host& host) {
  for (const EndNoteCase& c : kEndNoteCases) {
    std::string d = e2e::temp_directory();
    for (const EndNoteFile& f : c.files) e2e::write_file(d + "/" + f.name, f.bytes);
    Ran r = host.run(d, c.words);
    EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
    EXPECT_EQ(lf_lines(r.err, host.line_end), c.err) << c.what;
    for (const EndNoteFile& f : c.files)
      EXPECT_EQ(e2e::read_file(d + "/" + f.name), f.coloured) << c.what << ": " << f.name;
    // The screen has the coloured lines, never a note in their midst.
    if (c.words[0] != "-q") {
      EXPECT_NE(r.out.find(c.files[0].coloured), std::string::npos) << c.what;
      EXPECT_EQ(r.out.find("huecoat: "), std::string::npos) << c.what;
    } else {
      EXPECT_EQ(r.out, "") << c.what;
    }
  }
}

}  // namespace expected
