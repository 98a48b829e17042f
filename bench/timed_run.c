/* Times one command for bench.py from a process of its own, so that the
 * figures carry neither Python's start of a child nor its memory:
 *
 *   timed_run RESULT_FILE COMMAND [ARG ...]
 *
 * Starts COMMAND (standard streams inherited), waits for it and writes to
 * RESULT_FILE one line: wall seconds (fork to reaped), user and system
 * seconds, peak RSS in KiB (the kernel's count for the command alone, which
 * starts from this small process), the exit status. Exits 0 unless it could
 * not run the command. Not part of the product. */
#define _GNU_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: timed_run RESULT_FILE COMMAND [ARG ...]\n");
    return 2;
  }
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = fork();
  if (pid < 0) {
    perror("fork");
    return 2;
  }
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    perror(argv[2]);
    _exit(127);
  }
  int status;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) < 0) {
    perror("wait4");
    return 2;
  }
  clock_gettime(CLOCK_MONOTONIC, &end);
  FILE* out = fopen(argv[1], "w");
  if (out == NULL) {
    perror(argv[1]);
    return 2;
  }
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  fprintf(out, "%.9f %ld.%06ld %ld.%06ld %ld %d\n",
          (double)(end.tv_sec - start.tv_sec) + (end.tv_nsec - start.tv_nsec) / 1e9,
          (long)usage.ru_utime.tv_sec, (long)usage.ru_utime.tv_usec, (long)usage.ru_stime.tv_sec,
          (long)usage.ru_stime.tv_usec, usage.ru_maxrss, code);
  return fclose(out) == 0 ? 0 : 2;
}
