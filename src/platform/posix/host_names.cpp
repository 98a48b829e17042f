#include "platform/posix/host_names.h"

#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/command_words.h"
#include "platform/host/dos_names.h"

namespace huecoat {

namespace {

bool equal_ignoring_case(const std::string& a, const std::string& b) {
  return a.size() == b.size() && dos_upper(a) == dos_upper(b);
}

std::string quoted(const std::string& name) {
  return "'" + name + "'";
}

std::string where(const std::string& directory) {
  if (directory.empty()) return "the current directory";
  // The trailing "/" of a path being built is dropped for display, but the root "/" stays as it
  // is.
  if (directory.size() > 1 && directory.back() == '/')
    return quoted(directory.substr(0, directory.size() - 1));
  return quoted(directory);
}

// The entries of `directory` that are `name` but for case, in byte order.
std::vector<std::string> case_variants(const std::string& directory, const std::string& name) {
  std::vector<std::string> found;
  // A directory that cannot be opened gives an empty list, which look_up treats like one without a
  // match.
  DIR* d = opendir(directory.empty() ? "." : directory.c_str());
  if (d == nullptr) return found;
  while (dirent* e = readdir(d))
    if (equal_ignoring_case(e->d_name, name)) found.push_back(e->d_name);
  closedir(d);
  // readdir promises no order, so sorting keeps the list in a refusal the same from run to run.
  std::sort(found.begin(), found.end());
  return found;
}

bool is_run_time_device(const std::string& word) {
  return run_time_device(word.data(), word.size()) != 0;
}

// What DOS and Windows both allow in no name (a drive's colon aside).
constexpr char kNoNameCharacters[] = ":*?\"<>|";

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

HostName refused(NameVerdict verdict, std::string reason) {
  HostName name;
  name.verdict = verdict;
  name.reason = std::move(reason);
  return name;
}

// Looks up one component in `directory` ("" for the current one): the
// entry chosen is put in `entry`; a refusal is returned.
enum class Lookup { kFound, kMissing, kRefused, kAsIs };

// Looks up one component in `directory` ("" for the current one): the
// entry chosen is put in `entry`, and its lstat in `found` when it is spelt
// as the component; a refusal is returned. When the component is missing,
// `cut` is the entry that DOS would have taken for it by cutting it to
// 8.3, if there is one.
Lookup look_up(const std::string& directory, const std::string& component, std::string* entry,
               HostName* refusal, std::string* cut, struct stat* found) {
  struct stat st;
  std::string exact = directory + component;
  if (lstat(exact.c_str(), &st) == 0) {
    *entry = component;
    *found = st;
    return Lookup::kFound;
  }
  if (errno == ENAMETOOLONG) {
    long most = pathconf(directory.empty() ? "." : directory.c_str(), _PC_NAME_MAX);
    if (most > 0 && component.size() > size_t(most)) {
      *refusal = refused(NameVerdict::kBadName,
                         "the name " + quoted(component.substr(0, 40) + "...") + " is " +
                             std::to_string(component.size()) + " bytes long; a name in " +
                             where(directory) + " may have " + std::to_string(most) + " at most");
    } else {
      *refusal = refused(NameVerdict::kBadName, "the path is longer than the " +
                                                    std::to_string(PATH_MAX - 1) +
                                                    " bytes that a path may have on this system");
    }
    return Lookup::kRefused;
  }
  // A directory that cannot be searched, say: the open tells what it is.
  if (errno != ENOENT) return Lookup::kAsIs;
  std::string form;
  bool spelt = is_dos_spelling(component, &form);
  for (const std::string& wanted : {component, spelt ? form : std::string()}) {
    if (wanted.empty()) continue;
    std::vector<std::string> variants = case_variants(directory, wanted);
    if (variants.size() == 1) {
      *entry = variants[0];
      return Lookup::kFound;
    }
    if (variants.size() > 1) {
      std::string list;
      for (size_t i = 0; i < variants.size(); ++i)
        list += (i == 0 ? "" : i + 1 == variants.size() ? " and " : ", ") + quoted(variants[i]);
      *refusal = refused(NameVerdict::kBadName,
                         quoted(component) + " could be any of " + list + " in " +
                             where(directory) + ", which differ only in case; name one exactly");
      return Lookup::kRefused;
    }
  }
  if (!spelt) {
    std::vector<std::string> taken = case_variants(directory, dos_typed_component(component));
    if (taken.size() == 1) *cut = taken[0];
  }
  return Lookup::kMissing;
}

}  // namespace

HostName resolve_file_word(const std::string& word) {
  HostName name;
  if (word.empty() || is_run_time_device(word)) return name;
  std::string rest = word;
  std::string directory;  // the path so far, ending with "/" unless empty
  struct stat st;
  if (word.size() >= 2 && word[1] == ':' && is_letter(word[0]) &&
      lstat(word.substr(0, word.find('/')).c_str(), &st) != 0) {
    // Only C: is here, and its current directory is the working directory;
    // the run says what another drive is.
    if (word[0] != 'c' && word[0] != 'C') return name;
    rest = word.substr(2);
  }
  if (!rest.empty() && rest[0] == '/') directory = "/";
  std::deque<std::string> components;
  for (size_t i = 0; i <= rest.size();) {
    size_t slash = rest.find('/', i);
    if (slash == std::string::npos) slash = rest.size();
    components.push_back(rest.substr(i, slash - i));
    i = slash + 1;
  }
  // A word that ends with "/" names a directory: its last component is empty.
  bool directory_named = components.size() > 1 && components.back().empty();
  if (directory_named) components.pop_back();
  std::string last = components.back();
  size_t cut = last.find_last_of('\\');
  if (is_reserved_device_name(cut == std::string::npos ? last : last.substr(cut + 1)))
    return refused(NameVerdict::kNotFound,
                   quoted(last.substr(cut == std::string::npos ? 0 : cut + 1)) +
                       " is a DOS device name, which names a device on DOS and Windows, "
                       "never a file");
  if (directory.empty() && !rest.empty() && rest[0] != '\\') {
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) != nullptr)
      name.here = here;
    else if (errno == ENOENT)
      return refused(NameVerdict::kNoPath, "the current directory has been removed");
  }
  bool first = true;
  while (!components.empty()) {
    std::string c = components.front();
    components.pop_front();
    bool is_last = components.empty();
    if (c.empty() || c == "." || c == "..") {
      if (!c.empty()) directory += c + "/";
      first = false;
      continue;
    }
    std::string entry, dos_entry;
    HostName refusal;
    struct stat exact {};
    Lookup found = look_up(directory, c, &entry, &refusal, &dos_entry, &exact);
    if (found == Lookup::kRefused) return refusal;
    if (found == Lookup::kMissing && c.find('\\') != std::string::npos) {
      // No entry is spelt with the "\": it separates, as on DOS.
      std::deque<std::string> parts;
      for (size_t i = 0; i <= c.size();) {
        size_t b = c.find('\\', i);
        if (b == std::string::npos) b = c.size();
        if (b > i || (i == 0 && first && directory.empty())) parts.push_back(c.substr(i, b - i));
        i = b + 1;
      }
      // "NOSUCH\": the word names a directory, as with a "/" at its end.
      if (components.empty() && c.back() == '\\') directory_named = true;
      if (!parts.empty() && parts.front().empty()) {
        directory = "/";  // "\ETC\MOTD": from the root
        parts.pop_front();
      }
      components.insert(components.begin(), parts.begin(), parts.end());
      first = false;
      continue;
    }
    first = false;
    if (found == Lookup::kMissing) {
      if (is_last && !directory_named && c.find_first_of("*?") != std::string::npos)
        return refused(NameVerdict::kBadName,
                       "no file matches " + quoted(c) + " in " + where(directory) +
                           " (its * and ? are no wildcards here: the shell expands them)");
      // A name that is no file here and holds what no DOS or Windows name
      // may hold is the bad name DOS would call it, wherever it stands.
      size_t bad = rest.find_first_of(kNoNameCharacters);
      if (bad != std::string::npos)
        return refused(NameVerdict::kBadName, "there is no such file, and the name holds the '" +
                                                  std::string(1, rest[bad]) +
                                                  "', which DOS and Windows allow in no name");
      std::string taken = dos_entry.empty() ? "" : dos_would_take(dos_entry);
      if (!is_last || directory_named)
        return refused(NameVerdict::kNoPath,
                       "there is no directory " + quoted(c) + " in " + where(directory) + taken);
      return refused(NameVerdict::kNotFound, "there is no file " + quoted(c) + " in " +
                                                 where(directory) + ", in any case" + taken);
    }
    if (found == Lookup::kAsIs) entry = c;
    directory += entry;
    // Spelt so, the lookup has the entry's lstat (a mode is never 0).
    name.entry_known = is_last && found == Lookup::kFound && !directory_named && exact.st_mode != 0;
    if (name.entry_known) name.entry = exact;
    if (!is_last) {
      if (found == Lookup::kFound && (stat(directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
        return refused(NameVerdict::kNoPath, quoted(directory) + " is not a directory");
      directory += "/";
    }
  }
  name.verdict = NameVerdict::kFound;
  name.path = directory.empty() ? "." : directory;
  if (directory_named && name.path.back() != '/') name.path += "/";
  return name;
}

}  // namespace huecoat
