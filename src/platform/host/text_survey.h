// SPDX-License-Identifier: MIT
// What a host notices in a bulletin's bytes in one pass, each kind with the
// first line it was seen on: what would stop a run, what a caller would see
// otherwise than the sysop meant, and whether the file is text at all.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/host/sauce.h"

namespace huecoat {

// How the file's lines end, decided as the run decides it (see
// LineEndProbe): at each CR (a LF right after it belongs to the line end),
// or, in a file with no CR in its text, at each LF.
enum class LineEnds : uint8_t { kDos, kUnix };

enum class Finding : uint8_t {
  kSignature,        // an executable's, archive's or picture's first bytes
  kNul,              // a NUL byte in the text
  kTooWide,          // a line over 80 bytes: a run that pads stops there
  kAlreadyColoured,  // a line this program coloured before
  kOwnEscapes,       // escape codes of the file's own
  kColourReset,      // of those, one that resets the colour
  kTab,
  kUtf8,          // text in UTF-8 (every byte over 7Fh in a valid sequence)
  kLoneLf,        // a LF alone inside CR LF text: it ends no line
  kUnixLineEnds,  // LF line ends, converted to CR LF by a run
  kSauceRecord,   // a SAUCE record after the end-of-text mark
  kCount,
};

struct FindingSeen {
  uint32_t first_line = 0;  // 0: not seen
  uint32_t lines = 0;       // how many lines it was seen on
};

class TextSurvey {
 public:
  explicit TextSurvey(LineEnds ends) : ends_(ends) {}
  // The file's bytes, from its first, in pieces of any size.
  void take(const uint8_t* bytes, size_t count);
  // After the last byte.
  void finish();

  const FindingSeen& seen(Finding finding) const { return seen_[int(finding)]; }
  bool found(Finding finding) const { return seen(finding).first_line != 0; }
  // What the first bytes say the file is ("an executable (ELF)"), or null.
  const char* signature() const { return signature_; }
  // The longest line, in bytes without its line end.
  uint32_t widest() const { return widest_; }
  // Lines of text (a last one without a line end counted).
  uint32_t lines() const { return line_; }
  // Bytes before the end-of-text mark, and whether there is one.
  uint64_t text_length() const { return text_length_; }
  bool end_mark() const { return in_tail_; }
  // Not text: a NUL in the text or a binary signature.
  bool binary() const { return found(Finding::kNul) || found(Finding::kSignature); }
  // A byte over 7Fh outside a valid UTF-8 sequence was seen: not UTF-8.
  bool utf8_broken() const { return utf8_invalid_; }

 private:
  enum class Escape : uint8_t { kNone, kEscape, kControl };
  void note(Finding finding);
  void byte(uint8_t b);
  void line_end();
  void escape_byte(uint8_t b);
  void sequence_ended(uint8_t final_byte);
  void utf8_byte(uint8_t b);
  void head_bytes(const uint8_t* bytes, size_t count);
  void tail_bytes(const uint8_t* bytes, size_t count);

  LineEnds ends_;
  FindingSeen seen_[int(Finding::kCount)] = {};
  uint32_t last_noted_[int(Finding::kCount)] = {};
  const char* signature_ = nullptr;
  uint32_t line_ = 1;  // the line being read, from 1
  uint32_t widest_ = 0;
  uint64_t text_length_ = 0;
  bool in_tail_ = false;
  bool after_cr_ = false;
  bool finished_ = false;

  // The line being read.
  uint32_t length_ = 0;
  uint32_t escapes_ = 0;           // ESC bytes in it
  uint32_t resets_ = 0;            // sequences in it that reset the colour
  bool prefix_ = false;            // it begins with this program's colour prefix
  uint32_t last_end_ = 0;          // where its last complete sequence ended
  bool last_plain_reset_ = false;  // that sequence was ESC "[0m"

  // The escape sequence being read.
  Escape escape_ = Escape::kNone;
  uint32_t escape_at_ = 0;
  uint32_t parameter_bytes_ = 0;
  uint8_t first_parameters_[2] = {};
  bool parameters_plain_ = true;  // digits, ';' and ':' only
  bool parameter_empty_ = true;   // the current parameter has no digit
  bool parameter_zero_ = true;    // ... or only zeros
  bool resets_colour_ = false;    // one of its parameters was empty or 0

  // UTF-8.
  uint8_t continuations_ = 0;  // still to come in the current sequence
  uint8_t next_low_ = 0x80, next_high_ = 0xBF;
  bool utf8_invalid_ = false;
  uint32_t utf8_line_ = 0;

  // The first bytes of the file, for its signature, and the last of the
  // tail after the end mark, for a SAUCE record.
  uint8_t head_[8] = {};
  uint8_t head_count_ = 0;
  uint8_t tail_[kSauceRecordSize] = {};
  uint64_t tail_count_ = 0;
};

// The run's rule for a file's line ends, from its first bytes: the text is
// read up to its first CR, its end mark or its end. Fed piece by piece
// until `decided`.
class LineEndProbe {
 public:
  void take(const uint8_t* bytes, size_t count);
  // After the file's last byte: whatever is still open is decided.
  void finish() { decided_ = true; }
  bool decided() const { return decided_; }
  LineEnds ends() const { return lf_ && !cr_ ? LineEnds::kUnix : LineEnds::kDos; }

 private:
  bool decided_ = false, cr_ = false, lf_ = false;
};

// What the first bytes of a file say it is ("an executable (ELF)"), or null.
const char* binary_signature(const uint8_t* head, size_t count);

// Whether a file being read is plainly not text: a binary signature at its
// start or a NUL before its end-of-text mark. Fed the file's bytes in order
// as a run reads them, from the start again after `restart`.
class NotTextWatch {
 public:
  void restart() { at_start_ = true, text_ended_ = false; }
  // What the bytes show the file to be ("an executable (ELF)", "a NUL byte
  // in its text"), or null while it may be text. `plain`: the caller knows
  // already that they hold neither a NUL nor the end-of-text mark (another
  // look at them proved it), so only a signature is looked for.
  const char* take(const uint8_t* bytes, size_t count, bool plain = false);

 private:
  bool at_start_ = true, text_ended_ = false;
};

// One line of text for a finding, as a sysop reads it, without the file
// and line ("a tab: a caller's screen shows it wider than its byte").
const char* finding_text(Finding finding);

}  // namespace huecoat
