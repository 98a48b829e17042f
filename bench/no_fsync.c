/* Preloaded into a benchmark run to see what the flush to stable storage
 * costs it: fsync and fdatasync return at once. Never used outside bench/. */
int fsync(int fd) {
  (void)fd;
  return 0;
}

int fdatasync(int fd) {
  (void)fd;
  return 0;
}
