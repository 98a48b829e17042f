/*
 * Hands out channel records from a fixed pool, so opening a channel allocates nothing. in_use
 * tells which slots are taken and record_of leads from a channel number to its slot; new_channel
 * and free_channel change the two together, and they must keep agreeing. A freed slot keeps its
 * old contents until new_channel resets it.
 */
#include "runtime/channel_table.h"

#include "runtime/run_time_error.h"

namespace huecoat {

namespace {
ChannelRecord records[kChannelRecords];
bool in_use[kChannelRecords];
// The record of each channel number; null: not open. Every line's read and
// write looks its channel up.
ChannelRecord* record_of[kMaxChannel + 1];
}  // namespace

ChannelRecord* find_channel(Channel channel) {
  return channel <= kMaxChannel ? record_of[channel] : nullptr;
}

ChannelRecord* new_channel(Channel channel) {
  for (unsigned i = 0; i < kChannelRecords; ++i) {
    if (in_use[i]) continue;
    in_use[i] = true;
    ChannelRecord& r = records[i];
    // The index is not checked here: the caller passes a number up to kMaxChannel that is not
    // open.
    record_of[channel] = &r;
    // The mode is left as it was, for the caller to set.
    r.number = channel;
    r.device = Device::kNone;
    r.handle = 0;
    r.name.length = 0;
    r.name.text[0] = 0;
    r.character_device = false;
    r.end_seen = false;
    r.truncate_pending = false;
    r.closing = false;
    r.has_handle = false;
    r.capacity = kBlockSize;
    r.count = 0;
    r.position = 0;
    r.rare_stop = 0;
    r.whole_lines = 0;
    r.lent = false;
    r.lends_echo = false;
    r.byte_ready = false;
    r.line_number = 0;
    r.line_bytes = nullptr;
    r.line_length = 0;
#if HUECOAT_HOST
    r.lf_line_ends = false;
#endif
    return &r;
  }
  raise_error(kOutOfMemory);
}

void free_channel(ChannelRecord* record) {
  // The distance from the start of the pool is the slot's index, so the record must be one of the
  // pool's.
  in_use[record - records] = false;
  record_of[record->number] = nullptr;
}

ChannelRecord* find_open_file(const FullName& name) {
  for (unsigned i = 0; i < kChannelRecords; ++i)
    if (in_use[i] && records[i].device == Device::kNone && !records[i].character_device &&
        same_full_name(records[i].name, name))
      return &records[i];
  return nullptr;
}

// Gives the lowest slot in use, so a loop over it advances only as records are freed.
ChannelRecord* any_open_channel() {
  for (unsigned i = 0; i < kChannelRecords; ++i)
    if (in_use[i]) return &records[i];
  return nullptr;
}

}  // namespace huecoat
