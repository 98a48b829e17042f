// Standard output and the display of a host, in one order: whatever was
// written to standard output goes out before the display draws, and at the
// end; when standard output is the display's own terminal, the display's
// sequences join it in one buffer instead, which goes out when full, before
// a key is awaited and at the end. Standard output on another terminal is
// not the display: it gets the run's lines, but only what a PC's console
// would show of them.
// It is the display concern itself; a host's services forward their
// console calls here.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/display_services.h"
#include "platform/host/standard_output.h"
#include "platform/terminal/terminal_display.h"
#include "platform/terminal/terminal_echo.h"

namespace huecoat {

class HostScreen final : public DisplayServices {
 public:
  // Opens the terminal, whose cursor addressing the host tells; joins the
  // two when standard output is that terminal. The terminal's character
  // set is asked only where standard output is a terminal, or once a cell
  // needs it.
  void open(bool addressable);
  // Whether `handle` is the display's terminal, the console.
  bool is_display(int handle) const { return display_.is_this_terminal(handle); }
  // Whether the display draws on a terminal (which a stop must then leave).
  bool draws() const { return display_.draws(); }

  // Standard output (handle 1), gathered. On the display's terminal it is
  // shown as the echo is (what comes from the environment, NO87's value, is
  // anyone's choice), each write a whole of its own.
  void write_standard_output(const uint8_t* bytes, size_t count) {
    display_.forget_cursor();
    if (!joined()) return output_.write(bytes, count);
    Busy busy(this);
    echo_.write(bytes, count, &HostScreen::echo_sink, this);
    echo_.end_sequence();
  }
  // Room for the next bytes of standard output, in the buffer itself; none
  // on the display's terminal, where they are filtered.
  uint8_t* standard_output_room(size_t count) {
    display_.forget_cursor();
    return joined() ? nullptr : output_.room(count);
  }
  // The echo's bytes where they lie, for standard output apart from the
  // display's terminal (whose echo is the terminal's own).
  bool standard_output_lend(const uint8_t* bytes, size_t count) {
    if (joined()) return false;
    if (count == 0) return true;
    display_.forget_cursor();
    output_.lend(bytes, count);
    return true;
  }
  void release_lent_bytes() { output_.release_lent(); }
  // What the echo left open ends (console_services.h).
  void end_echo() { echo_.end_sequence(); }
  // Direct console output, gathered: on the display's terminal as a PC's
  // ANSI console shows it, anywhere else byte for byte.
  void console_output(const uint8_t* bytes, size_t count);
  // Everything still held for standard output goes out.
  void flush() {
    Busy busy(this);
    output_.flush();
  }
  // Everything held goes out and the terminals are left usable.
  void end();
  // The terminal left usable; safe in a signal handler.
  void leave_display() { display_.leave(); }
  // Around a stop of the process (Ctrl-Z); both safe in a signal handler.
  // Whether the process may stop now: the terminal then has every byte
  // of the run so far, which ends between two sequences, and is left
  // usable. Not while an operation of the screen is under way, whose
  // bytes may stand half on the terminal: `stop` is called at its end
  // instead, to stop the process then.
  bool suspend_display();
  void resume_display() { display_.resume(echo_.wrap_off()); }
  void defer_stops_to(void (*stop)()) { stop_ = stop; }

  // The display concern: each operation after everything written to
  // standard output so far (StandardOutput::before_display).
  DisplayInfo display_info() override { return display_.info(); }
  void set_cursor(uint8_t row, uint8_t column) override;
  void set_cursor_shape(uint16_t shape) override;
  void scroll_up(uint8_t top, uint8_t bottom, uint8_t lines, uint8_t attribute) override;
  void write_cells(uint8_t row, uint8_t column, const uint8_t* chars, size_t count,
                   uint8_t attribute) override;
  void write_repeated(uint8_t row, uint8_t column, uint8_t ch, size_t count,
                      uint8_t attribute) override;

 private:
  static void display_sink(void* self, const char* bytes, size_t count) {
    static_cast<HostScreen*>(self)->output_.gather(reinterpret_cast<const uint8_t*>(bytes), count);
  }
  static void echo_sink(void* self, const uint8_t* bytes, size_t count) {
    static_cast<HostScreen*>(self)->output_.gather(bytes, count);
  }
  static void filter_sink(void* self, const uint8_t* bytes, size_t count) {
    static_cast<HostScreen*>(self)->echo_.write(bytes, count, &HostScreen::native_sink, nullptr);
  }
  static void native_sink(void*, const uint8_t* bytes, size_t count) {
    write_native_standard_output(bytes, count);
  }
  bool joined() const { return output_.display_joined(); }
  // An operation that writes to the display's terminal is under way; a
  // stop asked meanwhile comes at its end.
  class Busy {
   public:
    explicit Busy(HostScreen* screen) : screen_(screen) { ++screen_->busy_; }
    ~Busy() {
      if (--screen_->busy_ == 0 && screen_->stop_asked_) screen_->stop_at_rest();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

   private:
    HostScreen* screen_;
  };
  void stop_at_rest();

  StandardOutput output_;
  bool filtered_ = false;  // standard output is a terminal but not the display
  TerminalDisplay display_;
  // The echo on a joined terminal; all of standard output on a filtered one.
  TerminalEcho echo_{GlyphEncoding::kRaw};
  volatile int busy_ = 0;
  volatile bool stop_asked_ = false;
  volatile bool ended_ = false;
  void (*stop_)() = nullptr;
};

}  // namespace huecoat
