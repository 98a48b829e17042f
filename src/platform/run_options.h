// SPDX-License-Identifier: MIT
// What a host's command line asks of the run beyond the command tail. The
// DOS program runs with none of it.
#pragma once

namespace huecoat {

struct RunOptions {
  // A host's text files: a file with LF line ends only is coloured line by
  // line, and the bytes after the end-of-text mark (a SAUCE record) are
  // kept after the coloured text.
  bool host_text = false;
  // A line that already carries the run's own colour sequences is coloured
  // anew from its text instead of being wrapped a second time.
  bool recolour = false;
  // The colour taken out: a line that is exactly the run's own colour
  // sequences around a text becomes that text (without the blanks of a
  // padding to 80 columns); every other line is copied as it is.
  bool strip = false;
};

}  // namespace huecoat
