// SPDX-License-Identifier: MIT
// Reads back the console it runs in and writes what the window shows to the
// file named on its command line: a first line "cursor ROW COLUMN VISIBLE
// WIDTH HEIGHT", then one line per row of the window, its characters in
// UTF-8, a tab, and one hexadecimal digit pair per cell for the attributes.
//   probe FILE              the console now
//   probe --key TEXT FILE   waits until TEXT shows, writes FILE, then
//                           types a key into the console until the
//                           program has taken one
//   probe --hold FILE       holds FILE open, sharing neither its deletion
//                           nor its renaming, until the file HELD vanishes
//   probe --append FILE     appends a record to FILE as a logger would,
//                           sharing it for reading and writing; writes
//                           "append done" or "append refused"
//   probe --meddle FILE     tries what other programs would do to a file
//                           that a run holds: delete it, rename it to
//                           "moved", write a file of its name in capitals
//                           and in small letters; writes one line per try
//                           to standard output, "done" or "refused"
// A wait ends by itself only long after any test would have given up on
// it (a test's own limit comes first, however busy the machine): a probe
// that its test left behind goes, saying why on standard error.
#include <windows.h>

#include <cwctype>
#include <string>

namespace {

constexpr ULONGLONG kGiveUpAfter = 10 * 60 * 1000;

int give_up(const char* why) {
  DWORD written;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), why, DWORD(lstrlenA(why)), &written, nullptr);
  return 1;
}

std::string utf8(const wchar_t* text, int count) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, count, nullptr, 0, nullptr, nullptr);
  std::string out(size_t(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, count, &out[0], n, nullptr, nullptr);
  return out;
}

std::string screen_text(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  CONSOLE_CURSOR_INFO cursor;
  if (!GetConsoleScreenBufferInfo(console, &info) || !GetConsoleCursorInfo(console, &cursor))
    return std::string();
  SHORT width = SHORT(info.srWindow.Right - info.srWindow.Left + 1);
  SHORT height = SHORT(info.srWindow.Bottom - info.srWindow.Top + 1);
  std::string out = "cursor " + std::to_string(info.dwCursorPosition.Y - info.srWindow.Top + 1) +
                    " " + std::to_string(info.dwCursorPosition.X - info.srWindow.Left + 1) + " " +
                    std::to_string(cursor.bVisible ? 1 : 0) + " " + std::to_string(width) + " " +
                    std::to_string(height) + "\n";
  for (SHORT row = 0; row < height; ++row) {
    wchar_t chars[256];
    WORD attributes[256];
    DWORD n = 0;
    COORD at{info.srWindow.Left, SHORT(info.srWindow.Top + row)};
    ReadConsoleOutputCharacterW(console, chars, DWORD(width), at, &n);
    ReadConsoleOutputAttribute(console, attributes, DWORD(width), at, &n);
    out += utf8(chars, width) + "\t";
    for (SHORT i = 0; i < width; ++i) {
      static const char kHex[] = "0123456789ABCDEF";
      out += kHex[(attributes[i] >> 4) & 0xF];
      out += kHex[attributes[i] & 0xF];
    }
    out += "\n";
  }
  return out;
}

void write_file(const wchar_t* name, const std::string& text) {
  HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written;
  WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
  CloseHandle(file);
}

void type_key(HANDLE in, char key) {
  INPUT_RECORD records[2] = {};
  for (int i = 0; i < 2; ++i) {
    records[i].EventType = KEY_EVENT;
    records[i].Event.KeyEvent.bKeyDown = i == 0;
    records[i].Event.KeyEvent.wRepeatCount = 1;
    // A letter's virtual key is its capital.
    records[i].Event.KeyEvent.wVirtualKeyCode =
        WORD(key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key);
    records[i].Event.KeyEvent.uChar.AsciiChar = key;
  }
  DWORD written;
  WriteConsoleInputA(in, records, 2, &written);
}

COORD cursor_of(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(console, &info);
  return info.dwCursorPosition;
}

// Waits until TEXT shows, writes the screen to FILE and types a key. The
// screen is read row by row: a look taken while the program wrote may
// hold a row as it was before, so the one written is taken once TEXT is
// there, after all that came before it. A key typed before the program
// reads is dropped (and the key-up after it with it): another is typed
// whenever the input is empty again while the cursor still stands where
// the prompt left it.
int key_at(HANDLE console, const std::string& wanted, const wchar_t* file) {
  ULONGLONG until = GetTickCount64() + kGiveUpAfter;
  while (screen_text(console).find(wanted) == std::string::npos) {
    if (GetTickCount64() > until) return give_up("probe: the text never showed\r\n");
    Sleep(10);
  }
  write_file(file, screen_text(console));
  COORD prompt = cursor_of(console);
  HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  for (;;) {
    COORD now = cursor_of(console);
    if (now.X != prompt.X || now.Y != prompt.Y) return 0;
    DWORD pending = 0;
    if (GetNumberOfConsoleInputEvents(in, &pending) && pending == 0) type_key(in, 'k');
    if (GetTickCount64() > until) return give_up("probe: the key was never taken\r\n");
    Sleep(10);
  }
}

void say(const char* what, bool done) {
  std::string line = std::string(what) + (done ? " done\r\n" : " refused\r\n");
  DWORD written;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), DWORD(line.size()), &written, nullptr);
}

bool write_over(const std::wstring& name) {
  HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written;
  WriteFile(file, "foreign\r\n", 9, &written, nullptr);
  CloseHandle(file);
  return true;
}

int meddle(const std::wstring& name) {
  std::wstring lower = name, upper = name;
  for (wchar_t& c : lower) c = wchar_t(towlower(c));
  for (wchar_t& c : upper) c = wchar_t(towupper(c));
  say("delete", DeleteFileW(name.c_str()) != 0);
  say("rename", MoveFileW(name.c_str(), L"moved") != 0);
  say("write capitals", write_over(upper));
  say("write small letters", write_over(lower));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  HANDLE console =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  if (argc == 2) {
    write_file(argv[1], screen_text(console));
    return 0;
  }
  if (argc == 3 && wcscmp(argv[1], L"--hold") == 0) {
    HANDLE held = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (held == INVALID_HANDLE_VALUE) return 1;
    write_file(L"HELD", "held");
    ULONGLONG until = GetTickCount64() + kGiveUpAfter;
    while (GetFileAttributesW(L"HELD") != INVALID_FILE_ATTRIBUTES) {
      if (GetTickCount64() > until) return give_up("probe: HELD was never deleted\r\n");
      Sleep(10);
    }
    CloseHandle(held);
    return 0;
  }
  if (argc == 3 && wcscmp(argv[1], L"--meddle") == 0) return meddle(argv[2]);
  if (argc == 3 && wcscmp(argv[1], L"--append") == 0) {
    HANDLE file = CreateFileW(argv[2], FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD written = 0;
    bool done = file != INVALID_HANDLE_VALUE &&
                WriteFile(file, "record\r\n", 8, &written, nullptr) && written == 8;
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    say("append", done);
    return 0;
  }
  if (argc != 4 || wcscmp(argv[1], L"--key") != 0) return 2;
  return key_at(console, utf8(argv[2], int(wcslen(argv[2]))), argv[3]);
}
