/*
 * Checks how names typed by the user are turned into full DOS names, compared with each other and
 * recognized as devices. The normalizing tests go through a helper that runs normalize_name on a
 * FakeDos, since the result depends on the current directories and an error ends the run with its
 * code. The comparison and device tests call their functions directly, as these need no machine
 * state.
 */
#include "runtime/file_names.h"

#include <gtest/gtest.h>

#include <string>

#include "support/byte_strings.h"
#include "support/run_capture.h"

namespace huecoat::testing {
namespace {

// C:\BBS current on drive C, the root current on drive A, no drive B.
FakeDos machine() {
  // Directories are indexed by drive number, 1 for A and 3 for C. An empty string means the root,
  // while drive 2 has no entry at all, which is what makes B: without a backslash fail with 68.
  FakeDos dos;
  dos.current_directories[3] = "BBS";
  dos.current_directories[1] = "";
  return dos;
}

struct Normalized {
  int code;  // -1: no error
  std::string full;
  bool wildcard;
};

Normalized normalize(FakeDos& dos, const std::string& name) {
  // Static, so that the lambda can use them without a capture. They outlive the call, hence the
  // reset of `full` before each run.
  static FullName full;
  static ByteString input;
  input = bs(name);
  full = FullName{};
  int code = run_until_end(dos, [] { normalize_name(input, &full); });
  return Normalized{code, std::string(full.text, full.length), full.wildcard};
}

TEST(NormalizeName, FullNamesByTheDosRules) {
  // A base name over 8 characters gets a dot after the eighth, so LONGFILENAME becomes
  // LONGFILE.NAME, while LONGFILENAME.TXT would then have two dots and fails. Extensions are not
  // cut to three. Only a wildcard in the last component sets the flag, and going above the root is
  // error 64. B:\NEWS.TXT passes because a path from the root needs no current directory.
  struct Case {
    std::string name;
    int code;
    std::string full;
    bool wildcard;
  } cases[] = {
      {"NEWS.TXT ", -1, "C:\\BBS\\NEWS.TXT ", false},
      {"news.txt", -1, "C:\\BBS\\NEWS.TXT", false},
      {"..\\NEWS.TXT", -1, "C:\\NEWS.TXT", false},
      {"../news.txt", -1, "C:\\NEWS.TXT", false},
      {"..\\..\\NEWS.TXT", 64, "", false},
      {"\\..", 64, "", false},
      {".\\SUB\\.\\X", -1, "C:\\BBS\\SUB\\X", false},
      {"SUB\\..\\X", -1, "C:\\BBS\\X", false},
      {".", -1, "C:\\BBS\\", false},
      {"..", -1, "C:\\", false},
      {"", -1, "C:\\BBS\\", false},
      {"\\DOOR\\GAME.EXE", -1, "C:\\DOOR\\GAME.EXE", false},
      {"/door/game.exe", -1, "C:/DOOR/GAME.EXE", false},
      {"A:NEWS.TXT", -1, "A:\\NEWS.TXT", false},
      {"a:\\news.txt", -1, "A:\\NEWS.TXT", false},
      {"B:NEWS.TXT", 68, "", false},
      {"B:\\NEWS.TXT", -1, "B:\\NEWS.TXT", false},
      {"temp", -1, "C:\\BBS\\TEMP", false},
      {"LONGFILENAME", -1, "C:\\BBS\\LONGFILE.NAME", false},
      {"LONGFILE.TEXT", -1, "C:\\BBS\\LONGFILE.TEXT", false},
      {"LONGFILENAME.TXT", 64, "", false},
      {"A.B.C", 64, "", false},
      {"..X", 64, "", false},
      {"...", 64, "", false},
      {".PROFILE", -1, "C:\\BBS\\.PROFILE", false},
      {"*.TXT", -1, "C:\\BBS\\*.TXT", true},
      {"NEWS.?XT", -1, "C:\\BBS\\NEWS.?XT", true},
      {"*\\NEWS.TXT", -1, "C:\\BBS\\*\\NEWS.TXT", false},
      {"A,B", 64, "", false},
      {"A;B", 64, "", false},
      {"C:A:B", 64, "", false},
      {"A+B", 64, "", false},
      {"A\"B", 64, "", false},
      {"A<B", 64, "", false},
      {"A=B", 64, "", false},
      {"A>B", 64, "", false},
      {"A[B", 64, "", false},
      {"A]B", 64, "", false},
      {"A|B", 64, "", false},
      {"A\tB", 64, "", false},
      {"A\x7f", 64, "", false},
      {"A\x80", 64, "", false},
      {"\xe9T\xc9", 64, "", false},
      {"A B", -1, "C:\\BBS\\A B", false},
      {"NEWS.TXT" + std::string(130, '\\') + "X", 64, "", false},
  };
  for (const Case& c : cases) {
    FakeDos dos = machine();
    Normalized n = normalize(dos, c.name);
    EXPECT_EQ(n.code, c.code) << c.name;
    // After an error only the code counts, so the name and the flag are compared just for names
    // that pass.
    if (c.code == -1) {
      EXPECT_EQ(n.full, c.full) << c.name;
      EXPECT_EQ(n.wildcard, c.wildcard) << c.name;
    }
  }
}

TEST(NormalizeName, TheLimitIs129Characters) {
  FakeDos dos;  // the root of C: is current
  std::string dirs;
  while (dirs.size() < 117) dirs += "ABCDEFGH\\";  // 13 components of 9
  std::string name = "\\" + dirs.substr(0, 117);   // "C:" + 1 + 117 = 120 characters so far
  // 120 + 9 = 129 characters still pass; one more letter in the extension makes 130 and fails.
  EXPECT_EQ(normalize(dos, name + "ABCDEFG.X").code, -1);
  EXPECT_EQ(normalize(dos, name + "ABCDEFG.X").full.size(), 129u);
  EXPECT_EQ(normalize(dos, name + "ABCDEFG.XY").code, 64);
  EXPECT_EQ(normalize(dos, name + "ABCDEFGHX").code, 64);  // 130 once the dot is put in
  // A current directory too long for any name makes relative names fail.
  dos.current_directories[3] = std::string(128, 'D');
  // "C:\", 128 letters, a backslash and the X come to 133 characters, over the limit of 129.
  EXPECT_EQ(normalize(dos, "X").code, 64);
}

TEST(SameFullName, NamesThatDosTakesForOneFile) {
  // Blanks and dots at the end of a component are ignored, in directories as well as in the file
  // name, and in mixed order. A blank inside a name, as in TE MP, still makes it a different one.
  struct Case {
    std::string a, b;
    bool same;
  } cases[] = {
      {"C:\\BBS\\TEMP", "C:\\BBS\\TEMP", true},
      {"C:\\BBS\\TEMP ", "C:\\BBS\\TEMP", true},
      {"C:\\BBS\\TEMP.", "C:\\BBS\\TEMP", true},
      {"C:\\BBS\\TEMP. ", "C:\\BBS\\TEMP", true},
      {"C:\\BBS\\TEMP . ", "C:\\BBS\\TEMP", true},
      {"C:\\BBS \\NEWS.TXT ", "C:\\BBS\\NEWS.TXT", true},
      {"C:\\BBS\\NEWS.TX ", "C:\\BBS\\NEWS.TX", true},
      {"C:\\BBS\\TEMP.X", "C:\\BBS\\TEMP", false},
      {"C:\\BBS\\TEMPX", "C:\\BBS\\TEMP", false},
      {"C:\\BBS\\TE MP", "C:\\BBS\\TEMP", false},
      {"C:\\BBS.\\TEMP", "C:\\BBS\\TEMP", true},
      {"C:\\TEMP", "C:\\BBS\\TEMP", false},
      {"D:\\TEMP", "C:\\TEMP", false},
  };
  for (const Case& c : cases) {
    FullName a{}, b{};
    a.length = uint8_t(c.a.size());
    b.length = uint8_t(c.b.size());
    // std::string::copy adds no terminator; the length set above marks where the name ends.
    c.a.copy(a.text, c.a.size());
    c.b.copy(b.text, c.b.size());
    EXPECT_EQ(same_full_name(a, b), c.same) << c.a << " / " << c.b;
    // Swapped arguments must give the same answer, whichever side carries the extra blanks or
    // dots.
    EXPECT_EQ(same_full_name(b, a), c.same) << c.b << " / " << c.a;
  }
}

TEST(MatchDeviceName, ColonAsTheFifthCharacter) {
  // Four characters in either case and then the colon decide; what follows is ignored, so
  // COM1:9600 matches. In "LPT1 :" the colon comes sixth and in "CON: " fourth, so neither is a
  // device here.
  struct Case {
    std::string name;
    Device device;
  } cases[] = {
      {"KYBD: ", Device::kKybd}, {"kybd:", Device::kKybd},     {"SCRN:", Device::kScrn},
      {"cons:x", Device::kCons}, {"COM1:9600", Device::kCom1}, {"COM2: ", Device::kCom2},
      {"LPT1: ", Device::kLpt1}, {"lpt2:", Device::kLpt2},     {"LPT3:", Device::kLpt3},
      {"PIPE: ", Device::kPipe}, {"LPT1", Device::kNone},      {"LPT4:", Device::kNone},
      {"LPT1 :", Device::kNone}, {"CON: ", Device::kNone},     {"", Device::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(match_device_name(bs(c.name)), c.device) << c.name;
}

}  // namespace
}  // namespace huecoat::testing
