// SPDX-License-Identifier: MIT
// What a run's caller will see otherwise than the sysop may expect, noted
// from the run's own reads of its file at little cost: a quick look at each
// block for the few bytes that matter (find_notable), and the exact survey
// (TextSurvey) of a line only where one of them is found. Lines are counted
// only while a kind is still to be found; once each is decided, the blocks
// go unread.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/host/notable_bytes.h"
#include "platform/host/text_survey.h"

namespace huecoat {

// A finding and the first line it was seen on.
struct TextNote {
  Finding finding;
  uint32_t line;
};

class SurpriseWatch {
 public:
  // The file read again from its start. The rule for its line ends, once
  // its first CR or its end mark was read, holds for the new reading.
  void restart();
  // The file's bytes as the run reads them, in order, in pieces of any size.
  void take(const uint8_t* bytes, size_t count);
  // Whether the piece last taken was looked at whole and held neither a
  // NUL nor the end-of-text mark: then the other watch of the same reads
  // (NotTextWatch) has nothing to look for in it.
  bool proved_plain() const { return looked_whole_ && !unseen_; }
  // After the last byte, the findings in the order of their lines: a lone
  // LF inside CR LF text, a tab, UTF-8 text, escape codes that reset the
  // colour. Up to four (kMostNotes); returns how many.
  static constexpr size_t kMostNotes = 4;
  size_t notes(TextNote* into);

 private:
  enum class Ends : uint8_t { kUndecided, kDos, kUnix };
  enum Kind : uint8_t { kLoneLf, kTab, kReset, kUtf8, kKinds };

  // Each returns where the text in the piece ends: `end`, or at its
  // end-of-text mark.
  const uint8_t* scan(const uint8_t* p, const uint8_t* end);
  const uint8_t* open_region(const uint8_t* at);
  const uint8_t* high_bytes(const uint8_t* p, const uint8_t* end);
  const uint8_t* feed_region(const uint8_t* p, const uint8_t** end);
  void close_region();
  void decide_dos(const uint8_t* cr);
  uint32_t line_at(const uint8_t* p);
  void note(Kind kind, uint32_t line);
  bool lines_wanted() const;
  // A kind that is never noted for this file, seen or not: UTF-8 where
  // the bytes over 7Fh proved no UTF-8, a lone LF in a file of Unix lines.
  bool never_noted(int kind) const {
    return (kind == kUtf8 && utf8_broken_) || (kind == kLoneLf && ends_ == Ends::kUnix);
  }
  uint8_t line_end() const { return ends_ == Ends::kDos ? 0x0D : 0x0A; }
  uint8_t before(const uint8_t* p) const { return p > block_ ? p[-1] : last_; }

  uint32_t first_[kKinds] = {};  // 0: not seen
  bool utf8_broken_ = false;     // a byte over 7Fh outside UTF-8: the file is no UTF-8
  bool lf_seen_ = false;         // a LF before the first CR
  bool text_ended_ = false;      // the end-of-text mark was read
  bool line_start_ = true;       // the next piece begins a line
  bool looked_whole_ = false;    // the last piece went through scan
  bool unseen_ = false;          // some byte of it may be a NUL or the mark
  Ends ends_ = Ends::kUndecided;
  NotableBytes sought_{true, false, true, true};  // a LF is sought once CR LF is the rule
  uint32_t line_ = 1;                             // the line at counted_
  const uint8_t* block_ = nullptr;                // the piece being read
  const uint8_t* counted_ = nullptr;              // lines are counted in it up to here
  uint8_t last_ = 0;                              // the byte before the piece; 0 at the start
  bool in_region_ = false;                        // a line being surveyed exactly
  uint32_t region_line_ = 0;
  TextSurvey region_{LineEnds::kDos};
};

}  // namespace huecoat
