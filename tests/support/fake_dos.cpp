/*
 * Plays DOS in memory, with files in a map by full name and a display of cells counted from 1.
 * Most file calls go through check, which records them and lets the test's fault hook fail them
 * before the work is done. An open handle stands for a name and a position, and its contents are
 * looked up by that name at each call. Lent standard output is kept as a pointer until send_lent
 * copies it, which has to happen before later output is added. Both binds come before
 * replace_bound, which works on the names they stored.
 */
#include "support/fake_dos.h"

#include <algorithm>
#include <cstring>

#include "support/run_capture.h"

namespace huecoat::testing {

namespace {
// The separator stays on, so "C:\BBS\A.TXT" gives "C:\BBS\", the form in which directories are
// held.
std::string parent_of(const std::string& name) {
  size_t cut = name.find_last_of("\\/");
  return cut == std::string::npos ? "" : name.substr(0, cut + 1);
}

bool wildcard_match(const std::string& pattern, const std::string& name) {
  // Enough for tests: "*" matches any run, "?" one character.
  if (pattern.empty()) return name.empty();
  // The star first stands for nothing, then takes one character and tries again: "*.TXT" meets
  // "A.TXT" by taking the "A" and then matching ".TXT" as it stands.
  if (pattern[0] == '*')
    return wildcard_match(pattern.substr(1), name) ||
           (!name.empty() && wildcard_match(pattern, name.substr(1)));
  if (name.empty()) return false;
  return (pattern[0] == '?' || pattern[0] == name[0]) &&
         wildcard_match(pattern.substr(1), name.substr(1));
}
}  // namespace

FakeDos::FakeDos() {
  directories.insert("C:\\");
  // The key counts drives from 1, so C is 3 here, while the drive field has 2 for it.
  current_directories[3] = "";
  // The grid gets its size here only; a test that changes width or height has to assign cells
  // again.
  cells.assign(size_t(height), std::vector<Cell>(size_t(width)));
}

// The closing CR counts in the length that command_tail reports, so "HI" makes three bytes.
void FakeDos::set_tail(const std::string& text) {
  tail.assign(text.begin(), text.end());
  tail.push_back(0x0D);
}

// Names may come padded with blanks; without them "IN.TXT " finds the file "IN.TXT". Case and
// slashes stay as given.
std::string FakeDos::key(const char* name) {
  std::string k = name;
  while (!k.empty() && k.back() == ' ') k.pop_back();
  return k;
}

// Looks at the directory part of a file's name, not at the whole name. Forward slashes are turned
// for this lookup only; the key in files keeps them.
bool FakeDos::directory_exists(const std::string& name) const {
  std::string p = parent_of(name);
  std::string normal = p;
  std::replace(normal.begin(), normal.end(), '/', '\\');
  return directories.count(normal) != 0;
}

DosError FakeDos::check(FileCall call, uint16_t handle) {
  // Recorded before the hook is asked, so a call that the hook fails shows in the record too.
  calls.push_back(call);
  if (!fault) return DosError::kNone;
  DosError e = fault(call, handle);
  // The first injected error stays until the test clears it. Errors that the methods find by
  // themselves do not come here.
  if (e != DosError::kNone && extended == 0) extended = uint16_t(e);
  return e;
}

const uint8_t* FakeDos::command_tail(size_t* length) {
  *length = tail.size();
  return tail.data();
}

bool FakeDos::environment(size_t index, const uint8_t** text, size_t* length) {
  if (index >= environment_strings.size()) return false;
  *text = reinterpret_cast<const uint8_t*>(environment_strings[index].data());
  *length = environment_strings[index].size();
  return true;
}

void FakeDos::end_process(uint8_t code, const RunOutcome& ending) {
  // The caller's buffer has to be read now, because leave_run does not come back.
  send_lent();
  exit_code = code;
  outcome = ending;
  outcome_message.assign(reinterpret_cast<const char*>(ending.message), ending.message_length);
  leave_run();
}

void FakeDos::end_process_dos1() {
  // One more than a byte can hold, so no code given to end_process can be mistaken for this
  // ending.
  exit_code = 256;
  leave_run();
}

// The segment is fixed and the offset is the low 16 bits of a host address, so a test can expect
// the first but only the form of the second.
void FakeDos::code_address(const void* code, uint16_t* segment, uint16_t* offset) {
  *segment = 0x1234;
  *offset = uint16_t(reinterpret_cast<uintptr_t>(code));
}

DosError FakeDos::current_directory(uint8_t d, char* text, size_t capacity) {
  if (DosError e = check(FileCall::kCurrentDirectory); e != DosError::kNone) return e;
  auto it = current_directories.find(d);
  if (it == current_directories.end()) return DosError::kInvalidDrive;
  std::snprintf(text, capacity, "%s", it->second.c_str());
  return DosError::kNone;
}

DosError FakeDos::open(const char* name, uint8_t access, uint16_t* handle) {
  if (DosError e = check(FileCall::kOpen); e != DosError::kNone) return e;
  std::string k = key(name);
  // Tested before the file itself, so that a missing directory and a missing file give different
  // errors.
  if (!directory_exists(k)) return DosError::kPathNotFound;
  auto it = files.find(k);
  if (it == files.end()) return DosError::kFileNotFound;
  // The low two bits of the access are 0 for reading only; other values ask to write, which a
  // read-only file refuses.
  if ((access & 3) != 0 && (it->second.attribute & kAttrReadOnly)) return DosError::kAccessDenied;
  *handle = next_handle_++;
  open_[*handle] = OpenFile{k, 0, (access & 3) != 0};
  return DosError::kNone;
}

DosError FakeDos::create(const char* name, uint8_t attribute, uint16_t* handle) {
  if (DosError e = check(FileCall::kCreate); e != DosError::kNone) return e;
  std::string k = key(name);
  if (!directory_exists(k)) return DosError::kPathNotFound;
  auto it = files.find(k);
  if (it != files.end() && (it->second.attribute & kAttrReadOnly)) return DosError::kAccessDenied;
  // An existing file loses its contents, also for handles already open on it, as they find it by
  // name.
  files[k] = FakeFile{{}, attribute, false};
  *handle = next_handle_++;
  open_[*handle] = OpenFile{k, 0, true};
  return DosError::kNone;
}

DosError FakeDos::create_new(const char* name, uint8_t attribute, uint16_t* handle) {
  // An existing file is refused without asking the fault hook. Otherwise the record gets
  // kCreateNew and then kCreate, and the hook sees only kCreate.
  if (files.count(key(name)) != 0) {
    calls.push_back(FileCall::kCreateNew);
    return DosError::kFileExists;
  }
  calls.push_back(FileCall::kCreateNew);
  return create(name, attribute, handle);
}

DosError FakeDos::close(uint16_t handle) {
  if (DosError e = check(FileCall::kClose, handle); e != DosError::kNone) {
    // The handle is gone even when the close is made to fail, so a second close finds it invalid.
    open_.erase(handle);
    return e;
  }
  return open_.erase(handle) != 0 ? DosError::kNone : DosError::kInvalidHandle;
}

DosError FakeDos::read(uint16_t handle, void* buffer, size_t count, size_t* done) {
  if (DosError e = check(FileCall::kRead, handle); e != DosError::kNone) return e;
  auto it = open_.find(handle);
  if (it == open_.end()) return DosError::kInvalidHandle;
  FakeFile& f = files[it->second.name];
  // The inner minimum keeps the unsigned subtraction from wrapping when a seek went past the end.
  // With 10 bytes, position 8 and count 5 give 2, and position 12 gives 0, which is how the end of
  // the file shows.
  size_t n = std::min(count, f.data.size() - std::min(f.data.size(), it->second.position));
  if (n > 0) std::memcpy(buffer, f.data.data() + it->second.position, n);
  it->second.position += n;
  *done = n;
  return DosError::kNone;
}

DosError FakeDos::write(uint16_t handle, const void* buffer, size_t count, size_t* done) {
  if (DosError e = check(FileCall::kWrite, handle); e != DosError::kNone) return e;
  *done = 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
  if (handle == kStandardOutput) {
    // Lent bytes were handed over earlier, so they go out ahead of these.
    send_lent();
    standard_output.append(reinterpret_cast<const char*>(bytes), count);
    *done = count;
    return DosError::kNone;
  }
  auto it = open_.find(handle);
  if (it == open_.end()) return DosError::kInvalidHandle;
  FakeFile& f = files[it->second.name];
  // As in DOS, writing no bytes sets the file's length to the position: at position 4 a file of 10
  // bytes keeps 4.
  if (count == 0) {
    f.data.resize(it->second.position);
    return DosError::kNone;
  }
  // A full disk is a short count, not an error: if disk_space allows 3 of 10 bytes, 3 are stored
  // and done is 3.
  size_t n = disk_space ? std::min(count, disk_space(it->second.name, count)) : count;
  // Only grows the file, so a write in the middle leaves the bytes after it; a gap left by a seek
  // past the end fills with zeros.
  if (f.data.size() < it->second.position + n) f.data.resize(it->second.position + n);
  if (n > 0) std::memcpy(f.data.data() + it->second.position, bytes, n);
  it->second.position += n;
  *done = n;
  return DosError::kNone;
}

DosError FakeDos::seek(uint16_t handle, int32_t offset, uint8_t method, uint32_t* position) {
  if (DosError e = check(FileCall::kSeek, handle); e != DosError::kNone) return e;
  auto it = open_.find(handle);
  if (it == open_.end()) return DosError::kInvalidHandle;
  size_t base = method == 0   ? 0
                : method == 1 ? it->second.position
                              : files[it->second.name].data.size();
  // Added in 64 bits with a sign, so the offset can go backwards: -3 from the end of 10 bytes
  // gives 7.
  it->second.position = size_t(int64_t(base) + offset);
  *position = uint32_t(it->second.position);
  return DosError::kNone;
}

DosError FakeDos::device_info(uint16_t handle, uint16_t* info) {
  // The two standard handles are answered before check, so these queries are neither recorded nor
  // open to a fault.
  if (handle == kStandardOutput) {
    *info = standard_output_info;
    return DosError::kNone;
  }
  if (handle == kStandardInput) {
    *info = standard_input_info;
    return DosError::kNone;
  }
  if (DosError e = check(FileCall::kDeviceInfo, handle); e != DosError::kNone) return e;
  auto it = open_.find(handle);
  if (it == open_.end()) return DosError::kInvalidHandle;
  *info = files[it->second.name].device ? kDeviceIsCharacter : 2;
  return DosError::kNone;
}

DosError FakeDos::set_device_info(uint16_t handle, uint16_t) {
  return check(FileCall::kSetDeviceInfo, handle);
}
DosError FakeDos::commit(uint16_t handle) {
  return check(FileCall::kCommit, handle);
}

DosError FakeDos::find_first(const char* pattern, uint8_t attribute, FoundFile* found) {
  if (DosError e = check(FileCall::kFindFirst); e != DosError::kNone) return e;
  std::string k = key(pattern);
  std::string dir = parent_of(k);
  std::string last = k.substr(dir.size());
  search_.clear();
  next_search_ = 0;
  // The matches are gathered once, in the map's order of names, and a new search drops the one
  // before.
  for (const auto& [name, file] : files) {
    if (parent_of(name) != dir) continue;
    bool hidden = (file.attribute & (kAttrHidden | kAttrSystem)) != 0;
    // A hidden or system file is listed only if it shares a bit with the attribute asked for.
    if (hidden && (file.attribute & attribute) == 0) continue;
    if (wildcard_match(last, name.substr(dir.size()))) search_.push_back(name);
  }
  // The first match comes from find_next, so a search that finds nothing ends with kNoMoreFiles.
  return find_next(found);
}

DosError FakeDos::find_next(FoundFile* found) {
  if (next_search_ >= search_.size()) return DosError::kNoMoreFiles;
  const std::string& name = search_[next_search_++];
  std::string last = name.substr(parent_of(name).size());
  std::snprintf(found->name, sizeof found->name, "%s", last.c_str());
  found->attribute = files[name].attribute;
  return DosError::kNone;
}

DosError FakeDos::remove(const char* name) {
  if (DosError e = check(FileCall::kRemove); e != DosError::kNone) return e;
  auto it = files.find(key(name));
  if (it == files.end()) return DosError::kFileNotFound;
  if (it->second.attribute & kAttrReadOnly) return DosError::kAccessDenied;
  files.erase(it);
  return DosError::kNone;
}

DosError FakeDos::rename(const char* from, const char* to) {
  if (DosError e = check(FileCall::kRename); e != DosError::kNone) return e;
  std::string f = key(from), t = key(to);
  if (f[0] != t[0]) return DosError::kNotSameDevice;
  auto it = files.find(f);
  if (it == files.end()) return DosError::kFileNotFound;
  if (!directory_exists(t)) return DosError::kPathNotFound;
  // A rename does not overwrite; taking the place of an existing file is left to replace_bound.
  if (files.count(t) != 0) return DosError::kAccessDenied;
  FakeFile moved = it->second;
  files.erase(it);
  files[t] = moved;
  return DosError::kNone;
}

bool FakeDos::same_file(uint16_t handle, const char* name) {
  auto it = open_.find(handle);
  return it != open_.end() && it->second.name == key(name);
}

DosError FakeDos::bind_target(uint16_t handle) {
  if (DosError e = check(FileCall::kBind, handle); e != DosError::kNone) return e;
  // The handle must be open, or at() throws. The name is kept, so the binding outlasts the handle.
  bound_target_ = open_.at(handle).name;
  return DosError::kNone;
}

DosError FakeDos::bind_scratch(uint16_t handle, const char* name) {
  if (DosError e = check(FileCall::kBind, handle); e != DosError::kNone) return e;
  bound_scratch_ = key(name);
  return DosError::kNone;
}

DosError FakeDos::check_replace(const char* from, const char* to) {
  if (DosError e = check(FileCall::kCheckReplace); e != DosError::kNone) return e;
  // Compares the drive letters only; whether the files exist is tested in replace_bound.
  if (key(from)[0] != key(to)[0]) return DosError::kNotSameDevice;
  return DosError::kNone;
}

DosError FakeDos::replace_bound() {
  if (DosError e = check(FileCall::kReplace); e != DosError::kNone) return e;
  const std::string& f = bound_scratch_;
  const std::string& t = bound_target_;
  if (f[0] != t[0]) return DosError::kNotSameDevice;
  if (files.count(f) == 0 || files.count(t) == 0) return DosError::kAccessDenied;
  if (files.at(t).attribute & kAttrReadOnly) return DosError::kAccessDenied;
  // The contents move with the scratch file's own attribute, which replaces the target's.
  FakeFile moved = files.at(f);
  files.erase(f);
  files[t] = moved;
  return DosError::kNone;
}

DosError FakeDos::discard_scratch() {
  // Recorded directly, so the fault hook cannot stop the clean-up. After a replacement the scratch
  // name is already gone and the erase does nothing.
  calls.push_back(FileCall::kDiscardScratch);
  files.erase(bound_scratch_);
  bound_scratch_.clear();
  return DosError::kNone;
}

void FakeDos::console_output(const uint8_t* bytes, size_t count) {
  console.append(reinterpret_cast<const char*>(bytes), count);
  if (!console_draws) return;
  for (size_t i = 0; i < count; ++i) {
    uint8_t b = bytes[i];
    if (b == '\r') {
      cursor_column = 1;
    } else if (b == '\n') {
      if (cursor_row < height) ++cursor_row;
    } else {
      // The wrap waits for the next character, so 80 characters followed by CR and LF take one
      // row, not two. On the bottom row nothing scrolls and the text writes over it.
      if (cursor_column > width) {
        cursor_column = 1;
        if (cursor_row < height) ++cursor_row;
      }
      cells[size_t(cursor_row - 1)][size_t(cursor_column - 1)] = Cell{b, 7};
      ++cursor_column;
    }
  }
}

// The room lies at the end of `standard_output`, which nothing changes until
// the next call; it counts as a write to handle 1.
uint8_t* FakeDos::standard_output_room(size_t count) {
  if (!lends_standard_output || check(FileCall::kWrite, kStandardOutput) != DosError::kNone)
    return nullptr;
  // Sent before the string grows, or the room would lie ahead of bytes lent earlier.
  send_lent();
  size_t at = standard_output.size();
  standard_output.resize(at + count);
  return reinterpret_cast<uint8_t*>(&standard_output[at]);
}

bool FakeDos::standard_output_lend(const uint8_t* bytes, size_t count) {
  // A lend of no bytes only asks whether lending is on and leaves no record.
  if (count == 0) return lends_standard_output;
  if (!lends_standard_output || check(FileCall::kWrite, kStandardOutput) != DosError::kNone)
    return false;
  // A piece that starts where the held bytes end just lengthens them; one from elsewhere sends
  // them out first, as only one run is held.
  if (lent_ != nullptr && lent_ + lent_count_ != bytes) send_lent();
  if (lent_ == nullptr) lent_ = bytes;
  lent_count_ += count;
  return true;
}

void FakeDos::send_lent() {
  // A lent 0xFF goes out as a blank, a change that plain writes do not make.
  for (size_t i = 0; i < lent_count_; ++i)
    standard_output.push_back(lent_[i] == 0xFF ? ' ' : char(lent_[i]));
  lent_ = nullptr;
  lent_count_ = 0;
}

uint8_t FakeDos::read_key() {
  ++keys_read;
  calls.push_back(ConsoleCall::kReadKey);
  // A run that wants more keys than the test supplied gets an "x" instead of waiting.
  if (keys.empty()) return 'x';
  uint8_t k = keys.front();
  keys.erase(keys.begin());
  return k;
}

DisplayInfo FakeDos::display_info() {
  return DisplayInfo{display_present,     uint8_t(width),         uint8_t(height), 0,
                     uint8_t(cursor_row), uint8_t(cursor_column), cursor_shape};
}

void FakeDos::set_cursor(uint8_t row, uint8_t column) {
  calls.push_back(DisplayCall::kSetCursor);
  cursor_row = row;
  cursor_column = column;
}

void FakeDos::set_cursor_shape(uint16_t shape) {
  calls.push_back(DisplayCall::kSetCursorShape);
  cursor_shape = shape;
}

void FakeDos::scroll_up(uint8_t top, uint8_t bottom, uint8_t lines, uint8_t attribute) {
  calls.push_back(DisplayCall::kScrollUp);
  // Going downwards, each row is read before it is overwritten. For rows 1 to 5 and 2 lines, row 1
  // takes row 3, row 3 takes row 5, and rows 4 and 5 turn blank; 0 lines blank them all.
  for (int r = top; r <= bottom; ++r) {
    int from = r + lines;
    for (int c = 1; c <= width; ++c)
      cells[size_t(r - 1)][size_t(c - 1)] = (lines == 0 || from > bottom)
                                                ? Cell{' ', attribute}
                                                : cells[size_t(from - 1)][size_t(c - 1)];
  }
}

void FakeDos::write_cells(uint8_t row, uint8_t column, const uint8_t* chars, size_t count,
                          uint8_t attribute) {
  calls.push_back(DisplayCall::kWriteCells);
  // Text past the right edge is dropped, not wrapped, and the cursor stays where it was.
  for (size_t i = 0; i < count; ++i)
    if (column + i <= size_t(width))
      cells[size_t(row - 1)][column - 1 + i] = Cell{chars[i], attribute};
}

void FakeDos::write_repeated(uint8_t row, uint8_t column, uint8_t ch, size_t count,
                             uint8_t attribute) {
  calls.push_back(DisplayCall::kWriteRepeated);
  for (size_t i = 0; i < count && column + i <= size_t(width); ++i)
    cells[size_t(row - 1)][column - 1 + i] = Cell{ch, attribute};
}

// Trailing blanks go, so a test can compare a row, counted from 1, with its bare text.
std::string FakeDos::row_text(int row) const {
  std::string s;
  for (const Cell& c : cells[size_t(row - 1)]) s += char(c.ch);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace huecoat::testing
