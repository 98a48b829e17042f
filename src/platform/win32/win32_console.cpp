// SPDX-License-Identifier: MIT
// Standard output, direct console output, the key, and the display on Win32.
#include "platform/win32/win32_console.h"

#include "platform/file_services.h"

namespace huecoat {

void write_native_standard_output(const uint8_t* bytes, size_t count) {
  HANDLE h = GetStdHandle(STD_OUTPUT_HANDLE);
  while (count > 0) {
    DWORD n = 0;
    // A broken standard output is not the run's concern.
    if (!WriteFile(h, bytes, DWORD(count), &n, nullptr) || n == 0) return;
    bytes += n;
    count -= n;
  }
}

namespace {

bool is_modifier(WORD key) {
  return key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU || key == VK_CAPITAL ||
         key == VK_NUMLOCK || key == VK_SCROLL || key == VK_LWIN || key == VK_RWIN;
}

}  // namespace

Win32Console::Win32Console(bool quiet) : input_(GetStdHandle(STD_INPUT_HANDLE)) {
  if (quiet) return;
  screen_.open();
  output_is_console_ = screen_.is_this_console(GetStdHandle(STD_OUTPUT_HANDLE));
}

// On the console the bytes are drawn as an ANSI console driver shows them;
// elsewhere they go out as they are, never through the C run time's text
// mode, which would double the CRs.
void Win32Console::write_standard_output(const uint8_t* bytes, size_t count) {
  if (output_is_console_) {
    screen_.echo(bytes, count);
    return;
  }
  output_.write(bytes, count);
}

void Win32Console::flush_output() {
  output_.flush();
}

void Win32Console::console_output(const uint8_t* bytes, size_t count) {
  write_standard_output(bytes, count);
}

uint8_t Win32Console::read_key() {
  flush_output();
  HANDLE in = input_;
  DWORD mode;
  if (!GetConsoleMode(in, &mode)) {
    uint8_t byte = 0;
    DWORD n = 0;
    if (!ReadFile(in, &byte, 1, &n, nullptr) || n == 0) return 0;
    return byte;
  }
  // Keys typed before are dropped; then one key, not echoed, Ctrl-C as any
  // other (the console must not take it as a break meanwhile).
  SetConsoleMode(in, mode & ~DWORD(ENABLE_PROCESSED_INPUT));
  FlushConsoleInputBuffer(in);
  uint8_t got = 0;
  for (;;) {
    INPUT_RECORD record;
    DWORD n = 0;
    if (!ReadConsoleInputA(in, &record, 1, &n)) break;
    if (n == 0 || record.EventType != KEY_EVENT) continue;
    const KEY_EVENT_RECORD& key = record.Event.KeyEvent;
    if (!key.bKeyDown || is_modifier(key.wVirtualKeyCode)) continue;
    got = uint8_t(key.uChar.AsciiChar);
    break;
  }
  SetConsoleMode(in, mode);
  return got;
}

}  // namespace huecoat
