// SPDX-License-Identifier: MIT
// Why the system refused the run a file, told after the run from what the
// files are now: the run's own error (Path/File access error, say) is
// DOS's, and says nothing of rights, file kinds or file systems.
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/posix_files.h"
#include "platform/run_time_errors.h"

namespace huecoat {

namespace {

std::string quoted(const std::string& name) {
  return "'" + name + "'";
}

// What a file that is no regular file is, as a sysop names it.
const char* kind_of(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "no regular file";
}

// Why `path` (the file the run reads or replaces, `what` in the words) was
// refused: its kind, its rights, or, for a file to be replaced
// (`replaced`), its directory's; "" when none of them.
std::string access_refusal(const std::string& path, const std::string& directory, const char* what,
                           bool replaced = true) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return "";
  if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
    return quoted(path) + " is " + kind_of(st) + ": only a regular file is coloured";
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
    return quoted(path) + " leads to " + kind_of(st) + ": only a regular file is coloured";
  if (!replaced) return "";
  if (is_read_only(st))
    return std::string(what) + " is read-only (its owner may not write it); chmod u+w " +
           quoted(path) + " makes it writable";
  struct stat dir;
  const std::string& d = directory.empty() ? std::string(".") : directory;
  std::string where = directory.empty() ? "the current directory" : quoted(directory);
  if (stat(d.c_str(), &dir) != 0) return "";
  uid_t me = geteuid();
  if ((dir.st_mode & S_ISVTX) != 0 && me != 0 && st.st_uid != me && dir.st_uid != me)
    return where + " is sticky (mode +t) and " + what +
           " is another user's: only its owner may replace it there";
  if (access(d.c_str(), W_OK | X_OK) != 0 && errno == EACCES)
    return "this user may not write in " + where + ", where " + what +
           " is replaced by the coloured text";
  return "";
}

}  // namespace

bool PosixFiles::explain_refusal(uint8_t error, std::string* why) const {
  bool output = !output_.empty() && output_ != "-";
  if (error == kRenameAcrossDisks && output) {
    *why =
        "the output file is mounted from another file system than its directory, where its "
        "scratch file lies, so it cannot be replaced";
    return true;
  }
  if (error != kPathFileAccessError) return false;
  std::string path = target_path_.empty() ? name_.path : target_path_;
  if (output) {
    size_t cut = output_.find_last_of('/');
    std::string directory = cut == std::string::npos ? "" : cut == 0 ? "/" : output_.substr(0, cut);
    *why = access_refusal(output_, directory, "the output file");
    if (!why->empty()) return true;
    // A new output is made in its directory, beside which its scratch
    // file lies.
    struct stat st;
    std::string d = directory.empty() ? "." : directory;
    if (lstat(output_.c_str(), &st) != 0 && errno == ENOENT &&
        access(d.c_str(), W_OK | X_OK) != 0 && errno == EACCES) {
      *why = "this user may not write in " +
             (directory.empty() ? std::string("the current directory") : quoted(directory)) +
             ", where the output file is made";
      return true;
    }
    // The file itself is only read: neither its rights nor its
    // directory's keep it from being read.
    *why = access_refusal(path, "", "the file", false);
    return false;
  }
  *why = access_refusal(path, target_directory_ == "." ? "" : target_directory_, "the file");
  return false;
}

}  // namespace huecoat
