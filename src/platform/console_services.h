// The seam, console part: direct console output and the key read. Neither
// fails: a console that has gone away takes the bytes and gives a 0 key.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace huecoat {

class ConsoleServices {
 public:
  // 06h direct console output of each byte, all of them out before the call
  // returns (after anything written to standard output before it).
  virtual void console_output(const uint8_t* bytes, size_t count) = 0;
  // 0Ch with 07h: discard typed keys, then read one key without echo or
  // Ctrl-C check.
  virtual uint8_t read_key() = 0;
  // A host that gathers standard output (handle 1) in a buffer of its own
  // may lend it: room for the next `count` bytes written to it, which the
  // caller fills before it calls the seam again. Null without such a buffer
  // (DOS: one call a byte, as there) or without room for that many; the
  // bytes then go through `write` as usual.
  virtual uint8_t* standard_output_room(size_t count) = 0;
  // Such a host may also take the echo where it lies: the next `count` bytes
  // of standard output are those at `bytes`, each 0xFF sent as a blank (as
  // the echo goes to direct console output). The caller keeps the bytes
  // unchanged until it calls `release_lent_bytes`. Bytes lent right after
  // the last ones join them. False, and nothing taken, without such a buffer;
  // a count of 0 lends nothing and tells whether the host would take bytes.
  virtual bool standard_output_lend(const uint8_t* bytes, size_t count) = 0;
  // The bytes lent to standard output go out now, before their place
  // changes (a write of standard output would send them first anyway).
  virtual void release_lent_bytes() = 0;
  // The echo so far is complete: a control sequence that it left open ends
  // here unfinished, so that what the program writes next (its report, its
  // prompt) shows whatever the echo held. A host that interprets the echo
  // itself does this; on DOS the console driver keeps its own state, and
  // nothing is done.
  virtual void end_echo() {}

 protected:
  ~ConsoleServices() = default;
};

// The console services the core runs on; set once by the platform's start
// (use_dos_services sets all four concerns at once).
extern ConsoleServices* console_services_in_use;
inline ConsoleServices& dos_console() {
  return *console_services_in_use;
}
void use_console_services(ConsoleServices* services);

}  // namespace huecoat
