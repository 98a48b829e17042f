// SPDX-License-Identifier: MIT
// What a sysop needs to find the failure in a loop over many bulletins: the
// file as typed, the line, and what to do about it.
#include "platform/host/diagnostic.h"

namespace huecoat {

namespace {

// What to do, or where things are, beyond the message itself.
std::string advice(const RunOutcome& outcome, const RunFacts& facts, GlyphEncoding encoding) {
  const std::string& directory = facts.directory;
  // The host's own reasons go before the outcome's cause: name_reason wins over files_note, and
  // either one keeps the switch below from being reached.
  if (!facts.name_reason.empty()) return shown_name(facts.name_reason, encoding);
  if (!facts.files_note.empty()) return shown_name(facts.files_note, encoding);
  // With no default label, a compiler can warn when a new FailureCause has no case here; such a
  // cause would end in the empty text, which diagnostic() leaves out.
  switch (outcome.cause) {
    case FailureCause::kLineTooWide:
      return "the line is longer than 80 characters, the most that padding to 80 columns "
             "allows (ATTRIBUTES of 3 or more characters)";
    case FailureCause::kLineTooLong:
      return "the line, with its colour sequences, is longer than 32767 bytes";
    case FailureCause::kNoFileName:
      return facts.no_words ? "no FILE and ATTRIBUTES given"
                            : "FILE and ATTRIBUTES are both needed, with a blank between them";
    case FailureCause::kScratchExists:
      return "no name of its own could be had for the scratch file in " +
             (directory.empty() ? std::string("the current directory")
                                : shown_name(directory, encoding)) +
             "; run again";
    case FailureCause::kTargetIsScratch:
      return "the file is the scratch file itself";
    case FailureCause::kOtherFileSystem:
      return "the file is mounted from another file system than its directory, where its "
             "scratch file lies, so it cannot be replaced";
    case FailureCause::kTargetInUse:
      return "another program wrote to the file (or holds it) while it was coloured; nothing "
             "was replaced: run again when that program is done";
    case FailureCause::kTargetLocked:
      return "another huecoat run is colouring the file; nothing was changed: run again when "
             "it is done";
    case FailureCause::kNameTooLong:
      return "the full name (drive, directories from the root, current directory included, "
             "and name) is longer than 129 characters, the most a DOS name may have";
    case FailureCause::kNone:
      break;
  }
  return "";
}

}  // namespace

namespace {

// The length of the well-formed UTF-8 sequence at `p` (of `left` bytes)
// that encodes a character other than a control, or 0.
size_t utf8_text_length(const uint8_t* p, size_t left) {
  // `left` must be at least 1, as the lead byte is read before any test; the loop condition in
  // shown_name sees to that.
  uint8_t lead = p[0];
  size_t length;
  uint32_t code;
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII; leads from F5 on
  // would lie past 10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07u;
  } else {
    return 0;
  }
  // Tested before the loop, so that a name cut off inside a character is not read past its end.
  if (left < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    // For C3 A9 the code starts as 3, and 3 << 6 | 29h gives E9h.
    code = code << 6 | (p[i] & 0x3Fu);
  }
  // Indexed by length: the least code that needs so many bytes. E0 80 AF comes out of the loop as
  // 2Fh and is refused, being under 800h; ED A0 80 gives D800h, a surrogate, and is refused too.
  static const uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kLeast[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code >= 0x80 && code <= 0x9F) return 0;  // C1 controls
  return length;
}

}  // namespace

std::string shown_name(const std::string& name, GlyphEncoding encoding) {
  std::string shown;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(name.data());
  for (size_t at = 0; at < name.size();) {
    size_t n;
    if (encoding == GlyphEncoding::kUtf8) {
      n = utf8_text_length(p + at, name.size() - at);
    } else {
      n = p[at] < 0x20 || (p[at] >= 0x7F && p[at] <= 0x9F) ? 0 : 1;
    }
    if (n == 0) {
      shown += '?';
      ++at;
    } else {
      shown.append(name, at, n);
      at += n;
    }
  }
  return shown;
}

// Error 0 gives a line for each note, and "" when there is nothing to say; any other error gives
// one line built from the parts that are known. The result carries its own line ends.
std::string diagnostic(const RunOutcome& outcome, const RunFacts& facts, GlyphEncoding encoding) {
  std::string file = shown_name(facts.file, encoding);
  std::string named = "huecoat: " + (file.empty() ? "" : file + ": ");
  if (outcome.error == 0) {
    std::string notes;
    // A dry run says what a run would have done: the file is as it was.
    if (outcome.converted_line_ends)
      notes += named + (facts.dry_run ? "the file has Unix line ends (LF): a run ends each line "
                                        "with CR LF\n"
                                      : "the file had Unix line ends (LF): each line now ends "
                                        "with CR LF\n");
    if (outcome.already_coloured)
      notes += named +
               (facts.dry_run ? "every line already carries huecoat's colour, and a run wraps it "
                                "twice; "
                              : "every line already carried huecoat's colour and is now wrapped "
                                "twice; ") +
               "--recolour colours such lines anew from their text\n";
    if (outcome.stripped && outcome.lines_left_alone != 0)
      notes += named + std::to_string(outcome.lines_left_alone) +
               (outcome.lines_left_alone == 1
                    ? " line was not huecoat's colour around a text and is left as it was\n"
                    : " lines were not huecoat's colour around a text and are left as they "
                      "were\n");
    for (const TextNote& note : facts.text_notes)
      notes +=
          named + "line " + std::to_string(note.line) + ": " + finding_text(note.finding) + "\n";
    return notes;
  }
  std::string line = "huecoat: ";
  if (!file.empty()) line += file + ": ";
  if (outcome.line != 0) line += "line " + std::to_string(outcome.line) + ": ";
  // The message is copied by its length, so it needs no closing NUL.
  line.append(reinterpret_cast<const char*>(outcome.message), outcome.message_length);
  std::string more = advice(outcome, facts, encoding);
  if (!more.empty()) line += ": " + more;
  // This hint and the next are tested apart from advice(), so they can follow whatever cause it
  // explained, or none.
  if (outcome.already_coloured)
    line +=
        "; every line so far already carries huecoat's colour: --recolour colours such "
        "lines anew from their text";
  if (outcome.line_has_lf)
    line +=
        "; the file has Unix line ends (LF), and DOS lines end with CR LF: convert it "
        "first, e.g. with unix2dos";
  line += "\n";
  // Added after the line end, so that the pointer to the help stands on a second line of its own.
  if (outcome.cause == FailureCause::kNoFileName) line += "Try 'huecoat --help'.\n";
  return line;
}

}  // namespace huecoat
