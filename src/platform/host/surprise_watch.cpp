#include "platform/host/surprise_watch.h"

#include <string.h>

namespace huecoat {

namespace {

constexpr uint8_t kLf = 0x0A, kCr = 0x0D, kEndOfText = 0x1A;
constexpr Finding kFindings[] = {Finding::kLoneLf, Finding::kTab, Finding::kColourReset,
                                 Finding::kUtf8};

}  // namespace

void SurpriseWatch::restart() {
  Ends known = ends_;
  *this = SurpriseWatch();
  ends_ = known;
  sought_.lone_lf = known == Ends::kDos;
}

void SurpriseWatch::take(const uint8_t* bytes, size_t count) {
  looked_whole_ = false;
  if (text_ended_ || count == 0) return;
  unseen_ = false;
  const uint8_t* end = bytes + count;
  block_ = counted_ = bytes;
  const uint8_t* p = bytes;
  if (ends_ == Ends::kUndecided) {
    // Until the first CR the lines are counted as LF lines; a CR makes the
    // file a DOS one, where everything before it is its first line. What
    // follows the end-of-text mark (a SAUCE record) is no text.
    const uint8_t* mark = static_cast<const uint8_t*>(memchr(p, kEndOfText, count));
    const uint8_t* text_end = mark != nullptr ? mark : end;
    const uint8_t* cr = static_cast<const uint8_t*>(memchr(p, kCr, size_t(text_end - p)));
    const uint8_t* upto = cr != nullptr ? cr : text_end;
    lf_seen_ = lf_seen_ || memchr(p, kLf, size_t(upto - p)) != nullptr;
    scan(p, upto);
    if (cr != nullptr) {
      decide_dos(cr);
      p = cr;
    } else {
      p = end = text_end;
      if (mark != nullptr) ends_ = Ends::kUnix, text_ended_ = true, unseen_ = true;
    }
  }
  end = scan(p, end);
  looked_whole_ = true;
  if (lines_wanted()) line_at(end);
  if (end > bytes) {
    const uint8_t* e = end - 1;
    line_start_ = *e == line_end() || (line_end() == kCr && *e == kLf && before(e) == kCr);
    last_ = *e;
  }
  if (text_ended_ && in_region_) close_region();
}

const uint8_t* SurpriseWatch::scan(const uint8_t* p, const uint8_t* end) {
  while (p < end) {
    if (in_region_) {
      // A line surveyed exactly is not looked at for a NUL here.
      unseen_ = true;
      p = feed_region(p, &end);
      continue;
    }
    if (!sought_.tab && !sought_.lone_lf && !sought_.escape && !sought_.high) {
      unseen_ = true;
      return end;
    }
    line_at(p);
    Candidate c = find_candidate(p, end, before(p), line_end(), sought_);
    line_ += uint32_t(c.line_ends);
    counted_ = p = c.at;
    if (p == end) return end;
    if (*p == kEndOfText) {
      text_ended_ = unseen_ = true;
      return p;
    }
    // Every byte before the candidate was looked at: none is a control
    // but a line end, a tab or an escape.
    if (!is_notable(*p, before(p), sought_)) {
      unseen_ = true;
      ++p;
      continue;
    }
    switch (*p) {
      case 0x09:
        note(kTab, line_);
        ++p;
        break;
      case kLf:
        note(kLoneLf, line_);
        ++p;
        break;
      default:
        // A byte over 7Fh with no escape right before it: the UTF-8 rule
        // alone applies, sequence by sequence.
        p = *p >= 0x80 && before(p) != 0x1B ? high_bytes(p, end) : open_region(p);
        break;
    }
  }
  return end;
}

// The bytes over 7Fh from `p` on, as UTF-8 sequences: up to the first
// other byte (or the end of text of a line with its line's survey where a
// sequence goes on past the piece). A byte outside a sequence makes the
// file no UTF-8.
const uint8_t* SurpriseWatch::high_bytes(const uint8_t* p, const uint8_t* end) {
  while (p < end && *p >= 0x80) {
    uint8_t lead = *p;
    size_t length = 0;
    uint8_t low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;   // no overlong form
      if (lead == 0xED) high = 0x9F;  // no surrogate
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;  // nothing past U+10FFFF
    }
    if (size_t(end - p) < length) return open_region(p);
    bool valid = length != 0 && p[1] >= low && p[1] <= high;
    for (size_t i = 2; valid && i < length; ++i) valid = p[i] >= 0x80 && p[i] <= 0xBF;
    if (!valid) {
      utf8_broken_ = true;
      first_[kUtf8] = 0;
      sought_.high = false;
      return p + 1;
    }
    note(kUtf8, line_);
    p += length;
  }
  return p;
}

// An escape or a byte over 7Fh: its line is surveyed exactly, from its
// start (in this piece; an earlier piece held none of them on the line).
const uint8_t* SurpriseWatch::open_region(const uint8_t* at) {
  uint8_t ends = line_end();
  const uint8_t* start = at;
  while (start > block_ && start[-1] != ends) --start;
  bool began_before = start == block_ && !line_start_;
  // A CR LF's LF belongs to the line before.
  if (ends == kCr && start < at && *start == kLf && before(start) == kCr) ++start;
  region_line_ = line_at(at);
  region_ = TextSurvey(ends_ == Ends::kDos ? LineEnds::kDos : LineEnds::kUnix);
  // A line begun in an earlier piece: its escape is not at its start, and
  // an escape that piece ended with takes the next byte with it.
  if (began_before) {
    const uint8_t lead[2] = {' ', last_};
    region_.take(lead, last_ == 0x1B ? 2 : 1);
  }
  region_.take(start, size_t(at - start));
  in_region_ = true;
  return at;
}

// The line's bytes up to its end, or to the end-of-text mark, which ends
// the text (`*end` then moves to it).
const uint8_t* SurpriseWatch::feed_region(const uint8_t* p, const uint8_t** end) {
  const uint8_t* stop = static_cast<const uint8_t*>(memchr(p, line_end(), size_t(*end - p)));
  bool line_ended = stop != nullptr;
  if (line_ended) {
    ++stop;
    if (line_end() == kCr && stop < *end && *stop == kLf) ++stop;
  } else {
    stop = *end;
  }
  if (const void* mark = memchr(p, kEndOfText, size_t(stop - p))) {
    *end = stop = static_cast<const uint8_t*>(mark);
    text_ended_ = true;
    line_ended = true;
  }
  region_.take(p, size_t(stop - p));
  if (line_ended) close_region();
  return stop;
}

void SurpriseWatch::close_region() {
  in_region_ = false;
  region_.finish();
  if (region_.found(Finding::kTab)) note(kTab, region_line_);
  if (region_.found(Finding::kLoneLf)) note(kLoneLf, region_line_);
  if (region_.found(Finding::kColourReset)) note(kReset, region_line_);
  if (region_.utf8_broken()) {
    utf8_broken_ = true;
    first_[kUtf8] = 0;
    sought_.high = false;
  } else if (region_.found(Finding::kUtf8) && !utf8_broken_) {
    note(kUtf8, region_line_);
  }
}

void SurpriseWatch::decide_dos(const uint8_t* cr) {
  if (in_region_) close_region();
  ends_ = Ends::kDos;
  for (uint32_t& line : first_)
    if (line != 0) line = 1;
  if (lf_seen_) note(kLoneLf, 1);
  line_ = 1;
  counted_ = cr;
  if (first_[kLoneLf] == 0) sought_.lone_lf = true;
}

uint32_t SurpriseWatch::line_at(const uint8_t* p) {
  if (p > counted_) line_ += uint32_t(count_byte(counted_, p, line_end()));
  counted_ = p;
  return line_;
}

void SurpriseWatch::note(Kind kind, uint32_t line) {
  if (first_[kind] == 0 || line < first_[kind]) first_[kind] = line;
  if (kind == kTab) sought_.tab = false;
  if (kind == kLoneLf) sought_.lone_lf = false;
  if (kind == kReset) sought_.escape = false;
}

bool SurpriseWatch::lines_wanted() const {
  for (int kind = 0; kind < kKinds; ++kind)
    if (first_[kind] == 0 && !never_noted(kind)) return true;
  return false;
}

size_t SurpriseWatch::notes(TextNote* into) {
  // A last line without a line end.
  if (in_region_) close_region();
  size_t count = 0;
  for (int kind = 0; kind < kKinds; ++kind) {
    if (first_[kind] == 0 || never_noted(kind)) continue;
    TextNote note{kFindings[kind], first_[kind]};
    size_t at = count++;
    for (; at > 0 && into[at - 1].line > note.line; --at) into[at] = into[at - 1];
    into[at] = note;
  }
  return count;
}

}  // namespace huecoat
