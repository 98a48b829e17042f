// The records of the open channels, kept in fixed storage.
#pragma once
#include <stdint.h>

#include "runtime/byte_scan.h"
#include "runtime/config.h"
#include "runtime/file_names.h"
#include "runtime/text_files.h"

namespace huecoat {

enum class ChannelMode : uint8_t { kInput, kOutput };

struct ChannelRecord {
  Channel number;
  ChannelMode mode;
  Device device;  // a run-time device, or kNone for a DOS handle
  uint16_t handle;
  FullName name;
  bool character_device;
  bool end_seen;
  bool truncate_pending;
  bool closing;       // its close began; the ending does not try it again
  bool has_handle;    // the DOS open succeeded
  uint32_t capacity;  // kBlockSize, or 1 for a character device
  uint32_t count;     // input: bytes held; output: bytes waiting
  uint32_t position;  // input: the next byte
  // Input: where in the block the first 0 or end mark at or after the last
  // search's start lies (`count` when none), so that a line is sought by its
  // CR alone; the bytes from `position` up to it are ready to be read.
  // Always 0 for any other channel.
  uint32_t rare_stop;
  // Output: the block's size when a whole line may be copied into it at
  // once (a disk file's block); 0 for any other channel.
  uint32_t whole_lines;
  // Output: standard output holds bytes of the block.
  bool lent;
  bool lends_echo;  // output: standard output takes lent bytes
  // Input: at_end found the next byte there to be given.
  bool byte_ready;
  // Input: the number of the line last begun, and its bytes as far as
  // known, for the diagnostic of a failure about it.
  uint32_t line_number;
  const uint8_t* line_bytes;
  uint32_t line_length;
#if HUECOAT_HOST
  bool lf_line_ends;  // input: each LF read is taken for a CR (a Unix file)
#endif
  uint8_t buffer[kBlockSize + kBlockSlack];  // see search_block
};

constexpr Channel kMaxChannel = 255;
constexpr unsigned kChannelRecords = 4;

// The record of an open channel, or null.
ChannelRecord* find_channel(Channel channel);
// A new record for a free channel; raises 7 when none is left.
ChannelRecord* new_channel(Channel channel);
void free_channel(ChannelRecord* record);
// The open disk-file channel whose full name is `name`, or null.
ChannelRecord* find_open_file(const FullName& name);
// Every open channel, for the end of the run: null past the last.
ChannelRecord* any_open_channel();

}  // namespace huecoat
