// SPDX-License-Identifier: MIT
// What a host does with the bytes of the target as the run reads them,
// written once for every host: with --from-utf8 they are turned into the
// PC's code page first; a file plainly not text is refused at the read that
// shows it (for a signature or a NUL in its first block, before anything
// is written) unless --force; and what its caller will see otherwise than
// meant is noted for the end of the run.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "platform/dos_error.h"
#include "platform/host/check_files.h"
#include "platform/host/surprise_watch.h"
#include "platform/host/text_survey.h"
#include "platform/host/utf8_to_cp437.h"

namespace huecoat {

class TargetReading {
 public:
  void set(bool from_utf8, bool force) { from_utf8_ = from_utf8, force_ = force; }
  bool from_utf8() const { return from_utf8_; }
  // The target opened, or read again from its start.
  void restart() {
    utf8_ = Utf8ToCp437();
    not_text_.restart();
    surprises_.restart();
  }
  // A read of the target: `read_raw(into, count, &got)` reads its next
  // bytes. kAccessDenied with `*note` saying why for a file that is no
  // text (or whose UTF-8 changed since it was looked at).
  template <typename ReadRaw>
  DosError read(void* buffer, size_t count, size_t* done, std::string* note, ReadRaw read_raw) {
    DosError error = from_utf8_ ? read_converted(utf8_, buffer, count, done, read_raw)
                                : read_raw(buffer, count, done);
    if (error != DosError::kNone) return error;
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    // The end-of-run watch first: where its look at the bytes proves them
    // free of NUL and the end mark, the look for a file that is no text
    // need not read them again. (What it notes of a read then refused is
    // never shown: the run fails.)
    surprises_.take(bytes, *done);
    const char* kind = force_ ? nullptr : not_text_.take(bytes, *done, surprises_.proved_plain());
    if (kind == nullptr) return DosError::kNone;
    *note = not_text_note(kind);
    return DosError::kAccessDenied;
  }
  SurpriseWatch& surprises() { return surprises_; }

 private:
  bool from_utf8_ = false;
  bool force_ = false;  // --force: a file that is no text coloured all the same
  Utf8ToCp437 utf8_;
  NotTextWatch not_text_;
  SurpriseWatch surprises_;
};

}  // namespace huecoat
