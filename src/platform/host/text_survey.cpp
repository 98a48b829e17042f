#include "platform/host/text_survey.h"

#include <string.h>

#include "platform/command_words.h"

namespace huecoat {

namespace {

constexpr uint8_t kTab = 0x09, kLf = 0x0A, kCr = 0x0D, kEndOfText = 0x1A, kEscape = 0x1B;
constexpr uint32_t kColumns = 80;

// Bytes that change nothing but the line's length: the printable ones and
// the PC's glyphs in 01h-1Fh, but for the few that mean something here.
struct PlainBytes {
  bool plain[256] = {};
  constexpr PlainBytes() {
    for (int b = 0x01; b < 0x7F; ++b) plain[b] = true;
    plain[kTab] = plain[kLf] = plain[kCr] = plain[kEndOfText] = plain[kEscape] = false;
  }
};
constexpr PlainBytes kPlain;

struct Signature {
  const char* bytes;
  uint8_t length;
  const char* kind;
};
// First bytes that no bulletin begins with. (A GIF's and a PNG's hold an
// end mark; the signature is read before the text's rules apply.)
constexpr Signature kSignatures[] = {
    {"\x7f"
     "ELF",
     4, "an executable (ELF)"},
    {"MZ", 2, "an executable (MZ)"},
    {"PK\x03\x04", 4, "an archive (ZIP)"},
    {"PK\x05\x06", 4, "an archive (ZIP)"},
    {"\x1f\x8b", 2, "an archive (gzip)"},
    {"\xfd"
     "7zXZ",
     5, "an archive (xz)"},
    {"7z\xbc\xaf\x27\x1c", 6, "an archive (7-Zip)"},
    {"Rar!\x1a\x07", 6, "an archive (RAR)"},
    {"\x60\xea", 2, "an archive (ARJ)"},
    {"\x89PNG\r\n\x1a\n", 8, "a picture (PNG)"},
    {"GIF87a", 6, "a picture (GIF)"},
    {"GIF89a", 6, "a picture (GIF)"},
    {"\xff\xd8\xff", 3, "a picture (JPEG)"},
    {"II*\x00", 4, "a picture (TIFF)"},
    {"MM\x00*", 4, "a picture (TIFF)"},
};

// The first byte from `p` on that is not plain. Eight at a time while none
// is below 20h or above 7Eh (most text), then one by one.
inline const uint8_t* plain_run(const uint8_t* p, const uint8_t* end) {
  constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  while (end - p >= 8) {
    uint64_t x;
    memcpy(&x, p, 8);
    // A byte's high bit after adding 01h: 7Fh and up; after taking 20h away
    // (or from the byte itself): below 20h, or 80h and up.
    if (((x + kOnes) | (x - 0x20 * kOnes) | x) & kHigh) break;
    p += 8;
  }
  while (p < end && kPlain.plain[*p]) ++p;
  return p;
}

}  // namespace

void TextSurvey::note(Finding finding) {
  FindingSeen& s = seen_[int(finding)];
  uint32_t& last = last_noted_[int(finding)];
  if (last == line_) return;
  if (s.first_line == 0) s.first_line = line_;
  ++s.lines;
  last = line_;
}

void TextSurvey::take(const uint8_t* bytes, size_t count) {
  if (head_count_ < sizeof head_) head_bytes(bytes, count);
  const uint8_t* p = bytes;
  const uint8_t* end = bytes + count;
  while (p < end && !in_tail_) {
    if (escape_ == Escape::kNone && continuations_ == 0) {
      const uint8_t* run = p;
      p = plain_run(p, end);
      if (p != run) {
        length_ += uint32_t(p - run);
        text_length_ += uint64_t(p - run);
        after_cr_ = false;
        if (p == end) break;
      }
      // A CR LF line end in line.
      if (*p == kCr && ends_ == LineEnds::kDos && end - p >= 2 && p[1] == kLf) {
        text_length_ += 2;
        line_end();
        after_cr_ = false;
        p += 2;
        continue;
      }
    }
    byte(*p++);
  }
  if (in_tail_) tail_bytes(p, size_t(end - p));
}

void TextSurvey::byte(uint8_t b) {
  if (b == kEndOfText) {
    in_tail_ = true;
    return;
  }
  ++text_length_;
  if (b == kCr && ends_ == LineEnds::kDos) {
    line_end();
    after_cr_ = true;
    return;
  }
  if (b == kLf) {
    if (ends_ == LineEnds::kUnix) {
      note(Finding::kUnixLineEnds);
      line_end();
      return;
    }
    if (after_cr_) {
      after_cr_ = false;
      return;
    }
    note(Finding::kLoneLf);
  }
  after_cr_ = false;
  ++length_;
  if (b == 0) note(Finding::kNul);
  if (b == kTab) note(Finding::kTab);
  if (escape_ != Escape::kNone) {
    escape_byte(b);
    return;
  }
  if (continuations_ != 0 || b >= 0x80) utf8_byte(b);
  if (b == kEscape) {
    ++escapes_;
    escape_ = Escape::kEscape;
    escape_at_ = length_ - 1;
  }
}

void TextSurvey::escape_byte(uint8_t b) {
  if (escape_ == Escape::kEscape) {
    if (b == '[') {
      escape_ = Escape::kControl;
      parameter_bytes_ = 0;
      parameters_plain_ = parameter_empty_ = parameter_zero_ = true;
      resets_colour_ = false;
      return;
    }
    // ESC and one byte: a sequence of its own kind, never a colour.
    escape_ = Escape::kNone;
    if (b == kEscape) {
      ++escapes_;
      escape_ = Escape::kEscape;
      escape_at_ = length_ - 1;
    }
    return;
  }
  if (b >= 0x30 && b <= 0x3F) {
    if (parameter_bytes_ < 2) first_parameters_[parameter_bytes_] = b;
    ++parameter_bytes_;
    if (b >= '0' && b <= '9') {
      parameter_empty_ = false;
      parameter_zero_ = parameter_zero_ && b == '0';
    } else if (is_attribute_character(b)) {
      // A separator: the parameter before it is complete.
      resets_colour_ = resets_colour_ || parameter_empty_ || parameter_zero_;
      parameter_empty_ = parameter_zero_ = true;
    } else {
      parameters_plain_ = false;
    }
    return;
  }
  if (b >= 0x20 && b <= 0x2F) {
    parameters_plain_ = false;
    return;
  }
  if (b >= 0x40 && b <= 0x7E) {
    sequence_ended(b);
    return;
  }
  // Anything else breaks the sequence off; the byte is text again.
  escape_ = Escape::kNone;
  if (b >= 0x80) utf8_byte(b);
  if (b == kEscape) {
    ++escapes_;
    escape_ = Escape::kEscape;
    escape_at_ = length_ - 1;
  }
}

void TextSurvey::sequence_ended(uint8_t final_byte) {
  escape_ = Escape::kNone;
  bool colour = final_byte == 'm' && parameters_plain_;
  bool reset = colour && (resets_colour_ || parameter_empty_ || parameter_zero_);
  // This program's prefix: ESC "[1;" and at least one more parameter byte.
  bool prefix = colour && escape_at_ == 0 && parameter_bytes_ >= 3 && first_parameters_[0] == '1' &&
                first_parameters_[1] == ';';
  if (prefix)
    prefix_ = true;
  else if (reset)
    ++resets_;
  last_end_ = length_;
  last_plain_reset_ = colour && parameter_bytes_ == 1 && first_parameters_[0] == '0';
}

void TextSurvey::utf8_byte(uint8_t b) {
  if (continuations_ != 0) {
    if (b >= next_low_ && b <= next_high_) {
      next_low_ = 0x80;
      next_high_ = 0xBF;
      if (--continuations_ == 0 && utf8_line_ == 0) utf8_line_ = line_;
      return;
    }
    // A sequence broken off: the byte may begin one of its own.
    continuations_ = 0;
    next_low_ = 0x80;
    next_high_ = 0xBF;
    utf8_invalid_ = true;
    if (b < 0x80) return;
  }
  if (b >= 0xC2 && b <= 0xDF) {
    continuations_ = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    continuations_ = 2;
    if (b == 0xE0) next_low_ = 0xA0;   // no overlong form
    if (b == 0xED) next_high_ = 0x9F;  // no surrogate
  } else if (b >= 0xF0 && b <= 0xF4) {
    continuations_ = 3;
    if (b == 0xF0) next_low_ = 0x90;
    if (b == 0xF4) next_high_ = 0x8F;  // nothing past U+10FFFF
  } else {
    utf8_invalid_ = true;
  }
}

void TextSurvey::line_end() {
  // A plain line of at most 80 bytes, the common case.
  if (escapes_ == 0 && continuations_ == 0 && length_ <= kColumns) {
    if (length_ > widest_) widest_ = length_;
    ++line_;
    length_ = 0;
    escape_ = Escape::kNone;
    return;
  }
  if (continuations_ != 0) {
    continuations_ = 0;
    next_low_ = 0x80;
    next_high_ = 0xBF;
    utf8_invalid_ = true;
  }
  escape_ = Escape::kNone;
  if (length_ > widest_) widest_ = length_;
  if (length_ > kColumns) note(Finding::kTooWide);
  // This program's wrapper: its prefix first, ESC "[0m" last.
  bool own = prefix_ && last_plain_reset_ && last_end_ == length_ && length_ >= 9 && escapes_ >= 2;
  uint32_t others = own ? escapes_ - 2 : escapes_;
  uint32_t resets = resets_ - (own ? 1 : 0);
  if (own) note(Finding::kAlreadyColoured);
  if (others != 0) note(Finding::kOwnEscapes);
  if (resets != 0) note(Finding::kColourReset);
  ++line_;
  length_ = escapes_ = resets_ = last_end_ = 0;
  prefix_ = last_plain_reset_ = false;
}

void TextSurvey::head_bytes(const uint8_t* bytes, size_t count) {
  size_t room = sizeof head_ - head_count_;
  size_t n = count < room ? count : room;
  memcpy(head_ + head_count_, bytes, n);
  head_count_ = uint8_t(head_count_ + n);
}

void TextSurvey::tail_bytes(const uint8_t* bytes, size_t count) {
  // The last 128 bytes, in order.
  if (count >= sizeof tail_) {
    memcpy(tail_, bytes + count - sizeof tail_, sizeof tail_);
  } else {
    size_t keep = tail_count_ < sizeof tail_ ? size_t(tail_count_) : sizeof tail_;
    if (keep + count > sizeof tail_) {
      size_t drop = keep + count - sizeof tail_;
      memmove(tail_, tail_ + drop, keep - drop);
      keep -= drop;
    }
    memcpy(tail_ + keep, bytes, count);
  }
  tail_count_ += count;
}

void TextSurvey::finish() {
  if (finished_) return;
  finished_ = true;
  uint32_t mark_line = line_;
  // A last line without a line end is a line too.
  if (length_ != 0 || escape_ != Escape::kNone) line_end();
  uint32_t text_lines = line_ - 1;
  if (continuations_ != 0) utf8_invalid_ = true;
  if (utf8_line_ != 0 && !utf8_invalid_) {
    seen_[int(Finding::kUtf8)].first_line = utf8_line_;
    seen_[int(Finding::kUtf8)].lines = 1;
  }
  signature_ = binary_signature(head_, head_count_);
  if (signature_ != nullptr) seen_[int(Finding::kSignature)] = FindingSeen{1, 1};
  if (tail_count_ >= sizeof tail_ && is_sauce_record(tail_))
    seen_[int(Finding::kSauceRecord)] = FindingSeen{mark_line, 1};
  line_ = text_lines;
}

void LineEndProbe::take(const uint8_t* bytes, size_t count) {
  if (decided_) return;
  const uint8_t* end = bytes + count;
  const uint8_t* mark = static_cast<const uint8_t*>(memchr(bytes, kEndOfText, count));
  if (mark != nullptr) end = mark;
  const uint8_t* cr = static_cast<const uint8_t*>(memchr(bytes, kCr, size_t(end - bytes)));
  if (cr != nullptr) end = cr;
  lf_ = lf_ || memchr(bytes, kLf, size_t(end - bytes)) != nullptr;
  cr_ = cr != nullptr;
  decided_ = cr != nullptr || mark != nullptr;
}

const char* binary_signature(const uint8_t* head, size_t count) {
  for (const Signature& s : kSignatures)
    if (count >= s.length && memcmp(head, s.bytes, s.length) == 0) return s.kind;
  return nullptr;
}

const char* NotTextWatch::take(const uint8_t* bytes, size_t count, bool plain) {
  if (count == 0) return nullptr;
  const char* kind = at_start_ ? binary_signature(bytes, count) : nullptr;
  at_start_ = false;
  if (kind != nullptr || text_ended_ || plain) return kind;
  // The text ends at its end mark; what follows (a SAUCE record) may hold
  // any byte.
  const void* mark = memchr(bytes, kEndOfText, count);
  size_t text = mark == nullptr ? count : size_t(static_cast<const uint8_t*>(mark) - bytes);
  text_ended_ = mark != nullptr;
  return memchr(bytes, 0, text) != nullptr ? "a NUL byte in its text" : nullptr;
}

const char* finding_text(Finding finding) {
  switch (finding) {
    case Finding::kSignature:
      return "not text: its first bytes are those of";
    case Finding::kNul:
      return "not text: a NUL byte";
    case Finding::kTooWide:
      return "a line over 80 characters: a colour that pads to 80 columns stops the run here";
    case Finding::kAlreadyColoured:
      return "coloured already: a run wraps it again (--recolour colours it anew)";
    case Finding::kOwnEscapes:
      return "escape codes of the file's own";
    case Finding::kColourReset:
      return "an escape code that resets the colour: the rest of the row loses the colour";
    case Finding::kTab:
      return "a tab: a caller's screen shows it wider than its byte, so the padding goes past "
             "80 columns";
    case Finding::kUtf8:
      return "UTF-8 text: its characters take 2 or 3 bytes each, so the padding stops short "
             "of the row's end (--from-utf8 makes it PC text)";
    case Finding::kLoneLf:
      return "a LF alone inside CR LF text: it ends no line, so two lines are joined";
    case Finding::kUnixLineEnds:
      return "Unix line ends: a run ends each line with CR LF";
    case Finding::kSauceRecord:
      return "a SAUCE record after the end-of-text mark: kept after the coloured text, its "
             "FileSize made the coloured text's";
    case Finding::kCount:
      break;
  }
  return "";
}

}  // namespace huecoat
