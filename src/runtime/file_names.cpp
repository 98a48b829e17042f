#include "runtime/file_names.h"

#include "platform/command_words.h"
#include "platform/file_services.h"
#include "runtime/run_time_error.h"

namespace huecoat {

namespace {

bool is_rejected(uint8_t c) {
  if (c < 32 || c >= 127) return true;
  for (const char* p = "\"+,:;<=>[]|"; *p != 0; ++p)
    if (c == uint8_t(*p)) return true;
  return false;
}

// Builds a full name character by character, tracking the component that
// is being typed.
class NameBuilder {
 public:
  explicit NameBuilder(FullName* full) : full_(full) {
    full_->length = 0;
    full_->wildcard = false;
  }

  void append(uint8_t c) {
    if (full_->length >= kMaxFullName) raise_error(kBadFileName, FailureCause::kNameTooLong);
    full_->text[full_->length++] = char(c);
  }

  void start_component() {
    component_ = full_->length;
    has_dot_ = false;
  }

  void add_name_character(uint8_t c) {
    if (is_rejected(c)) raise_error(kBadFileName);
    if (is_dot_dot()) raise_error(kBadFileName);
    uint8_t typed = uint8_t(full_->length - component_);
    if (c == '.') {
      bool only_dot = typed == 1 && full_->text[component_] == '.';
      if (has_dot_ && !only_dot) raise_error(kBadFileName);
      has_dot_ = true;
    } else {
      if (c == '*' || c == '?') full_->wildcard = true;
      if (!has_dot_ && typed == 8) {
        append('.');
        has_dot_ = true;
      }
    }
    append(c);
  }

  // At a separator or at the end: "." and ".." components go away, and
  // true says so.
  bool end_component() {
    if (is_dot()) {
      full_->length = component_;
    } else if (is_dot_dot()) {
      // component_ - 1 is the separator before "..": drop back past the
      // component before that one, keeping its separator.
      uint8_t separator = uint8_t(component_ - 1);
      if (separator <= kRoot) raise_error(kBadFileName);
      uint8_t start = separator;
      while (start > kRoot && !is_separator(uint8_t(full_->text[start - 1]))) --start;
      full_->length = start;
    } else {
      return false;
    }
    component_ = full_->length;
    return true;
  }

  bool ends_with_separator() const {
    return full_->length > 0 && is_separator(uint8_t(full_->text[full_->length - 1]));
  }

 private:
  static constexpr uint8_t kRoot = 2;  // the "\" after "D:"

  bool is_dot() const { return full_->length - component_ == 1 && full_->text[component_] == '.'; }
  bool is_dot_dot() const {
    return full_->length - component_ == 2 && full_->text[component_] == '.' &&
           full_->text[component_ + 1] == '.';
  }

  FullName* full_;
  uint8_t component_ = 0;
  bool has_dot_ = false;
};

// A full name as DOS takes it: in every component, the blanks that end the
// base name or the extension, and a dot with no extension after it, add
// nothing ("TEMP. " is TEMP).
uint8_t dos_form(const FullName& full, char* out) {
  uint8_t n = 0;
  uint8_t i = 0;
  while (i < full.length) {
    uint8_t part = n;  // where the base name, then the extension, begins
    bool dotted = false;
    for (; i < full.length && !is_separator(uint8_t(full.text[i])); ++i) {
      if (full.text[i] == '.') {
        while (n > part && out[n - 1] == ' ') --n;
        out[n++] = '.';
        part = n;
        dotted = true;
        continue;
      }
      out[n++] = full.text[i];
    }
    while (n > part && out[n - 1] == ' ') --n;
    if (dotted && n == part) --n;
    if (i < full.length) out[n++] = full.text[i++];
  }
  return n;
}

}  // namespace

Device match_device_name(ByteString name) {
  return Device(run_time_device(name.data, name.length));
}

void normalize_name(ByteString name, FullName* full) {
  NameBuilder builder(full);
  const uint8_t* p = name.data;
  const uint8_t* end = name.data + name.length;

  uint8_t drive;
  if (name.length >= 2 && name.data[1] == ':') {
    drive = dos_capital(name.data[0]);
    p += 2;
  } else {
    drive = uint8_t('A' + dos_files().current_drive());
  }
  builder.append(drive);
  builder.append(':');

  if (p == end || !is_separator(*p)) {
    char directory[kMaxFullName + 1];
    if (drive < 'A' || drive > 'Z') raise_error(kDeviceUnavailable);
    DosError error =
        dos_files().current_directory(uint8_t(drive - 'A' + 1), directory, sizeof directory);
    // A current directory that has been removed is a path that is not there.
    if (error == DosError::kPathNotFound) raise_error(kPathNotFound);
    if (error != DosError::kNone) raise_error(kDeviceUnavailable);
    builder.append('\\');
    for (const char* d = directory; *d != 0; ++d) builder.append(uint8_t(*d));
    if (!builder.ends_with_separator()) builder.append('\\');
  }

  builder.start_component();
  for (; p < end; ++p) {
    uint8_t c = dos_capital(*p);
    if (is_separator(c)) {
      // A "." or ".." that goes away leaves the separator before it.
      if (!builder.end_component()) builder.append(c);
      full->wildcard = false;
      builder.start_component();
    } else {
      builder.add_name_character(c);
    }
  }
  builder.end_component();
  full->text[full->length] = 0;
}

bool same_full_name(const FullName& a, const FullName& b) {
  char da[kMaxFullName + 1], db[kMaxFullName + 1];
  uint8_t la = dos_form(a, da), lb = dos_form(b, db);
  return la == lb && equal_bytes(reinterpret_cast<const uint8_t*>(da),
                                 reinterpret_cast<const uint8_t*>(db), la);
}

}  // namespace huecoat
