/* The floor for the benchmark: what no implementation of the job can beat.
 *
 *   floor_loop FILE RESULT   (standard output: the echo, redirected)
 *
 * Reads FILE in 1 MiB blocks, as the programs measured read it, and writes
 * as many bytes as they write, in step with the reads: the bytes of RESULT
 * (the decorated text, made before the run), its first MiB held in memory
 * and written over and over, so that nothing is worked out line by line
 * and every byte written comes from memory the processor holds (as a
 * program's own output block does). Each block goes to the scratch file
 * "temp" and the same block to standard output after the credit. Starts the
 * write-back every 8 MiB (sync_file_range), flushes the scratch file and
 * the directory, and gives "temp" the target's name: FILE then holds as
 * many bytes as the run's result, its first MiB the same. Not part of the
 * product. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#define BLOCK (1 << 20)

static void fail(const char* what) {
  perror(what);
  exit(1);
}

static void write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = write(fd, data, size);
    if (n < 0) fail("write");
    data += n;
    size -= (size_t)n;
  }
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s FILE RESULT\n", argv[0]);
    return 2;
  }
  static const char credit[] =
      "Written by Quenmar for the Pellory BBS\r\n\r\n"
      "                  555-555-0142\r\n";
  write_all(1, credit, sizeof credit - 1);

  int result = open(argv[2], O_RDONLY);
  struct stat st;
  if (result < 0 || fstat(result, &st) != 0) fail(argv[2]);
  size_t size = (size_t)st.st_size;
  char* out = malloc(BLOCK);
  if (out == NULL) fail("malloc");
  size_t held = 0;
  while (held < BLOCK) {
    ssize_t n = read(result, out + held, BLOCK - held);
    if (n < 0) fail(argv[2]);
    if (n == 0) break;
    held += (size_t)n;
  }
  close(result);

  int in = open(argv[1], O_RDONLY);
  if (in < 0) fail(argv[1]);
  int temp = open("temp", O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (temp < 0) fail("temp");
  char* block = malloc(BLOCK);
  if (block == NULL) fail("malloc");

  /* Output in step with the input: as many output bytes a block as the
   * whole run writes for each byte read. */
  off_t in_size = lseek(in, 0, SEEK_END);
  lseek(in, 0, SEEK_SET);
  size_t done = 0, since_sync = 0, got = 0;
  for (;;) {
    ssize_t n = read(in, block, BLOCK);
    if (n < 0) fail("read");
    got += (size_t)n;
    size_t upto =
        n == 0 || in_size <= 0 ? size : (size_t)((double)size * (double)got / (double)in_size);
    if (upto > size) upto = size;
    while (upto > done) {
      size_t at = done % held, piece = upto - done;
      if (piece > held - at) piece = held - at;
      write_all(temp, out + at, piece);
      write_all(1, out + at, piece);
      since_sync += piece;
      done += piece;
      if (since_sync >= 8 * BLOCK) {
        sync_file_range(temp, (off_t)(done - since_sync), (off_t)since_sync, SYNC_FILE_RANGE_WRITE);
        since_sync = 0;
      }
    }
    if (n == 0) break;
  }
  if (fsync(temp) != 0) fail("fsync");
  close(temp);
  close(in);
  if (unlink(argv[1]) != 0) fail("unlink");
  if (rename("temp", argv[1]) != 0) fail("rename");
  int directory = open(".", O_RDONLY | O_DIRECTORY);
  if (directory < 0 || fsync(directory) != 0) fail("fsync .");
  close(directory);
  return 0;
}
