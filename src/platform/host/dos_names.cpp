/*
 * Reshapes and compares single path components as plain text, without touching any file. Trailing
 * blanks come off first and the first dot then splits base from extension, so the limits of 8 and
 * 3 are counted on the stripped name. dos_pattern_matches cuts only the pattern and compares the
 * entry at its full length, so a long entry is not reached by a shortened spelling.
 */
#include "platform/host/dos_names.h"

#include <algorithm>

#include "platform/dos_characters.h"

namespace huecoat {

namespace {

// One 8.3 half against its pattern half, "*" standing for the rest.
bool half_matches(const std::string& pattern, const std::string& part, size_t width) {
  // A half that is too long fails even against "*", which keeps long host names out of wildcard
  // matches.
  if (part.size() > width) return false;
  for (size_t i = 0; i < width; ++i) {
    // Both halves count as padded with blanks to `width`: "A?" matches "A", while "AB" fails on
    // "ABC" at the third place.
    char p = i < pattern.size() ? pattern[i] : ' ';
    if (p == '*') return true;
    char c = i < part.size() ? part[i] : ' ';
    if (p != '?' && p != c) return false;
  }
  return true;
}

}  // namespace

std::string dos_upper(std::string s) {
  for (char& c : s) c = char(dos_capital(uint8_t(c)));
  return s;
}

std::string dos_lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c + 0x20);
  return s;
}

std::string without_trailing_blanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string dos_component(const std::string& component) {
  std::string c = without_trailing_blanks(component);
  size_t dot = c.find('.');
  if (dot == std::string::npos) return c.substr(0, 8);
  std::string base = c.substr(0, std::min<size_t>(dot, 8));
  std::string extension = c.substr(dot + 1, 3);
  // "NAME." comes out as "NAME", its dot gone with the empty extension.
  return extension.empty() ? base : base + "." + extension;
}

std::string dos_typed_component(const std::string& component) {
  std::string c = without_trailing_blanks(component);
  if (c.find('.') == std::string::npos && c.size() > 8) c.insert(8, ".");
  return dos_component(c);
}

bool is_dos_spelling(const std::string& component, std::string* form) {
  std::string c = without_trailing_blanks(component);
  if (!c.empty() && c.back() == '.') c.pop_back();
  size_t dot = c.find('.');
  if (c.empty() || (dot != std::string::npos && c.find('.', dot + 1) != std::string::npos))
    return false;
  size_t base = dot == std::string::npos ? c.size() : dot;
  size_t extension = dot == std::string::npos ? 0 : c.size() - dot - 1;
  // An empty base such as ".TXT" is refused too, and `form` is left untouched on every refusal.
  if (base == 0 || base > 8 || extension > 3) return false;
  *form = c;
  return true;
}

std::string dos_would_take(const std::string& entry) {
  return "; DOS would cut the name to 8.3 and take '" + entry +
         "': type that name if you meant that one";
}

bool is_reserved_device_name(const std::string& component) {
  std::string base = dos_upper(component.substr(0, component.find('.')));
  if (!base.empty() && base.back() == ':') base.pop_back();
  // Blanks go after the colon, so "con :" also comes down to CON.
  base = without_trailing_blanks(base);
  static const char* const kNames[] = {"CON", "NUL", "AUX", "PRN"};
  for (const char* n : kNames)
    if (base == n) return true;
  // The length test comes first, so base[3] exists; COM0 and COM10 are ordinary names.
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '1' && base[3] <= '9';
}

bool dos_pattern_matches(const std::string& pattern, const std::string& entry) {
  std::string p = dos_upper(dos_component(pattern));
  std::string e = dos_upper(entry);
  if (p.find_first_of("*?") == std::string::npos) return p == e || dos_upper(pattern) == e;
  // Wildcards pass over entries with two dots or a leading one, "." and ".." among them.
  if (std::count(e.begin(), e.end(), '.') > 1 || e.empty() || e[0] == '.') return false;
  size_t pd = p.find('.'), ed = e.find('.');
  // A pattern without a dot has an empty extension half: "*" matches README but not README.TXT,
  // and "*.*" matches both.
  std::string pb = p.substr(0, pd), pe = pd == std::string::npos ? "" : p.substr(pd + 1);
  std::string eb = e.substr(0, ed), ee = ed == std::string::npos ? "" : e.substr(ed + 1);
  return half_matches(pb, eb, 8) && half_matches(pe, ee, 3);
}

}  // namespace huecoat
