// Whole files and directory listings, for checking what a run left behind.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "support/child_watch.h"
#include "support/files.h"

namespace huecoat::reliability {

using files::entries_of;
using files::read_file;
using files::write_file;
using testing::Ended;
using testing::WatchedChild;

// Whether a directory entry is a run's scratch file, and the path of the
// one in `dir` (a path that does not exist when there is none).
bool is_scratch_entry(const std::string& name);
std::string scratch_in(const std::string& dir);
bool scratch_left(const std::string& dir);

// Every run's directory holds the target and a file that must not change.
constexpr char kTargetName[] = "news.txt";
constexpr char kSentinelName[] = "keep.dat";
constexpr char kSentinelBytes[] = "not to be touched\r\n";
void lay_out_run(const std::string& dir, const std::string& target);

// Why the file system of `dir` has no room for `bytes` more and `entries`
// more files (a test that needs them skips with this), or "" when it has.
std::string lacks_room(const std::string& dir, unsigned long long bytes,
                       unsigned long long entries);

// Runs `count` children, a few at a time, each in a directory of its own
// under `base` laid out with `target`. `child` runs in the child and never
// returns; `finished` sees each one's directory and end as it ends (one
// still going at its limit is ended with its process group).
// Afterwards the directories, the files named by `leftovers` (suffixes of a
// run's directory name) and `base` itself are gone.
void run_children(
    const std::string& base, size_t count, const std::string& target,
    const std::function<void(size_t run, const std::string& dir)>& child,
    const std::function<void(size_t run, const std::string& dir, const Ended& end)>& finished,
    const std::vector<std::string>& leftovers);

}  // namespace huecoat::reliability
