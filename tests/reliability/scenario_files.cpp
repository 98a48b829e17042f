/*
 * Runs batches of child processes in throwaway directories and looks at what they leave there.
 * run_children keeps a small pool going: it lays out a directory, forks, polls until a child ends
 * or reaches its deadline, hands the end to the caller and only then deletes the files. Scratch
 * files are told by their name prefix alone, and lacks_room compares a need with the free space
 * before anything is written.
 */
#include "reliability/scenario_files.h"

#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

namespace huecoat::reliability {

bool is_scratch_entry(const std::string& name) {
  return name.rfind(".huecoat-", 0) == 0;
}

std::string scratch_in(const std::string& dir) {
  for (const std::string& e : entries_of(dir))
    if (is_scratch_entry(e)) return dir + "/" + e;
  return dir + "/.huecoat-none";
}

bool scratch_left(const std::string& dir) {
  for (const std::string& e : entries_of(dir))
    if (is_scratch_entry(e)) return true;
  return false;
}

void lay_out_run(const std::string& dir, const std::string& target) {
  write_file(dir + "/" + kTargetName, target);
  write_file(dir + "/" + kSentinelName, kSentinelBytes);
}

void run_children(
    const std::string& base, size_t count, const std::string& target,
    const std::function<void(size_t run, const std::string& dir)>& child,
    const std::function<void(size_t run, const std::string& dir, const Ended& end)>& finished,
    const std::vector<std::string>& leftovers) {
  // Between 2 and 8 at once: 4 processors give 4, 64 give 8, and a sysconf that fails with -1
  // gives 2.
  const size_t parallel = size_t(std::max(2L, std::min(8L, sysconf(_SC_NPROCESSORS_ONLN))));
  std::map<size_t, std::unique_ptr<WatchedChild>> running;
  size_t next = 0;
  while (next < count || !running.empty()) {
    while (next < count && running.size() < parallel) {
      std::string dir = base + "/" + std::to_string(next);
      mkdir(dir.c_str(), 0755);
      lay_out_run(dir, target);
      pid_t pid = fork();
      // If child returned, the forked copy would go on through this loop and start runs of its
      // own.
      if (pid == 0) child(next, dir);
      running[next] = std::make_unique<WatchedChild>(pid, "the run in " + dir);
      ++next;
    }
    // Until one ends or the first limit comes.
    std::vector<pollfd> fds;
    auto first = std::chrono::steady_clock::time_point::max();
    for (const auto& r : running) {
      fds.push_back({r.second->descriptor(), POLLIN, 0});
      first = std::min(first, r.second->deadline());
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        first - std::chrono::steady_clock::now());
    // A deadline already past gives a timeout of 0, since a negative one would make poll wait
    // without end. After a failed poll the list and the time left are worked out afresh.
    if (poll(fds.data(), fds.size(), int(std::max<long long>(left.count(), 0))) < 0) continue;
    size_t i = 0;
    auto now = std::chrono::steady_clock::now();
    // fds was filled in the map's order, and i advances even when an entry is erased, so fds[i]
    // stays matched to this child.
    for (auto it = running.begin(); it != running.end(); ++i) {
      if (fds[i].revents == 0 && it->second->deadline() > now) {
        ++it;
        continue;
      }
      std::string dir = base + "/" + std::to_string(it->first);
      // finished must read the files now, as they are deleted next. Leftovers lie beside the
      // directory (base/3.out for run 3), where remove_all does not reach.
      finished(it->first, dir, it->second->reap());
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
      for (const std::string& suffix : leftovers) unlink((dir + suffix).c_str());
      it = running.erase(it);
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(base, ignored);
}

std::string lacks_room(const std::string& dir, unsigned long long bytes,
                       unsigned long long entries) {
  struct statvfs fs {};
  if (statvfs(dir.c_str(), &fs) != 0) return "no file system information for " + dir;
  unsigned long long free_bytes = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
  if (free_bytes < bytes)
    return std::to_string(bytes >> 20) + " MiB needed, " + std::to_string(free_bytes >> 20) +
           " MiB free under " + dir;
  // A file system without a count of its own (0) makes entries as it goes.
  if (fs.f_files != 0 && fs.f_favail < entries)
    return std::to_string(entries) + " entries needed, " + std::to_string(fs.f_favail) +
           " free under " + dir;
  return "";
}

}  // namespace huecoat::reliability
