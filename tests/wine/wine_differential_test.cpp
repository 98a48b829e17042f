// SPDX-License-Identifier: MIT
// The same random files and tails through the Linux program and through
// huecoat.exe under wine: the same bytes in the target, in the scratch file
// left behind, on standard output (but for the code address of a report),
// and the same exit status.
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <regex>

#include "e2e/program.h"
#include "wine/wine_run.h"

namespace {

using e2e::exists;
using e2e::read_file;
using e2e::temp_directory;
using e2e::write_file;

// Where the two programs differ by design: where their code lies.
std::string without_addresses(const std::string& out) {
  static const std::regex address(" at address [0-9A-F]{4}:[0-9A-F]{4}");
  return std::regex_replace(out, address, " at address ????:????");
}

// The scratch file, whichever way the host spells it.
std::string scratch(const std::string& d) {
  for (const char* name : {"/temp", "/TEMP"})
    if (exists(d + name)) return read_file(d + name);
  return "(none)";
}

std::string random_file(std::mt19937& rng) {
  static const std::string kBytes =
      "abcdefghijklmnopqrstuvwxyz ABCXYZ0123456789\r\r\r\n\n\n\x1a\x00\x1b\xff\x80\xb0\t";
  std::string text;
  int lines = int(rng() % 8);
  for (int l = 0; l < lines; ++l) {
    // Now and then a line too long to be padded.
    size_t length = rng() % 12 == 0 ? 81 + rng() % 40 : rng() % 60;
    for (size_t i = 0; i < length; ++i) text += kBytes[rng() % (kBytes.size())];
    text += rng() % 3 == 0 ? "\r" : "\r\n";
  }
  return text;
}

// A tail that cmd passes as it is: the name, then attribute text with
// blanks, digits, semicolons and letters.
std::vector<std::string> random_words(std::mt19937& rng) {
  static const char* const kNames[] = {"news.txt", "NEWS.TXT", "News.Txt", "none.txt", "a;b"};
  static const std::string kAttribute = "0123456789;;;  mx";
  std::vector<std::string> words{kNames[rng() % 5]};
  if (rng() % 10 == 0) return words;  // no blank at all
  std::string attribute;
  size_t length = rng() % 7;
  for (size_t i = 0; i < length; ++i) attribute += kAttribute[rng() % kAttribute.size()];
  words.push_back(attribute);
  return words;
}

TEST(WineDifferential, RandomFilesAndTailsGiveTheSameBytesAndStatus) {
  if (wine::prefix().empty()) GTEST_SKIP() << "no wine prefix";
  std::mt19937 rng(16);
  for (int round = 0; round < 40; ++round) {
    std::string text = random_file(rng);
    std::vector<std::string> words = random_words(rng);
    std::string tail;
    for (const auto& w : words) tail += " " + w;
    SCOPED_TRACE("round " + std::to_string(round) + ", tail [" + tail + "]");
    std::string host_dir = temp_directory(), exe_dir = temp_directory();
    write_file(host_dir + "/news.txt", text);
    write_file(exe_dir + "/news.txt", text);
    // The words Windows makes of the tail (it holds no quote): those that
    // blanks part, as a shell's words.
    std::vector<std::string> shell_words;
    for (size_t at = 0; at < tail.size();) {
      size_t blank = tail.find(' ', at);
      if (blank == std::string::npos) blank = tail.size();
      if (blank > at) shell_words.push_back(tail.substr(at, blank - at));
      at = blank + 1;
    }
    e2e::Result host = e2e::run(host_dir, shell_words);
    wine::Result exe = wine::run_tail(exe_dir, tail);
    EXPECT_EQ(exe.status, host.status) << exe.err;
    EXPECT_EQ(without_addresses(exe.out), without_addresses(host.out));
    EXPECT_EQ(read_file(exe_dir + "/news.txt"), read_file(host_dir + "/news.txt"));
    EXPECT_EQ(scratch(exe_dir), scratch(host_dir));
  }
}

}  // namespace
