/* The reference loop for Windows, for the benchmark under wine: the same
 * bytes as huecoat.exe, done the way a plain Windows program would do them
 * (built with mingw-w64; the calls are those of the Win32 API alone).
 *
 *   reference_loop_win.exe FILE ATTRIBUTE   (standard output: the echo)
 *
 * ReadFile in 1 MiB blocks, line ends found with memchr, the decorated
 * lines gathered in a 1 MiB block written with WriteFile to the scratch
 * file "temp" (made anew, never over a file) and to standard output; then
 * FlushFileBuffers, and MoveFileEx gives "temp" the target's name. Lines
 * end at CR, optionally followed by LF; none of the DOS rules (records,
 * byte 26, 0xFF in the echo). Not part of the product. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#define BLOCK (1 << 20)
#define LONGEST 32767

static void fail(const char* what) {
  fprintf(stderr, "%s: error %lu\n", what, (unsigned long)GetLastError());
  ExitProcess(1);
}

static void write_all(HANDLE h, const char* data, size_t size) {
  while (size > 0) {
    DWORD done = 0;
    if (!WriteFile(h, data, (DWORD)size, &done, NULL)) fail("WriteFile");
    data += done;
    size -= done;
  }
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: %s FILE ATTRIBUTE\n", argv[0]);
    return 2;
  }
  const char* target = argv[1];
  char prefix[64];
  int prefix_size = snprintf(prefix, sizeof prefix, "\x1b[1;%sm", argv[2]);
  if (prefix_size < 0 || prefix_size >= (int)sizeof prefix) return 2;
  static const char reset[] = "\x1b[0m\r\n";
  const size_t reset_size = sizeof reset - 1;
  const int pad = strlen(argv[2]) >= 3;
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  static const char credit[] =
      "Written by Quenmar for the Pellory BBS\r\n\r\n"
      "                  555-555-0142\r\n";
  write_all(out, credit, sizeof credit - 1);

  HANDLE in = CreateFileA(target, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, NULL);
  if (in == INVALID_HANDLE_VALUE) fail(target);
  HANDLE temp =
      CreateFileA("temp", GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
  if (temp == INVALID_HANDLE_VALUE) fail("temp");
  char* input = malloc(BLOCK + LONGEST + 1);
  char* block = malloc(BLOCK + prefix_size + LONGEST + reset_size);
  if (input == NULL || block == NULL) fail("malloc");

  size_t have = 0, used = 0;
  int eof = 0;
  while (!eof || have > 0) {
    if (!eof) {
      DWORD n = 0;
      if (!ReadFile(in, input + have, BLOCK, &n, NULL)) fail("ReadFile");
      if (n == 0) eof = 1;
      have += n;
    }
    const char* p = input;
    const char* end = input + have;
    for (;;) {
      const char* cr = memchr(p, '\r', (size_t)(end - p));
      if (cr == NULL || (cr + 1 == end && !eof)) {
        if (!eof || p == end) break;
        cr = end;
      }
      size_t length = (size_t)(cr - p);
      if (length > LONGEST || (pad && length > 80)) {
        fprintf(stderr, "line too long\n");
        return 1;
      }
      char* w = block + used;
      memcpy(w, prefix, (size_t)prefix_size);
      w += prefix_size;
      memcpy(w, p, length);
      w += length;
      if (pad && length < 80) {
        memset(w, ' ', 80 - length);
        w += 80 - length;
      }
      memcpy(w, reset, reset_size);
      used = (size_t)(w + reset_size - block);
      if (used >= BLOCK) {
        write_all(temp, block, used);
        write_all(out, block, used);
        used = 0;
      }
      p = cr == end ? end : cr + 1;
      if (p < end && *p == '\n') ++p;
    }
    have = (size_t)(end - p);
    if (have > LONGEST + 1) {
      fprintf(stderr, "line too long\n");
      return 1;
    }
    memmove(input, p, have);
  }
  if (used > 0) {
    write_all(temp, block, used);
    write_all(out, block, used);
  }
  if (!FlushFileBuffers(temp)) fail("FlushFileBuffers");
  CloseHandle(temp);
  CloseHandle(in);
  if (!MoveFileExA("temp", target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    fail("MoveFileEx");
  return 0;
}
