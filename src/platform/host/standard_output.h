// Standard output on a host, gathered: it goes out before anything is drawn
// on the display and at the end, so the order of everything on it is kept,
// and a line goes out in one write instead of one a byte.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace huecoat {

// All of the bytes to the host's standard output, as far as it takes them:
// a broken standard output is not the run's concern. One per host.
void write_native_standard_output(const uint8_t* bytes, size_t count);

class StandardOutput {
 public:
  // Single bytes (as the line ends go) are gathered; longer pieces join
  // them through `gather`.
  void write(const uint8_t* bytes, size_t count) {
    if (count != 1 || count_ == kCapacity || lent_ != nullptr) return gather(bytes, count);
    buffer_[count_++] = *bytes;
  }
  // The bytes after everything gathered, at once when they would not fit.
  void gather(const uint8_t* bytes, size_t count);
  // Everything gathered goes out.
  void flush();
  // From now on what goes out passes through `sink` (a filter), which
  // writes it on.
  using Sink = void (*)(void* context, const uint8_t* bytes, size_t count);
  void send_through(Sink sink, void* context) {
    sink_ = sink;
    sink_context_ = context;
  }
  // Room for the next `count` bytes, at the end of everything gathered;
  // null when that many would never fit.
  uint8_t* room(size_t count) {
    if (count > kCapacity - count_ || lent_ != nullptr) return room_after_flush(count);
    uint8_t* at = buffer_ + count_;
    count_ += count;
    return at;
  }
  // The bytes at `bytes` come next, after everything gathered, each 0xFF
  // as a blank; they are read when they go out (see release_lent).
  void lend(const uint8_t* bytes, size_t count) {
    if (bytes != lent_end_ || lent_ == nullptr) return lend_apart(bytes, count);
    lent_end_ += count;
  }
  // The lent bytes go out now, with everything gathered before them.
  void release_lent() {
    if (lent_ != nullptr) flush();
  }

  // The display's own drawing joins this buffer from now on, in order with
  // everything else (the two are one terminal).
  void join_display() { display_joined_ = true; }
  bool display_joined() const { return display_joined_; }
  // Called as the display is about to draw: everything written so far goes
  // out first, unless the display draws into this buffer itself.
  void before_display() {
    if (!display_joined_) flush();
  }

 private:
  uint8_t* room_after_flush(size_t count);
  void send(const uint8_t* bytes, size_t count) {
    if (sink_ != nullptr) return sink_(sink_context_, bytes, count);
    write_native_standard_output(bytes, count);
  }
  [[gnu::noinline]] void lend_apart(const uint8_t* bytes, size_t count);
  void send_lent();

  static constexpr size_t kCapacity = 64 * 1024;
  uint8_t buffer_[kCapacity];
  size_t count_ = 0;
  Sink sink_ = nullptr;
  void* sink_context_ = nullptr;
  bool display_joined_ = false;
  // Lent bytes, which go out after the buffer's.
  const uint8_t* lent_ = nullptr;
  const uint8_t* lent_end_ = nullptr;
};

}  // namespace huecoat
