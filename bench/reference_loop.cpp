// The reference loop for the benchmark: the same bytes as huecoat, done the
// shortest way a C++ programmer would write them on this host, with none of
// the DOS rules (no 512-byte records, no channel table, no screen layer).
//
//   reference_loop FILE ATTRIBUTE   (standard output: the echo, redirected)
//
// Reads FILE in 1 MiB blocks, finds line ends with memchr, builds the
// decorated lines in a 1 MiB output block, writes that block to the scratch
// file "temp" and the same block to standard output (copied only when it
// holds a 0xFF, which the echo shows as a blank), then flushes the scratch
// file and the directory and gives "temp" the target's name, as huecoat
// does. Lines end at CR, optionally followed by LF; byte 26 is not looked
// for (the benchmark's inputs hold none; bench.py checks the result byte for
// byte against huecoat's). Not part of the product.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr size_t kBlock = 1 << 20;
constexpr size_t kLongest = 32767;

[[noreturn]] void fail(const char* what) {
  perror(what);
  exit(1);
}

void write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) fail("write");
    data += n;
    size -= static_cast<size_t>(n);
  }
}

struct Output {
  int file;
  char* block;
  char* echo;
  size_t used = 0;

  void flush() {
    write_all(file, block, used);
    const char* shown = block;
    if (memchr(block, 0xFF, used) != nullptr) {
      memcpy(echo, block, used);
      for (size_t i = 0; i < used; ++i)
        if (static_cast<unsigned char>(echo[i]) == 0xFF) echo[i] = ' ';
      shown = echo;
    }
    write_all(1, shown, used);
    used = 0;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s FILE ATTRIBUTE\n", argv[0]);
    return 2;
  }
  const char* target = argv[1];
  const char* attribute = argv[2];
  char prefix[64];
  int prefix_size = snprintf(prefix, sizeof prefix, "\x1b[1;%sm", attribute);
  if (prefix_size < 0 || prefix_size >= static_cast<int>(sizeof prefix)) return 2;
  static const char kReset[] = "\x1b[0m\r\n";
  const size_t reset_size = sizeof kReset - 1;
  const bool pad = strlen(attribute) >= 3;
  const size_t longest_out = prefix_size + kLongest + reset_size;

  static const char kCredit[] =
      "Written by Quenmar for the Pellory BBS\r\n\r\n"
      "                  555-555-0142\r\n";
  write_all(1, kCredit, sizeof kCredit - 1);

  int in = open(target, O_RDONLY);
  if (in < 0) fail(target);
  int out = open("temp", O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (out < 0) fail("temp");
  char* input = static_cast<char*>(malloc(kBlock + kLongest + 1));
  Output o{out, static_cast<char*>(malloc(kBlock + longest_out)),
           static_cast<char*>(malloc(kBlock + longest_out))};
  if (input == nullptr || o.block == nullptr || o.echo == nullptr) fail("malloc");

  size_t have = 0;  // unread bytes at the start of `input`
  bool eof = false;
  while (!eof || have > 0) {
    if (!eof) {
      ssize_t n = read(in, input + have, kBlock);
      if (n < 0) fail("read");
      if (n == 0) eof = true;
      have += static_cast<size_t>(n);
    }
    const char* p = input;
    const char* end = input + have;
    for (;;) {
      const char* cr = static_cast<const char*>(memchr(p, '\r', end - p));
      // A line is complete at its CR once the byte after it is known.
      if (cr == nullptr || (cr + 1 == end && !eof)) {
        if (!eof || p == end) break;
        cr = end;  // the last line, without a line end
      }
      size_t length = cr - p;
      if (length > kLongest || (pad && length > 80)) {
        fprintf(stderr, "line too long\n");
        return 1;
      }
      char* w = o.block + o.used;
      memcpy(w, prefix, prefix_size);
      w += prefix_size;
      memcpy(w, p, length);
      w += length;
      if (pad && length < 80) {
        memset(w, ' ', 80 - length);
        w += 80 - length;
      }
      memcpy(w, kReset, reset_size);
      o.used = w + reset_size - o.block;
      if (o.used >= kBlock) o.flush();
      p = cr == end ? end : cr + 1;
      if (p < end && *p == '\n') ++p;
    }
    have = end - p;
    if (have > kLongest + 1) {
      fprintf(stderr, "line too long\n");
      return 1;
    }
    memmove(input, p, have);
  }
  if (o.used > 0) o.flush();

  if (fsync(out) != 0) fail("fsync");
  close(out);
  close(in);
  if (unlink(target) != 0) fail("unlink");
  if (rename("temp", target) != 0) fail("rename");
  int directory = open(".", O_RDONLY | O_DIRECTORY);
  if (directory < 0 || fsync(directory) != 0) fail("fsync .");
  close(directory);
  return 0;
}
