// DOS's rules for names, which a host applies to its own entries: 8.3
// components, patterns with * and ?, the reserved device names, letters
// without case.
#pragma once
#include <string>

namespace huecoat {

// Letters a to z in capitals, or A to Z in small letters; other bytes stay.
std::string dos_upper(std::string s);
std::string dos_lower(std::string s);
std::string without_trailing_blanks(std::string s);

// The DOS form of a component: trailing blanks dropped, base name and
// extension cut to 8 and 3 characters.
std::string dos_component(const std::string& component);
// The same for a component as typed, before DOS made it a name: without a
// dot, its ninth character begins the extension (LONGFILENAME is
// LONGFILE.NAM).
std::string dos_typed_component(const std::string& component);
// Whether a component is itself spelt as DOS names a file: at most eight
// characters, and at most three after one dot, once the trailing blanks
// and a final dot that DOS drops are left off; `form` is then what is
// left. A longer name is no DOS spelling: a host never cuts it down to
// reach another file.
bool is_dos_spelling(const std::string& component, std::string* form);
// What a refusal of a missing name adds when DOS, which cuts every name to
// 8.3, would have taken it for `entry`, which is there.
std::string dos_would_take(const std::string& entry);

// Whether a host entry name is one that a DOS pattern (with * and ?) matches.
bool dos_pattern_matches(const std::string& pattern, const std::string& entry);

// The device names of DOS and Windows (CON, NUL, AUX, PRN, COM1 to COM9,
// LPT1 to LPT9), with any extension and with or without a colon: there a
// name of a device, never of a file.
bool is_reserved_device_name(const std::string& component);

}  // namespace huecoat
