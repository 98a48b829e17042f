// SPDX-License-Identifier: MIT
#include "platform/win32/win32_names.h"

#include <windows.h>

#include <vector>

#include "platform/command_words.h"
#include "platform/dos_characters.h"
#include "platform/host/dos_names.h"

namespace huecoat {

namespace {

const wchar_t kLongPrefix[] = L"\\\\?\\";

bool is_run_time_device(const std::wstring& word) {
  return run_time_device(word.data(), word.size()) != 0;
}

std::string quoted(const std::wstring& name) {
  return "'" + to_utf8(name) + "'";
}

// The path stays empty, so callers may use it only with kFound.
WindowsName refused(NameVerdict verdict, std::string reason) {
  WindowsName name;
  name.verdict = verdict;
  name.reason = std::move(reason);
  return name;
}

// The first character of a component that Windows allows in no name, or 0.
wchar_t forbidden_in(const std::wstring& component) {
  for (wchar_t c : component)
    if (c < 32 || wcschr(L"<>:\"|?*", c) != nullptr) return c;
  return 0;
}

// Takes what forbidden_in returns: a control character is told by its number, and the others are
// ASCII, so narrowing to char loses nothing.
std::string character_name(wchar_t c) {
  if (c < 32) return "control character " + std::to_string(unsigned(c));
  return "'" + std::string(1, char(c)) + "'";
}

// A directory as the reasons name it: the current one by that name.
std::string where(const std::wstring& directory) {
  std::wstring current = current_directory(), plain = without_long_prefix(directory);
  // Trailing separators go so that both sides compare in one spelling; a root such as "C:\" is 3
  // characters long and keeps its own.
  while (current.size() > 3 && (current.back() == L'\\' || current.back() == L'/'))
    current.pop_back();
  while (plain.size() > 3 && (plain.back() == L'\\' || plain.back() == L'/')) plain.pop_back();
  if (lstrcmpiW(current.c_str(), plain.c_str()) == 0) return "the current directory";
  return quoted(plain);
}

// Any failure counts as absent, a denied access too. The attributes mean something only after
// true: on failure all their bits are set.
bool exists(const std::wstring& path, DWORD* attributes) {
  *attributes = GetFileAttributesW(path.c_str());
  return *attributes != INVALID_FILE_ATTRIBUTES;
}

// Where the path's own components begin: after "X:\", "\\server\share\"
// or their \\?\ forms.
size_t root_length(const std::wstring& path) {
  size_t at = 0;
  if (path.compare(0, 4, kLongPrefix) == 0) {
    at = 4;
    if (path.compare(at, 4, L"UNC\\") == 0) {
      at += 4;
      for (int parts = 0; parts < 2 && at < path.size(); ++parts) {
        while (at < path.size() && !is_separator(path[at])) ++at;
        if (at < path.size()) ++at;
      }
      return at;
    }
  } else if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    at = 2;
    for (int parts = 0; parts < 2 && at < path.size(); ++parts) {
      while (at < path.size() && !is_separator(path[at])) ++at;
      if (at < path.size()) ++at;
    }
    return at;
  }
  if (path.size() >= at + 2 && path[at + 1] == L':') at += 2;
  if (at < path.size() && is_separator(path[at])) ++at;
  return at;
}

// A name longer than DOS's, which Windows does not cut: what DOS would
// have taken for it in `directory` (ending with its separator), if that is
// there; "" otherwise. Windows's own short names (dir /x) are Windows's.
std::string dos_would_take_here(const std::wstring& directory, const std::wstring& typed) {
  std::string form, as_typed = to_utf8(typed);
  if (is_dos_spelling(as_typed, &form)) return "";
  std::string dos = dos_typed_component(as_typed);
  // The bytes are widened one by one below, which is right only for ASCII.
  for (char ch : dos)
    if (uint8_t(ch) >= 0x80) return "";
  WIN32_FIND_DATAW found;
  // A search, not an attribute query, because the answer needs the name as the disk spells it.
  HANDLE search =
      FindFirstFileW((directory + std::wstring(dos.begin(), dos.end())).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return "";
  FindClose(search);
  return dos_would_take(to_utf8(found.cFileName));
}

}  // namespace

std::wstring full_path_of(const std::wstring& word) {
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    DWORD n = GetFullPathNameW(word.c_str(), DWORD(buffer.size()), buffer.data(), nullptr);
    if (n == 0) return L"";
    // On success n leaves out the terminating 0, so it is below the buffer's size; otherwise it is
    // the size needed. The loop asks again because the current directory may change between two
    // calls.
    if (n < buffer.size()) return std::wstring(buffer.data(), n);
    buffer.resize(n + 1);
  }
}

std::string to_utf8(const std::wstring& text) {
  // WideCharToMultiByte treats a length of 0 as an error. With explicit lengths no terminating 0
  // is counted or written.
  if (text.empty()) return std::string();
  int n =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n > 0 ? n : 0), '\0');
  if (n > 0)
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), &out[0], n, nullptr, nullptr);
  return out;
}

bool is_windows_device_name(const std::string& component) {
  if (is_reserved_device_name(component)) return true;
  // Only the part before the first dot counts, so "conin$.txt" is still the device.
  std::string base = dos_upper(component.substr(0, component.find('.')));
  if (!base.empty() && base.back() == ':') base.pop_back();
  base = without_trailing_blanks(base);
  return base == "CONIN$" || base == "CONOUT$" || base == "CONERR$";
}

std::wstring current_directory() {
  std::vector<wchar_t> here(MAX_PATH);
  for (int attempt = 0; attempt < 2; ++attempt) {
    DWORD n = GetCurrentDirectoryW(DWORD(here.size()), here.data());
    if (n == 0) return std::wstring();
    if (n < here.size()) return std::wstring(here.data(), n);
    here.resize(n);  // n counts the terminating 0 when too small
  }
  return std::wstring();
}

std::wstring directory_of(const std::wstring& path) {
  size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return path;
  // A separator that belongs to the root is kept: "C:\a" gives "C:\", as "C:" alone would mean
  // that drive's current directory. "C:\a\b" gives "C:\a".
  if (slash + 1 <= root_length(path)) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

std::wstring without_long_prefix(const std::wstring& path) {
  // Tested before the shorter prefix, which it also begins with: "\\?\UNC\s\t" must become
  // "\\s\t", not "UNC\s\t".
  if (path.compare(0, 8, L"\\\\?\\UNC\\") == 0) return L"\\\\" + path.substr(8);
  if (path.compare(0, 4, kLongPrefix) == 0) return path.substr(4);
  return path;
}

std::wstring long_form(const std::wstring& path) {
  if (path.compare(0, 4, kLongPrefix) == 0) return path;
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]))
    return L"\\\\?\\UNC\\" + path.substr(2);
  return kLongPrefix + path;
}

WindowsName resolve_windows_word(const std::wstring& word) {
  WindowsName name;
  // The default verdict, kAsTyped, leaves the word to the run.
  if (word.empty() || is_run_time_device(word)) return name;
  if (word.size() >= 2 && word[1] == L':' && iswalpha(word[0])) {
    wchar_t root[4] = {word[0], L':', L'\\', 0};
    if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) return name;  // the run says what it is
  }
  bool already_long = word.compare(0, 4, kLongPrefix) == 0;
  // The components as typed, each by Windows's rules for a name.
  std::vector<std::wstring> components;
  std::wstring c;
  for (size_t i = root_length(word); i <= word.size(); ++i) {
    if (i < word.size() && !is_separator(word[i])) {
      c += word[i];
      continue;
    }
    if (!c.empty()) components.push_back(c);
    c.clear();
  }
  for (size_t i = 0; i < components.size(); ++i) {
    const std::wstring& part = components[i];
    bool last = i + 1 == components.size();
    if (part == L"." || part == L"..") continue;
    // Judged on the typed word, since GetFullPathNameW turns a name like NUL into a device path.
    // It comes before the character check, so "CONIN$:" is refused as a device, not for its colon.
    if (is_windows_device_name(to_utf8(part))) {
      if (last)
        return refused(NameVerdict::kNotFound,
                       quoted(part) +
                           " is a device name, which names a device on Windows and "
                           "DOS, never a file");
      return refused(NameVerdict::kNoPath, quoted(part) + " is a device name, not a directory");
    }
    if (wchar_t bad = forbidden_in(part)) {
      if (last && (bad == L'*' || bad == L'?'))
        return refused(NameVerdict::kBadName,
                       "no file is named " + quoted(part) +
                           ": Windows allows no * or ? in a name, and a wildcard names no one "
                           "file here");
      if (last)
        return refused(NameVerdict::kBadName, quoted(part) + " holds the " + character_name(bad) +
                                                  ", which Windows allows in no file name");
      // A bad name, as DOS calls it, wherever the character stands.
      return refused(NameVerdict::kBadName, "there is no directory " + quoted(part) +
                                                ": Windows allows the " + character_name(bad) +
                                                " in no name");
    }
  }
  std::wstring full = already_long ? word : full_path_of(word);
  if (full.empty()) return refused(NameVerdict::kBadName, "Windows takes it for no path");
  full = long_form(full);
  // Each directory on the way must be there.
  size_t at = root_length(full);
  DWORD attributes;
  // at is where a component starts and next the separator after it. For "\\?\C:\a\b.txt", at = 7
  // and next = 8 probe "\\?\C:\a"; then at = 9 finds no separator and "b.txt" is left as the last
  // name.
  for (size_t next; (next = full.find_first_of(L"\\/", at)) != std::wstring::npos; at = next + 1) {
    std::wstring so_far = full.substr(0, next);
    // Doubled separators, possible in a word typed with \\?\, give an empty component.
    if (next == at) continue;
    if (!exists(so_far, &attributes))
      return refused(NameVerdict::kNoPath,
                     "there is no directory " + quoted(full.substr(at, next - at)) + " in " +
                         quoted(without_long_prefix(directory_of(so_far))) +
                         dos_would_take_here(full.substr(0, at), full.substr(at, next - at)));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
      return refused(NameVerdict::kNoPath,
                     quoted(without_long_prefix(so_far)) + " is not a directory");
  }
  std::wstring last = full.substr(at);
  // An empty last name, from a path that ends in a separator, is not looked up. Attributes are not
  // judged here, so an existing directory counts as found too.
  if (!last.empty() && !exists(full, &attributes))
    return refused(NameVerdict::kNotFound, "there is no file " + quoted(last) + " in " +
                                               where(full.substr(0, at > 0 ? at - 1 : 0)) +
                                               ", in any case" +
                                               dos_would_take_here(full.substr(0, at), last));
  name.verdict = NameVerdict::kFound;
  name.path = full;
  return name;
}

}  // namespace huecoat
