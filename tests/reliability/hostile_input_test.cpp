// Hostile and odd input: entries named temp of every kind, one that
// appears while the run looks, permissions, lines and tails at and past
// the limits, every byte value, and text that must never reach a shell or
// a format string.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "e2e/program.h"
#include "reliability/kernel_run.h"
#include "reliability/scenario_files.h"
#include "reliability/seam_run.h"
#include "support/expected_output.h"

namespace huecoat::reliability {
namespace {

using e2e::exists;
using e2e::read_file;
using e2e::run;
using e2e::temp_directory;
using e2e::write_file;

using expected::report;

// The tail comes in capitals, the attribute text with it.
std::string deco(std::string attribute, const std::string& line) {
  for (char& c : attribute)
    if (c >= 'a' && c <= 'z') c = char(c - 0x20);
  return expected::decorated(attribute, line);
}

// The scratch file has a name of its own, made exclusively: an entry
// named temp of any kind, in the current directory and beside the target,
// is neither an obstacle nor ever followed, opened or changed.
TEST(HostileTemp, NothingNamedTempIsFollowedOrTruncated) {
  const char* const kinds[] = {
      "directory",
      "fifo",
      "socket",
      "hard link to a file elsewhere",
      "symlink to a directory",
      "symlink to a device",
      "file TEMP in capitals",
      "read-only file",
      "hard link to the target",
      "symlink to the target",
  };
  for (const char* kind : kinds) {
    std::string d = temp_directory(), elsewhere = temp_directory();
    std::string what = kind;
    write_file(d + "/news.txt", "keep\r\n");
    write_file(elsewhere + "/precious", "precious\r\n");
    std::string temp = d + "/temp";
    if (what == "directory") {
      mkdir(temp.c_str(), 0755);
    } else if (what == "fifo") {
      mkfifo(temp.c_str(), 0644);
    } else if (what == "socket") {
      int s = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      snprintf(a.sun_path, sizeof a.sun_path, "%s", temp.c_str());
      ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << temp;
      close(s);
    } else if (what == "hard link to a file elsewhere") {
      ASSERT_EQ(link((elsewhere + "/precious").c_str(), temp.c_str()), 0);
    } else if (what == "symlink to a directory") {
      ASSERT_EQ(symlink(elsewhere.c_str(), temp.c_str()), 0);
    } else if (what == "symlink to a device") {
      ASSERT_EQ(symlink("/dev/zero", temp.c_str()), 0);
    } else if (what == "file TEMP in capitals") {
      temp = d + "/TEMP";
      write_file(temp, "mine\r\n");
    } else if (what == "read-only file") {
      write_file(temp, "mine\r\n");
      chmod(temp.c_str(), 0444);
    } else if (what == "hard link to the target") {
      ASSERT_EQ(link((d + "/news.txt").c_str(), temp.c_str()), 0);
    } else {
      ASSERT_EQ(symlink("news.txt", temp.c_str()), 0);
    }
    struct stat before, after;
    ASSERT_EQ(lstat(temp.c_str(), &before), 0);
    e2e::Result r = run(d, {"news.txt", "31"});
    EXPECT_EQ(r.status, 0) << what << ": " << r.err;
    EXPECT_EQ(read_file(d + "/news.txt"), deco("31", "keep") + "\r\n") << what;
    EXPECT_EQ(read_file(elsewhere + "/precious"), "precious\r\n") << what;
    ASSERT_EQ(lstat(temp.c_str(), &after), 0) << what;
    EXPECT_EQ(after.st_ino, before.st_ino) << what;
    EXPECT_EQ(after.st_mtime, before.st_mtime) << what;
    if (what == "file TEMP in capitals" || what == "read-only file") {
      EXPECT_EQ(read_file(temp), "mine\r\n");
    }
    // A hard link's other name keeps the old text: the target is a new file.
    if (what == "hard link to the target") {
      EXPECT_EQ(read_file(temp), "keep\r\n");
    }
  }
}

// A link named temp that appears just as the run makes its scratch file
// is passed by like any other entry.
TEST(HostileTemp, LinkThatAppearsBetweenTheCheckAndTheCreate) {
  Scenario s;
  s.name = "race";
  s.lines = {"keep"};
  s.attribute = "31";
  s.decorated_count = 1;
  Plan plan;
  plan.before = [](FileCall call, const char*) {
    if (call == FileCall::kCreateNew && symlink("keep.dat", "temp") != 0) _exit(99);
  };
  Outcome o = run_plan(s, plan);
  EXPECT_TRUE(o.exited);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.target, s.decorated_file());
  EXPECT_EQ(o.sentinel, "not to be touched\r\n");
}

// The real binary, when the scratch file's name is taken at the very
// moment it is given (the link that names the unnamed file answers that it
// exists): another name is taken, and the run goes on.
TEST(HostileTemp, ScratchNameTakenAtTheCreate) {
  if (!strace_works()) GTEST_SKIP() << "strace cannot trace here";
  Files files;
  files.target = "keep\r\n";
  KernelOutcome base = run_traced(files, KernelRun{});
  size_t occurrence = occurrence_of(base.trace, "linkat", "\".huecoat-");
  ASSERT_NE(occurrence, 0u);
  KernelRun taken;
  taken.strace_options = {"-e", "inject=linkat:error=EEXIST:when=" + std::to_string(occurrence)};
  KernelOutcome o = run_traced(files, taken);
  EXPECT_EQ(o.status, 0) << o.out;
  EXPECT_EQ(o.target, decorate_plain("keep\r\n", "31"));
  EXPECT_EQ(o.sentinel, "not to be touched\r\n");
  EXPECT_FALSE(o.temp_exists);
  size_t names = 0;
  for (const Syscall& c : o.trace)
    if (c.name == "linkat" && c.text.find("\".huecoat-") != std::string::npos) ++names;
  EXPECT_EQ(names, 2u);

  // Every name taken: the run gives up, and its line names the directory
  // where the names were tried, the current one by its path.
  taken.strace_options = {"-e",
                          "inject=linkat:error=EEXIST:when=" + std::to_string(occurrence) + "+"};
  o = run_traced(files, taken);
  EXPECT_EQ(o.status, 58) << o.out;
  EXPECT_EQ(o.target, "keep\r\n");
  EXPECT_FALSE(o.temp_exists);
  EXPECT_NE(o.err.find("no name of its own could be had for the scratch file in /"),
            std::string::npos)
      << o.err;
}

// A current directory too long for a DOS name, even too long for the
// host's own paths (4,096 bytes), is a bad name, and the run says why.
TEST(HostileTarget, CurrentDirectoryDeeperThanADosNameOrAPathReachesItsFiles) {
  std::string top = temp_directory();
  for (size_t depth : {1u, 40u}) {
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(top.c_str()) != 0) _exit(120);
      const std::string part(120, 'd');
      for (size_t i = 0; i < depth; ++i)
        if ((mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) || chdir(part.c_str()) != 0)
          _exit(121);
      int fd = open("NEWS.TXT", O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || write(fd, "a\r\n", 3) != 3) _exit(122);
      close(fd);
      int err = open("/tmp", O_TMPFILE | O_RDWR, 0600);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      dup2(err, 2);
      lseek(2, 0, SEEK_SET);
      pid_t run = fork();
      if (run == 0) {
        execl(HUECOAT_BINARY, HUECOAT_BINARY, "NEWS.TXT", "31", static_cast<char*>(nullptr));
        _exit(127);
      }
      int status = 0;
      waitpid(run, &status, 0);
      char text[512] = {};
      ssize_t n = pread(2, text, sizeof text - 1, 0);
      bool quiet = n == 0;
      char coloured[64] = {};
      int done = open("NEWS.TXT", O_RDONLY);
      bool whole = done >= 0 && read(done, coloured, sizeof coloured - 1) > 0 &&
                   strcmp(coloured, "\x1b[1;31ma\x1b[0m\r\n") == 0;
      if (done >= 0) close(done);
      bool nothing_left = !scratch_left(".");
      _exit(WIFEXITED(status) && WEXITSTATUS(status) == 0 && quiet && whole && nothing_left ? 0
                                                                                            : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << depth << " levels";
  }
}

// Targets that are not plain files are refused at once: nothing waits on
// a pipe, reads a device without end, or follows a loop.
TEST(HostileTarget, OnlyPlainFilesAreRewritten) {
  struct Case {
    const char* what;
    int status;
  } cases[] = {
      {"fifo", 75},         {"directory", 75},        {"symlink to a device", 75},
      {"symlink loop", 76}, {"dangling symlink", 53}, {"socket", 75},
  };
  for (const Case& c : cases) {
    std::string d = temp_directory();
    std::string what = c.what, target = d + "/news.txt";
    if (what == "fifo") {
      mkfifo(target.c_str(), 0644);
    } else if (what == "directory") {
      mkdir(target.c_str(), 0755);
    } else if (what == "symlink to a device") {
      ASSERT_EQ(symlink("/dev/zero", target.c_str()), 0);
    } else if (what == "symlink loop") {
      ASSERT_EQ(symlink("news.txt", target.c_str()), 0);
    } else if (what == "socket") {
      int s = socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      ASSERT_LT(target.size(), sizeof a.sun_path);
      memcpy(a.sun_path, target.c_str(), target.size() + 1);
      ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << target;
      close(s);
    } else {
      ASSERT_EQ(symlink("nowhere", target.c_str()), 0);
    }
    e2e::Result r = run(d, {"news.txt", "31"});
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_FALSE(scratch_left(d)) << what;
  }
}

TEST(HostilePermissions, ModeAndOwnerCarryOverWhateverTheUmask) {
  struct Case {
    mode_t mode;
    mode_t umask;
  } cases[] = {{0600, 022}, {0600, 0}, {0640, 077}, {0604, 0}, {0755, 022}, {0664, 002}};
  bool root = geteuid() == 0;
  for (const Case& c : cases) {
    std::string d = temp_directory();
    write_file(d + "/news.txt", "x\r\n");
    chmod((d + "/news.txt").c_str(), c.mode);
    if (root) {
      ASSERT_EQ(chown((d + "/news.txt").c_str(), 1234, 2345), 0);
    }
    mode_t saved = umask(c.umask);
    e2e::Result r = run(d, {"news.txt", "31"});
    umask(saved);
    EXPECT_EQ(r.status, 0);
    struct stat st;
    ASSERT_EQ(stat((d + "/news.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.mode << " umask " << c.umask;
    if (root) {
      EXPECT_EQ(st.st_uid, 1234u);
      EXPECT_EQ(st.st_gid, 2345u);
    }
    EXPECT_EQ(read_file(d + "/news.txt"), deco("31", "x") + "\r\n");
  }
}

TEST(HostileLines, LinesAtAndPastTheStringLimit) {
  // The decorated line must fit a string: prefix (5 + attribute), line, reset (4).
  struct Case {
    size_t length;
    std::string attribute;
    int status;
  } cases[] = {
      {32756, "31", 0}, {32757, "31", 5}, {32757, "1", 0},   {32758, "1", 5},
      {32767, "31", 5}, {32768, "31", 5}, {100000, "31", 5},
  };
  for (const Case& c : cases) {
    std::string d = temp_directory();
    std::string line(c.length, 'L');
    std::string target = "first\r\n" + line + "\r\nlast\r\n";
    write_file(d + "/news.txt", target);
    e2e::Result r = run(d, {"news.txt", c.attribute});
    EXPECT_EQ(r.status, c.status) << c.length;
    if (c.status == 0) {
      EXPECT_EQ(read_file(d + "/news.txt"), deco(c.attribute, "first") + "\r\n" +
                                                deco(c.attribute, line) + "\r\n" +
                                                deco(c.attribute, "last") + "\r\n");
      EXPECT_FALSE(scratch_left(d));
    } else {
      EXPECT_NE(r.out.find(report("Illegal function call")), std::string::npos) << c.length;
      EXPECT_EQ(read_file(d + "/news.txt"), target);
      EXPECT_FALSE(scratch_left(d)) << c.length;
    }
  }
}

TEST(HostileLines, FilesWithoutAnyLineEnd) {
  std::string d = temp_directory();
  std::string one(20000, 'n');
  write_file(d + "/news.txt", one);
  EXPECT_EQ(run(d, {"news.txt", "31"}).status, 0);
  EXPECT_EQ(read_file(d + "/news.txt"), deco("31", one) + "\r\n");

  // Longer than a string, with nothing to end it: stopped, nothing lost.
  std::string huge(40000, 'n');
  write_file(d + "/news.txt", huge);
  e2e::Result r = run(d, {"news.txt", "31"});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(read_file(d + "/news.txt"), huge);
  EXPECT_FALSE(scratch_left(d));
}

TEST(HostileLines, EveryByteValue) {
  // 0 to 255 in order, with byte 26 (the end mark) moved to the end, and
  // more after it: 0 is dropped, 10 is data, 13 ends the first line.
  std::string all;
  for (int b = 0; b < 256; ++b)
    if (b != 26) all += char(b);
  std::string target = all + '\x1a' + "after the end mark\r\n";
  std::string first, second;
  for (int b = 1; b <= 12; ++b) first += char(b);
  for (int b = 14; b < 256; ++b)
    if (b != 26) second += char(b);
  std::string d = temp_directory();
  write_file(d + "/news.txt", target);
  // A NUL makes it no text: refused, left as it was, unless --force.
  e2e::Result refused = run(d, {"news.txt", "31"});
  EXPECT_EQ(refused.status, 75);
  EXPECT_EQ(read_file(d + "/news.txt"), target);
  e2e::Result r = run(d, {"--force", "news.txt", "31"});
  EXPECT_EQ(r.status, 0);
  // The mark and what follows it are kept unchanged after the coloured text.
  EXPECT_EQ(read_file(d + "/news.txt"), deco("31", first) + "\r\n" + deco("31", second) + "\r\n" +
                                            '\x1a' + "after the end mark\r\n");
  // The echo shows byte 255 as a blank: direct console output takes it as
  // a key request.
  std::string shown = second;
  shown.back() = ' ';
  EXPECT_NE(r.out.find(deco("31", first) + "\r\n" + deco("31", shown) + "\r\n"), std::string::npos);
}

TEST(HostileTail, LongAttributeTextsAndLongTails) {
  std::string attribute120;
  while (attribute120.size() < 120) attribute120 += "1;";
  struct Case {
    std::string attribute;
    int status;
  } cases[] = {
      {attribute120, 0},
      {std::string(126 - 9, '7'), 0},  // the longest DOS tail
      {std::string(127 - 9, '7'), 0},  // longer than DOS could pass
      {std::string(1000, '7'), 0},
      {std::string(32767 - 9, '7'), 5},  // a tail that fits, a prefix that cannot be joined
      {std::string(32768 - 9, '7'), 5},  // a tail too long to keep: never cut
      {std::string(100000, '7'), 5},
  };
  for (const Case& c : cases) {
    std::string d = temp_directory();
    write_file(d + "/news.txt", "x\r\n");
    e2e::Result r = run(d, {"news.txt", c.attribute});
    EXPECT_EQ(r.status, c.status) << c.attribute.size();
    if (c.status == 0) {
      EXPECT_EQ(read_file(d + "/news.txt"), deco(c.attribute, "x") + "\r\n");
    } else {
      EXPECT_NE(r.out.find(report("Illegal function call")), std::string::npos);
      EXPECT_EQ(read_file(d + "/news.txt"), "x\r\n");
    }
    // A tail that is not kept whole stops the run before anything is made.
    if (c.attribute.size() + 9 > 32767) {
      EXPECT_FALSE(scratch_left(d));
    }
  }
}

// Text from the tail, the file and the environment is data only: no shell,
// no new process, no format string.
TEST(HostileText, NothingReachesAShellOrAFormatString) {
  std::string hostile = "%n%s%x$(touch PWNED1)`touch PWNED2`;touch PWNED3|&";
  std::string attribute = "1;31";
  std::string lines[] = {"%n%s%99999999d%p", "$(touch PWNED4)", "`id`;rm -rf .", "\\x41%%"};
  std::string target, decorated;
  for (const std::string& l : lines) {
    target += l + "\r\n";
    decorated += deco(attribute, l.substr(0, 80)) + "\r\n";
  }
  std::string d = temp_directory();
  write_file(d + "/news.txt", target);
  // Such an attribute text is refused before anything is touched.
  e2e::Result r = run(d, {"news.txt", hostile});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(read_file(d + "/news.txt"), target);
  r = run(d, {"news.txt", attribute}, {"NO87=%n%s$(touch PWNED5)"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(read_file(d + "/news.txt"), decorated);
  EXPECT_EQ(r.out.substr(0, 24), "%n%s$(touch PWNED5)\r\nWri");
  for (const char* p : {"PWNED1", "PWNED2", "PWNED3", "PWNED4", "PWNED5"})
    EXPECT_FALSE(exists(d + "/" + p) || exists(p)) << p;

  if (!strace_works()) return;
  Files files;
  files.target = target;
  files.attribute = attribute;
  KernelOutcome o = run_traced(files, KernelRun{{"-e", "trace=process"}});
  int execs = 0, forks = 0;
  for (const Syscall& s : o.trace) {
    if (s.name == "execve" || s.name == "execveat") ++execs;
    if (s.name == "clone" || s.name == "clone3" || s.name == "fork" || s.name == "vfork") ++forks;
  }
  EXPECT_EQ(execs, 1);
  EXPECT_EQ(forks, 0);
  EXPECT_EQ(o.target, decorated);
}

// Peak memory does not grow with the file: one line and one block at a
// time. A bound only, never a time.
TEST(HostileSize, LargeFileRunsInTheMemoryOfASmallOne) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "peak memory under AddressSanitizer says nothing of the program";
#endif
  auto peak_kib = [](const std::string& dir) {
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(dir.c_str()) != 0) _exit(120);
      int null = open("/dev/null", O_RDWR);
      dup2(null, 0);
      dup2(null, 1);
      setsid();
      execl(HUECOAT_BINARY, HUECOAT_BINARY, "news.txt", "33;44", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return long(usage.ru_maxrss);
  };
  std::string small = temp_directory();
  write_file(small + "/news.txt", "one line\r\n");
  long small_kib = peak_kib(small);

  size_t mib = 128;
  if (const char* e = getenv("HUECOAT_RSS_FILE_MIB")) mib = size_t(atol(e));
  std::string big = temp_directory();
  // The file, the scratch file that grows to more than its size, and some
  // room left over.
  if (std::string why = lacks_room(big, (mib << 20) * 3, 4); !why.empty()) GTEST_SKIP() << why;
  {
    std::ofstream f(big + "/news.txt", std::ios::binary);
    std::string line = "The quick brown fox jumps over the lazy dog 0123456789";
    std::string block;
    for (int i = 0; block.size() < (1u << 20); ++i)
      block += line.substr(0, size_t(i % 55)) + "\r\n";
    for (size_t written = 0; written < mib << 20; written += block.size()) f << block;
  }
  long big_kib = peak_kib(big);
  std::printf("[ figures  ] peak RSS: %ld KiB for one line, %ld KiB for %zu MiB\n", small_kib,
              big_kib, mib);
  EXPECT_LT(big_kib, small_kib + 1024) << "memory grows with the file";
  unlink((big + "/news.txt").c_str());
}

}  // namespace
}  // namespace huecoat::reliability
