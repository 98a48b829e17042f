// Opening, reading, writing and closing text files under channel numbers.
#include "runtime/text_files.h"

#include "platform/console_services.h"
#include "platform/file_services.h"
#include "runtime/byte_scan.h"
#include "runtime/channel_table.h"
#include "runtime/config.h"
#include "runtime/dos_error_mapping.h"
#include "runtime/run_time_error.h"

namespace huecoat {

namespace {

constexpr uint8_t kCr = 13;
constexpr uint8_t kLf = 10;
constexpr uint8_t kEndOfText = 26;
constexpr uint8_t kReadOnlyAccess = 0;
constexpr uint8_t kWriteOnlyAccess = 1;
constexpr uint8_t kSeekFromEnd = 2;

// The line being read; one line is held at a time.
uint8_t line_storage[kMaxStringLength];

// The scratch file this run made and still owns: removed if the run fails.
bool scratch_bound = false;

// The last line written whole into a disk file's block, while it lies
// there unchanged: its echo and line break can go out from there. The text
// it was written from is known by the place of its body and its length.
struct WrittenLine {
  ChannelRecord* channel = nullptr;
  const uint8_t* body = nullptr;
  const uint8_t* copy = nullptr;      // its first byte in the block
  const uint8_t* line_end = nullptr;  // its CR LF; null: none noted
};
WrittenLine written;

void forget_written_line() {
  written.line_end = nullptr;
}

// The echo of lines written whole into a disk file's block, left there
// until standard output must have it: whole lines (and line breaks) side by
// side, from `begin` to `end` of the channel's block.
struct BlockEcho {
  ChannelRecord* channel = nullptr;  // null: none waiting
  const uint8_t* begin = nullptr;
  const uint8_t* end = nullptr;
};
BlockEcho block_echo;

bool is_input_only(Device d) {
  return d == Device::kKybd;
}
bool is_output_only(Device d) {
  return d == Device::kScrn || d == Device::kCons || d == Device::kLpt1 || d == Device::kLpt2 ||
         d == Device::kLpt3;
}

// Steps 1 to 3 of every open; fills `full` unless the name is a device.
Device check_open(ByteString name, Channel channel, FullName* full) {
  if (name.length == 0) raise_error(kBadFileNameOrNumber, FailureCause::kNoFileName);
  Device device = match_device_name(name);
  if (device == Device::kNone) {
    normalize_name(name, full);
    if (full->wildcard) raise_error(kBadFileName);
  }
  if (channel < 1 || channel > kMaxChannel) raise_error(kBadFileNameOrNumber);
  if (find_channel(channel) != nullptr) raise_error(kFileAlreadyOpen);
  return device;
}

// A run-time device as a channel. Only the keyboard and the screen work
// without DOS; the printers are reached through DOS's own device names.
void open_device(Device device, Channel channel, ChannelMode mode) {
  if (device == Device::kPipe || device == Device::kCom1 || device == Device::kCom2)
    raise_error(kDeviceUnavailable);
  if ((mode == ChannelMode::kInput && is_output_only(device)) ||
      (mode == ChannelMode::kOutput && is_input_only(device)))
    raise_error(kBadFileMode);
  ChannelRecord* r = new_channel(channel);
  r->mode = mode;
  r->character_device = true;
  r->capacity = 1;
  if (device == Device::kKybd || device == Device::kScrn || device == Device::kCons) {
    r->device = device;
    return;
  }
  static const char* const kPrinters[] = {"LPT1", "LPT2", "LPT3"};
  uint16_t handle;
  if (dos_files().open(kPrinters[unsigned(device) - unsigned(Device::kLpt1)], kWriteOnlyAccess,
                       &handle) != DosError::kNone) {
    free_channel(r);
    raise_error(kDeviceUnavailable);
  }
  r->handle = handle;
  r->has_handle = true;
}

// Closes a handle whose channel is given up, for the failure paths.
[[noreturn]] void drop_channel_and_raise(ChannelRecord* r, uint8_t error) {
  if (block_echo.channel == r) send_block_echo();
  if (r->lent) dos_console().release_lent_bytes();
  if (written.channel == r) forget_written_line();
  uint16_t handle = r->handle;
  bool has_handle = r->has_handle;
  free_channel(r);
  if (has_handle) dos_files().close(handle);
  raise_error(error);
}

// The steps after a successful DOS open, in both modes.
void finish_open(ChannelRecord* r) {
  uint16_t info = 0;
  if (dos_files().device_info(r->handle, &info) != DosError::kNone) info = 0;
  if ((info & kDeviceIsCharacter) == 0) {
    if (r->mode == ChannelMode::kOutput) r->whole_lines = r->capacity;
    return;
  }
  // A name that DOS itself takes as a device (NUL, CON, a printer) is not a
  // file whose lines can be read: a device's data may never end, and CON
  // waits for keys that nothing ends. It is not found, as on a host.
  if (r->mode == ChannelMode::kInput) drop_channel_and_raise(r, kFileNotFound);
  r->character_device = true;
  r->capacity = 1;
  if (dos_files().set_device_info(r->handle, uint16_t((info | kDeviceRawMode) & 0x00FF)) !=
      DosError::kNone)
    drop_channel_and_raise(r, kDeviceIoError);
}

// Where the first 0 or end mark (a disk file's) at or after `from` lies in
// the block: `count` when there is none. Sought once a block, and again
// only past the one found, so that a line is sought by its CR alone. A
// host seeks them a piece at a time (kCachedPiece), just ahead of the
// lines, which then read bytes the cache holds: the stop may then be the
// piece's end, short of them, and is moved on when the lines reach it.
uint32_t rare_stop_from(const ChannelRecord* r, uint32_t from) {
  const uint8_t* p = r->buffer + from;
  const uint8_t* end = r->buffer + r->count;
  if constexpr (kZeroOrMarkAtOnce) {
    if (!r->character_device) {
      const uint8_t* piece_end = size_t(end - p) > kCachedPiece ? p + kCachedPiece : end;
      return uint32_t(find_zero_or_mark(p, piece_end) - r->buffer);
    }
  }
  const uint8_t* stop = find_byte(p, end, 0);
  if (!r->character_device) stop = find_byte(p, stop, kEndOfText);
  return uint32_t(stop - r->buffer);
}

// Whether the stop is a piece's end short of the block's next 0 or end
// mark (never so in the DOS program, which seeks them in the whole block).
inline bool stop_short(const ChannelRecord* r) {
  if constexpr (!kZeroOrMarkAtOnce) return false;
  uint32_t stop = r->rare_stop;
  return stop < r->count && r->buffer[stop] != 0 &&
         (r->character_device || r->buffer[stop] != kEndOfText);
}

// The stop moved on past a piece's end that the lines have reached; false
// when it is no piece's end.
inline bool move_stop_on(ChannelRecord* r) {
  if (!stop_short(r)) return false;
  r->rare_stop = rare_stop_from(r, r->rare_stop);
  return true;
}

// The first byte at or after `p` in the block that can stop a run of line
// bytes: a CR, a 0 or the end mark; the block's end when none.
inline const uint8_t* next_line_stop(ChannelRecord* r, const uint8_t* p) {
  uint32_t from = uint32_t(p - r->buffer);
  if (from > r->rare_stop) r->rare_stop = rare_stop_from(r, from);
  const uint8_t* stop;
  while ((stop = find_byte(p, r->buffer + r->rare_stop, kCr)) == r->buffer + r->rare_stop &&
         move_stop_on(r))
    p = stop;
  return stop;
}

bool peek_next_block(ChannelRecord* r);

// A Unix file's line ends as a CR, up to the end-of-text mark: the line
// rules then make of each LF what they make of a CR LF.
[[maybe_unused]] void lf_to_cr(uint8_t* bytes, uint32_t count) {
  // Up to the mark, every byte in one plain pass that the compiler can
  // take a vector register at a time.
  uint32_t text = uint32_t(find_byte(bytes, bytes + count, kEndOfText) - bytes);
  for (uint32_t i = 0; i < text; ++i) bytes[i] = bytes[i] == kLf ? kCr : bytes[i];
}

// Makes the next input byte available; false at the end of the data.
inline bool peek_byte(ChannelRecord* r) {
  if (r->position < r->count && !r->end_seen &&
      (r->buffer[r->position] != kEndOfText || r->character_device))
    return true;
  return peek_next_block(r);
}

// peek_byte at the end of a block, at the end mark or past the end.
bool peek_next_block(ChannelRecord* r) {
  if (r->end_seen) return false;
  if (r->position >= r->count) {
    forget_written_line();
    size_t got = 0;
    DosError error = dos_files().read(r->handle, r->buffer, r->capacity, &got);
    if (error != DosError::kNone) raise_error(read_write_error(r->character_device));
    r->position = 0;
    r->count = uint32_t(got);
#if HUECOAT_HOST
    if (r->lf_line_ends) lf_to_cr(r->buffer, r->count);
#endif
    r->rare_stop = rare_stop_from(r, 0);
    if (got == 0) {
      r->end_seen = true;
      return false;
    }
  }
  if (r->buffer[r->position] == kEndOfText && !r->character_device) {
    r->end_seen = true;
    return false;
  }
  return true;
}

ChannelRecord* input_channel(Channel channel) {
  ChannelRecord* r = find_channel(channel);
  if (r == nullptr) raise_error(kBadFileNameOrNumber);
  if (r->mode != ChannelMode::kInput) raise_error(kBadFileMode);
  return r;
}

ChannelRecord* output_channel(Channel channel) {
  ChannelRecord* r = find_channel(channel);
  if (r == nullptr) raise_error(kBadFileNameOrNumber);
  if (r->mode != ChannelMode::kOutput) raise_error(kBadFileMode);
  return r;
}

// A line that grows too long raises 5. What is known of it then for the
// diagnostic is the longer of the two parts, the gathered bytes or the new
// ones: at least half the limit, plenty to see its kind of line ends.
void append_to_line(ChannelRecord* r, uint16_t* length, const uint8_t* bytes, uint32_t count) {
  if (uint32_t(*length) + count > kMaxStringLength) {
    if (r != nullptr) {
      r->line_bytes = count > *length ? bytes : line_storage;
      r->line_length = count > *length ? count : *length;
    }
    raise_error(kIllegalFunctionCall, FailureCause::kLineTooLong);
  }
  copy_run(line_storage + *length, bytes, count);
  *length = uint16_t(*length + count);
}

// Keys up to a carriage return, for the keyboard device: the target of a
// run named KYBD:.
ByteString read_keyboard_line() {
  uint16_t length = 0;
  for (;;) {
    uint8_t key = dos_console().read_key();
    if (key == kCr) break;
    append_to_line(nullptr, &length, &key, 1);
  }
  return ByteString{line_storage, length};
}

// Writes out the bytes waiting in an output buffer. Returns the error to
// raise, or 0; `short_write` tells a full disk, after which the channel must go.
uint8_t write_out(ChannelRecord* r, bool* short_write) {
  *short_write = false;
  // Standard output may hold bytes of the block, which is about to take
  // new ones: they go out first, as they were.
  if (block_echo.channel == r) send_block_echo();
  if (r->lent) {
    r->lent = false;
    dos_console().release_lent_bytes();
  }
  if (written.channel == r) forget_written_line();
  size_t done = 0;
  if (r->truncate_pending) {
    r->truncate_pending = false;
    if (dos_files().write(r->handle, r->buffer, 0, &done) != DosError::kNone)
      return read_write_error(r->character_device);
  }
  if (r->count == 0) return 0;
  if (dos_files().write(r->handle, r->buffer, r->count, &done) != DosError::kNone)
    return read_write_error(r->character_device);
  if (done < r->count) {
    *short_write = true;
    return r->character_device ? kDeviceIoError : kDiskFull;
  }
  r->count = 0;
  return 0;
}

void put_bytes(ChannelRecord* r, const uint8_t* bytes, uint32_t count) {
  if (r->device == Device::kScrn || r->device == Device::kCons) {
    dos_console().console_output(bytes, count);
    return;
  }
  while (count > 0) {
    if (r->count == r->capacity) {
      bool short_write;
      uint8_t error = write_out(r, &short_write);
      if (error != 0) {
        if (short_write) drop_channel_and_raise(r, error);
        raise_error(error);
      }
    }
    if (r->character_device) {
      if (*bytes != kEndOfText) r->buffer[r->count++] = *bytes;
      ++bytes;
      --count;
      continue;
    }
    uint32_t room = r->capacity - r->count;
    uint32_t n = count < room ? count : room;
    copy_run(r->buffer + r->count, bytes, n);
    r->count += n;
    bytes += n;
    count -= n;
  }
}

void replace_last_component(FullName* full, const char* found) {
  uint8_t end = full->length;
  while (end > 0 && full->text[end - 1] != '\\' && full->text[end - 1] != '/') --end;
  full->length = end;
  for (const char* p = found; *p != 0; ++p) {
    if (full->length >= kMaxFullName) raise_error(kBadFileName);
    full->text[full->length++] = *p;
  }
  full->text[full->length] = 0;
}

void normalize_exact_name(ByteString name, FullName* full) {
  normalize_name(name, full);
  if (full->wildcard) raise_error(kBadFileName);
  if (find_open_file(*full) != nullptr) raise_error(kFileAlreadyOpen);
}

// The target's full name as DOS found it, and whether it may be deleted.
void find_target(ByteString name, FullName* full) {
  normalize_name(name, full);
  if (full->wildcard) raise_error(kBadFileName);
  FoundFile found;
  if (dos_files().find_first(full->text, 0, &found) != DosError::kNone) raise_error(kFileNotFound);
  replace_last_component(full, found.name);
  if (find_open_file(*full) != nullptr) raise_error(kFileAlreadyOpen);
  if (found.attribute & kAttrReadOnly) raise_error(kPathFileAccessError);
}

}  // namespace

void open_input(ByteString name, Channel channel) {
  FullName full;
  Device device = check_open(name, channel, &full);
  if (device != Device::kNone) return open_device(device, channel, ChannelMode::kInput);
  ChannelRecord* r = new_channel(channel);
  r->mode = ChannelMode::kInput;
  r->name = full;
  uint16_t handle;
  DosError error = dos_files().open(full.text, kReadOnlyAccess, &handle);
  if (error != DosError::kNone) {
    free_channel(r);
    raise_error(open_input_error(error));
  }
  r->handle = handle;
  r->has_handle = true;
  finish_open(r);
}

void open_output(ByteString name, Channel channel) {
  FullName full;
  Device device = check_open(name, channel, &full);
  if (device != Device::kNone) return open_device(device, channel, ChannelMode::kOutput);
  if (find_open_file(full) != nullptr) raise_error(kFileAlreadyOpen);
  ChannelRecord* r = new_channel(channel);
  r->mode = ChannelMode::kOutput;
  r->name = full;
  uint16_t handle;
  DosError error = dos_files().open(full.text, kWriteOnlyAccess, &handle);
  if (error == DosError::kFileNotFound) {
    DosError created = dos_files().create(full.text, 0, &handle);
    if (created != DosError::kNone) {
      free_channel(r);
      raise_error(create_error(created));
    }
    dos_files().close(handle);
    error = dos_files().open(full.text, kWriteOnlyAccess, &handle);
  }
  if (error != DosError::kNone) {
    free_channel(r);
    raise_error(open_output_error(error));
  }
  r->handle = handle;
  r->has_handle = true;
  r->truncate_pending = true;
  finish_open(r);
  if (r->character_device) r->truncate_pending = false;
  r->lends_echo = dos_console().standard_output_lend(nullptr, 0);
}

void open_scratch(ByteString name, Channel channel, Channel beside) {
  FullName full;
  if (check_open(name, channel, &full) != Device::kNone) raise_error(kBadFileMode);
  ChannelRecord* target = find_channel(beside);
  if (target != nullptr && target->device == Device::kNone &&
      (same_full_name(target->name, full) || dos_files().same_file(target->handle, full.text)))
    raise_error(kFileAlreadyOpen, FailureCause::kTargetIsScratch);
  FoundFile found;
  if (dos_files().find_first(full.text, kAttrHidden | kAttrSystem | kAttrDirectory, &found) ==
      DosError::kNone)
    raise_error(kFileAlreadyExists, FailureCause::kScratchExists);

  ChannelRecord* r = new_channel(channel);
  r->mode = ChannelMode::kOutput;
  r->name = full;
  uint16_t handle;
  DosError error = dos_files().create_new(full.text, 0, &handle);
  if (error != DosError::kNone) {
    free_channel(r);
    if (error == DosError::kFileExists)
      raise_error(kFileAlreadyExists, FailureCause::kScratchExists);
    raise_error(create_error(error));
  }
  // The file is this run's from here on: a failed run removes it.
  scratch_bound = true;
  r->handle = handle;
  r->has_handle = true;
  finish_open(r);
  r->lends_echo = dos_console().standard_output_lend(nullptr, 0);
  // From here on the run knows both files by identity.
  error = dos_files().bind_scratch(handle, full.text);
  if (error != DosError::kNone) raise_error(bind_error(error));
  if (target != nullptr && target->device == Device::kNone) {
    error = dos_files().bind_target(target->handle);
    if (error != DosError::kNone)
      raise_error(bind_error(error),
                  lock_violation(error) ? FailureCause::kTargetLocked : FailureCause::kNone);
  }
}

HUECOAT_KEPT_APART bool at_end(Channel channel) {
  ChannelRecord* r = find_channel(channel);
  if (r == nullptr) raise_error(kBadFileNameOrNumber);
  if (r->mode != ChannelMode::kInput) raise_error(kBadFileMode);
  if (r->device == Device::kKybd) raise_error(kIllegalFunctionCall);
  r->byte_ready = peek_byte(r);
  return !r->byte_ready;
}

bool at_end_quick(Channel channel, bool* end) {
  // Bytes of a line ready before the block's first 0 or end mark: only an
  // open input file has them.
  ChannelRecord* r = find_channel(channel);
  if (r == nullptr || r->position >= r->rare_stop) return false;
  *end = false;
  return true;
}

#if HUECOAT_HOST
bool adopt_unix_line_ends(Channel channel) {
  ChannelRecord* r = input_channel(channel);
  if (r->character_device || r->position != 0 || r->count != 0 || r->end_seen) return false;
  // The text is read up to its first CR, its end mark or its end (a DOS
  // file tells in its first block).
  bool cr = false, lf = false, end = false;
  while (!cr && !end) {
    size_t got = 0;
    if (dos_files().read(r->handle, r->buffer, r->capacity, &got) != DosError::kNone)
      raise_error(read_write_error(false));
    r->count = uint32_t(got);
    const uint8_t* data = r->buffer;
    const uint8_t* mark = find_byte(data, data + got, kEndOfText);
    const uint8_t* first_cr = find_byte(data, mark, kCr);
    lf = lf || find_byte(data, first_cr, kLf) != first_cr;
    cr = first_cr != mark;
    end = got == 0 || mark != data + got;
  }
  // Reading starts again from the first byte, as after the open.
  uint32_t position = 0;
  if (dos_files().seek(r->handle, 0, 0, &position) != DosError::kNone)
    raise_error(read_write_error(false));
  r->count = 0;
  r->lf_line_ends = lf && !cr;
  return r->lf_line_ends;
}

void copy_after_end_mark(Channel from, Channel to) {
  ChannelRecord* in = input_channel(from);
  ChannelRecord* out = output_channel(to);
  if (in->character_device || in->position >= in->count || in->buffer[in->position] != kEndOfText)
    return;
  put_bytes(out, in->buffer + in->position, in->count - in->position);
  for (;;) {
    size_t got = 0;
    if (dos_files().read(in->handle, in->buffer, in->capacity, &got) != DosError::kNone)
      raise_error(read_write_error(false));
    in->position = in->count = uint32_t(got);
    if (got == 0) return;
    put_bytes(out, in->buffer, uint32_t(got));
  }
}

#else
bool adopt_unix_line_ends(Channel) {
  return false;
}
void copy_after_end_mark(Channel, Channel) {}
#endif

// The line, where it lies, as the last one that the channel gave.
inline ByteString given_line(ChannelRecord* r, ByteString line) {
  r->line_bytes = line.data;
  r->line_length = line.length;
  return line;
}

HUECOAT_KEPT_APART ByteString read_line(Channel channel) {
  ChannelRecord* r = input_channel(channel);
  if (r->device == Device::kKybd) return read_keyboard_line();
  // The line's bytes may be about to take the place of a written one's.
  forget_written_line();
  bool ready = r->byte_ready;
  r->byte_ready = false;
  if (!ready && !peek_byte(r)) raise_error(kInputPastEndOfFile);
  ++r->line_number;
  // A line that lies whole in the block is handed out where it lies.
  const uint8_t* start = r->buffer + r->position;
  const uint8_t* end = r->buffer + r->count;
  const uint8_t* p = start;
  for (;;) {
    p = next_line_stop(r, p);
    if (p == end || *p != kCr) break;
    // A CR right after a LF of this line is data; any other CR ends it.
    if (p != start && p[-1] == kLf) {
      ++p;
      continue;
    }
    uint32_t length = uint32_t(p - start);
    if (length > kMaxStringLength) {
      given_line(r, ByteString{start, kMaxStringLength});
      raise_error(kIllegalFunctionCall, FailureCause::kLineTooLong);
    }
    r->position += length + 1;
    if (r->position < r->count) {
      if (r->buffer[r->position] == kLf) ++r->position;
      return given_line(r, ByteString{start, uint16_t(length)});
    }
    // The LF may be in the next block, which takes the place of this one.
    uint16_t kept = 0;
    append_to_line(r, &kept, start, length);
    if (peek_byte(r) && r->buffer[r->position] == kLf) ++r->position;
    return given_line(r, ByteString{line_storage, kept});
  }
  // A 0, the end mark or the end of the block within the line: the line is
  // gathered piece by piece.
  uint16_t length = 0;
  append_to_line(r, &length, start, uint32_t(p - start));
  r->position += uint32_t(p - start);
  while (peek_byte(r)) {
    // Take the run of ordinary bytes at once.
    start = r->buffer + r->position;
    p = next_line_stop(r, start);
    if (p != start) {
      append_to_line(r, &length, start, uint32_t(p - start));
      r->position += uint32_t(p - start);
      continue;
    }
    uint8_t byte = r->buffer[r->position++];
    if (byte == 0) continue;
    // A CR right after a LF of this line is data; any other CR ends it.
    if (length > 0 && line_storage[length - 1] == kLf) {
      append_to_line(r, &length, &byte, 1);
      continue;
    }
    if (peek_byte(r) && r->buffer[r->position] == kLf) ++r->position;
    break;
  }
  return given_line(r, ByteString{line_storage, length});
}

bool read_line_quick(Channel channel, ByteString* line) {
  // A line that lies whole in the block, before its first 0 or end mark,
  // with the byte after its CR there too: found by its CR alone. A CR right
  // after a LF of the line is data, which read_line sorts out.
  ChannelRecord* r = find_channel(channel);
  if (r == nullptr || r->position >= r->rare_stop) return false;
  const uint8_t* start = r->buffer + r->position;
  const uint8_t* cr = search_block(start, r->buffer + r->rare_stop, kCr);
  if (cr == nullptr || cr + 1 == r->buffer + r->count || (cr != start && cr[-1] == kLf))
    return false;
  uint32_t length = uint32_t(cr - start);
  if (length > kMaxStringLength) return false;
  forget_written_line();
  r->byte_ready = false;
  ++r->line_number;
  uint32_t next = r->position + length + 1;
  r->position = next + (r->buffer[next] == kLf ? 1 : 0);
  *line = given_line(r, ByteString{start, uint16_t(length)});
  return true;
}

LineFacts input_line_facts() {
  LineFacts facts;
  for (Channel c = 1; c <= kMaxChannel; ++c) {
    ChannelRecord* r = find_channel(c);
    if (r == nullptr || r->mode != ChannelMode::kInput || r->line_number == 0) continue;
    facts.number = r->line_number;
    // A LF that no CR comes before: a line end of another system.
    for (uint32_t i = 0; i < r->line_length && !facts.has_lf; ++i)
      facts.has_lf = r->line_bytes[i] == kLf && (i == 0 || r->line_bytes[i - 1] != kCr);
    return facts;
  }
  return facts;
}

namespace {
// A line that fits whole in a disk file's block: its pieces go in side by
// side (whole_lines is 0 for any other channel).
inline bool write_whole_line(ChannelRecord* r, const Text& text) {
  uint32_t total = text.length() + 2;
  if (r == nullptr || r->count + total > r->whole_lines) return false;
  uint8_t* to = r->buffer + r->count;
  written.channel = r;
  written.body = text.body.data;
  written.copy = to;
  for_each_piece(text, [&to](const uint8_t* bytes, size_t count) {
    copy_run(to, bytes, count);
    to += count;
  });
  to[0] = kCr;
  to[1] = kLf;
  written.line_end = to;
  r->count += total;
  return true;
}
}  // namespace

HUECOAT_KEPT_APART void write_line(Channel channel, const Text& text) {
  ChannelRecord* r = output_channel(channel);
  static const uint8_t kLineEnd[2] = {kCr, kLf};
  if (write_whole_line(r, text)) return;
  forget_written_line();
  for_each_piece(text,
                 [r](const uint8_t* bytes, size_t count) { put_bytes(r, bytes, uint32_t(count)); });
  put_bytes(r, kLineEnd, 2);
}

bool write_line_quick(Channel channel, const Text& text) {
  return write_whole_line(find_channel(channel), text);
}

namespace {
// What was left in a block goes out; the written line begins the next run.
HUECOAT_KEPT_APART void begin_block_echo() {
  send_block_echo();
  block_echo.channel = written.channel;
  block_echo.begin = written.copy;
}
}  // namespace

namespace {
// The written line's echo up to `end` joins what waits in the block.
inline void extend_block_echo(const uint8_t* end) {
  if (block_echo.end != written.copy) begin_block_echo();
  block_echo.end = end;
}
}  // namespace

bool echo_from_block(const Text& text, uint32_t length) {
  if (written.line_end == nullptr || written.body != text.body.data ||
      uint32_t(written.line_end - written.copy) != length || !written.channel->lends_echo)
    return false;
  extend_block_echo(written.line_end);
  return true;
}

bool line_end_from_block() {
  if (written.line_end == nullptr || block_echo.end != written.line_end) return false;
  block_echo.end += 2;
  return true;
}

void send_block_echo() {
  BlockEcho echo = block_echo;
  if (echo.channel == nullptr) return;
  block_echo = BlockEcho{};
  echo.channel->lent = true;
  dos_console().standard_output_lend(echo.begin, size_t(echo.end - echo.begin));
}

namespace {
// Sixteen bytes from `from` to `to`, in one load and one store.
inline void copy16(uint8_t* to, const uint8_t* from) {
  struct Sixteen {
    uint64_t low, high;
  };
  Sixteen v;
  __builtin_memcpy(&v, from, sizeof v);
  __builtin_memcpy(to, &v, sizeof v);
}

// The widest a stored piece reaches past the bytes it is meant for: both
// blocks keep that many bytes past their end (see search_block), so that
// the pieces of a line go in whole, with no branch on their lengths.
constexpr uint32_t kWidestCopy = 96;
const uint8_t kSixteenBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
}  // namespace

namespace {
// The channels of a whole-line copy, or null when no line can be copied so.
bool quick_channels(Channel from, Channel to, const QuickDecoration& decoration, ChannelRecord** in,
                    ChannelRecord** out) {
  if constexpr (kBlockSlack < kWidestCopy) return false;
  *in = find_channel(from);
  *out = find_channel(to);
  return *in != nullptr && *out != nullptr && decoration.head_length != 0 &&
         (!decoration.echo_from_block || (*out)->lends_echo);
}

// The bytes the output block has left for whole lines.
inline uint32_t room_for_lines(const ChannelRecord* out) {
  return out->whole_lines > out->count ? out->whole_lines - out->count : 0;
}

// Where the next line lies in the input block, and what it takes in the
// output block, when copy_line_quick may copy it.
struct QuickLine {
  const uint8_t* start;
  uint32_t length;
  uint32_t body;   // with the blanks
  uint32_t total;  // with the decoration and the CR LF
  uint32_t next;   // the input's position after it
};

[[gnu::always_inline]] inline bool next_quick_line(const uint8_t* buffer, uint32_t position,
                                                   uint32_t search_end, uint32_t room,
                                                   const QuickDecoration& d, QuickLine* line) {
  if (position >= search_end) return false;
  // The line as read_line_quick takes it.
  const uint8_t* start = buffer + position;
  const uint8_t* cr = search_block(start, buffer + search_end, kCr);
  if (cr == nullptr || (cr != start && cr[-1] == kLf)) return false;
  uint32_t length = uint32_t(cr - start);
  uint32_t body = length > d.width ? length : d.width;
  uint32_t total = d.head_length + body + d.tail_length;
  // The decoration as decorate_line_quick allows it, the whole line in the
  // block as write_line_quick writes it.
  if (length > d.longest || total > room || uint16_t(*start) == d.first_apart) return false;
  uint32_t next = position + length + 1;
  *line = QuickLine{start, length, body, total, next + (buffer[next] == kLf ? 1 : 0)};
  return true;
}

// Where the search for a quick line's CR ends: at the block's first 0 or
// end mark, and before its last byte (the LF after a CR there may be in the
// next block).
inline uint32_t quick_search_end(const ChannelRecord* in) {
  uint32_t before_last = in->count > 0 ? in->count - 1 : 0;
  return in->rare_stop < before_last ? in->rare_stop : before_last;
}

// The decorated line stored at `copy`: each piece whole from where it
// begins, past its own end if need be; the next piece, or the next line,
// takes those bytes again.
[[gnu::always_inline]] inline void store_quick_line(uint8_t* copy, const QuickLine& line,
                                                    const QuickDecoration& d) {
  copy16(copy, d.head);
  uint8_t* to_body = copy + d.head_length;
  const uint8_t* start = line.start;
  if (line.length <= kWidestCopy) {
    static_assert(kWidestCopy == 6 * 16, "the body's pieces");
    // The first 48 bytes, and the next 48 only for a line that has them:
    // lines of one length take the branch one way always, and a short line
    // stores and reads half as much.
    copy16(to_body, start);
    copy16(to_body + 16, start + 16);
    copy16(to_body + 32, start + 32);
    if (line.length > 48) {
      copy16(to_body + 48, start + 48);
      copy16(to_body + 64, start + 64);
      copy16(to_body + 80, start + 80);
    }
  } else {
    __builtin_memcpy(to_body, start, line.length);
  }
  if (line.body != line.length)
    for (uint32_t at = 0; at < d.width; at += 16)
      copy16(to_body + line.length + at, kSixteenBlanks);
  copy16(to_body + line.body, d.tail);
}

// The records' notes after a line copied so, as the steps leave them.
inline void note_quick_line(ChannelRecord* in, ChannelRecord* out, const QuickLine& line,
                            uint8_t* copy) {
  in->byte_ready = false;
  in->position = line.next;
  given_line(in, ByteString{line.start, uint16_t(line.length)});
  out->count = uint32_t(copy + line.total - out->buffer);
  written.channel = out;
  written.body = line.start;
  written.copy = copy;
  written.line_end = copy + line.total - 2;
}
}  // namespace

bool copy_line_quick(Channel from, Channel to, const QuickDecoration& decoration, Text* decorated) {
  ChannelRecord *in, *out;
  QuickLine line;
  if (!quick_channels(from, to, decoration, &in, &out) ||
      !next_quick_line(in->buffer, in->position, quick_search_end(in), room_for_lines(out),
                       decoration, &line))
    return false;
  uint8_t* copy = out->buffer + out->count;
  store_quick_line(copy, line, decoration);
  ++in->line_number;
  note_quick_line(in, out, line, copy);
  if (decoration.echo_from_block)
    extend_block_echo(copy + line.total);
  else
    *decorated = Text(decoration.prefix, ByteString{line.start, uint16_t(line.length)},
                      uint16_t(line.body - line.length), decoration.reset);
  return true;
}

namespace {
// Whether the lines stopped at the input's stop: no CR is left before it
// (the output block's room, say, stops them before it).
inline bool lines_reached_stop(const ChannelRecord* in) {
  const uint8_t* p = in->buffer + in->position;
  const uint8_t* stop = in->buffer + quick_search_end(in);
  return p >= stop || find_byte(p, stop, kCr) == stop;
}

// The lines up to the input's stop (see rare_stop_from), for copy_lines_quick.
[[gnu::always_inline]] inline uint32_t copy_lines_to_stop(ChannelRecord* in, ChannelRecord* out,
                                                          const QuickDecoration& decoration) {
  // The records' fields and the decoration in locals while the lines go:
  // the bytes stored could otherwise be any of them.
  const QuickDecoration d = decoration;
  const uint8_t* buffer = in->buffer;
  const uint32_t search_end = quick_search_end(in);
  uint32_t room = room_for_lines(out);
  QuickLine line;
  if (!next_quick_line(buffer, in->position, search_end, room, d, &line)) return 0;
  // The first line may begin the block's echo; the others follow it.
  uint8_t* copy = out->buffer + out->count;
  store_quick_line(copy, line, d);
  written.channel = out;
  written.copy = copy;
  extend_block_echo(copy + line.total);
  const uint8_t* last_start = line.start;
  uint32_t last_length = line.length;
  uint8_t* last_copy = copy;
  uint32_t position = line.next;
  room -= line.total;
  copy += line.total;
  uint32_t lines = 1;
  while (next_quick_line(buffer, position, search_end, room, d, &line)) {
    store_quick_line(copy, line, d);
    last_start = line.start;
    last_length = line.length;
    last_copy = copy;
    position = line.next;
    room -= line.total;
    copy += line.total;
    ++lines;
  }
  in->line_number += lines;
  in->byte_ready = false;
  in->position = position;
  given_line(in, ByteString{last_start, uint16_t(last_length)});
  out->count = uint32_t(copy - out->buffer);
  written.body = last_start;
  written.copy = last_copy;
  written.line_end = copy - 2;
  block_echo.end = copy;
  return lines;
}
}  // namespace

// Apart from the flow, whose many values would crowd its loop out of the
// registers: one call a block, and on a host one more at each piece's end
// that the lines reach.
[[gnu::noinline]] uint32_t copy_lines_quick(Channel from, Channel to,
                                            const QuickDecoration& decoration) {
  ChannelRecord *in, *out;
  if (!decoration.echo_from_block || !quick_channels(from, to, decoration, &in, &out)) return 0;
  uint32_t lines = copy_lines_to_stop(in, out, decoration);
  while (lines_reached_stop(in) && move_stop_on(in))
    lines += copy_lines_to_stop(in, out, decoration);
  return lines;
}

void close_channel(Channel channel) {
  ChannelRecord* r = find_channel(channel);
  if (r == nullptr) return;
  if (r->device != Device::kNone) return free_channel(r);
  // Should a critical error end the run inside one of the DOS calls below,
  // the ending gives this channel up without another DOS call.
  r->closing = true;
  if (r->mode == ChannelMode::kOutput) {
    bool short_write;
    uint8_t error = write_out(r, &short_write);
    if (error != 0) drop_channel_and_raise(r, error);
    if (!r->character_device) {
      uint32_t position;
      if (dos_files().seek(r->handle, 0, kSeekFromEnd, &position) != DosError::kNone)
        drop_channel_and_raise(r, read_write_error(false));
      DosError committed = dos_files().commit(r->handle);
      if (committed != DosError::kNone) drop_channel_and_raise(r, flush_error(committed, false));
    }
  }
  uint16_t handle = r->handle;
  bool character_device = r->character_device;
  free_channel(r);
  DosError closed = dos_files().close(handle);
  if (closed != DosError::kNone) raise_error(flush_error(closed, character_device));
}

void close_all_channels() {
  while (ChannelRecord* r = any_open_channel()) {
    // A record that the run ended inside the open or the close of is given
    // up: a DOS call for it now could only fail again (the process end
    // closes what is left).
    if (r->closing || !r->has_handle) {
      free_channel(r);
      continue;
    }
    close_channel(r->number);
  }
}

void delete_file(ByteString name) {
  FullName full;
  normalize_name(name, &full);
  FoundFile found;
  if (dos_files().find_first(full.text, 0, &found) != DosError::kNone) raise_error(kFileNotFound);
  do {
    FullName each = full;
    replace_last_component(&each, found.name);
    if (find_open_file(each) != nullptr) raise_error(kFileAlreadyOpen);
    DosError error = dos_files().remove(each.text);
    if (error != DosError::kNone) raise_error(delete_error(error));
  } while (dos_files().find_next(&found) == DosError::kNone);
}

namespace {
// A replacement refused; across file systems the ending can say what to do.
[[noreturn]] void raise_replacement_error(uint8_t number) {
  raise_error(number,
              number == kRenameAcrossDisks ? FailureCause::kOtherFileSystem : FailureCause::kNone);
}
}  // namespace

void rename_file(ByteString old_name, ByteString new_name) {
  FullName from, to;
  normalize_exact_name(old_name, &from);
  normalize_exact_name(new_name, &to);
  DosError error = dos_files().rename(from.text, to.text);
  if (error != DosError::kNone) raise_replacement_error(rename_error(error));
}

void check_replacement(ByteString from, ByteString to) {
  // A one-step replacement checks everything itself, on the bound files.
  if (dos_files().replaces_in_one_step()) return;
  FullName target, scratch;
  find_target(to, &target);
  normalize_exact_name(from, &scratch);
  DosError error = dos_files().check_replace(scratch.text, target.text);
  if (error != DosError::kNone) raise_replacement_error(rename_error(error));
}

void replace_file(ByteString from, ByteString to) {
  if (dos_files().replaces_in_one_step()) {
    DosError error = dos_files().replace_bound();
    if (error != DosError::kNone && sharing_violation(error))
      raise_error(replace_error(error), FailureCause::kTargetInUse);
    if (error != DosError::kNone) raise_replacement_error(replace_error(error));
    scratch_bound = false;
    return;
  }
  FullName target, scratch;
  find_target(to, &target);
  normalize_exact_name(from, &scratch);
  DosError error = dos_files().remove(target.text);
  if (error != DosError::kNone) raise_error(delete_error(error));
  // The target is gone: the scratch file holds the only copy of the text.
  scratch_bound = false;
  rename_file(from, to);
}

void discard_scratch_file() {
  if (!scratch_bound) return;
  scratch_bound = false;
  dos_files().discard_scratch();
}

}  // namespace huecoat
