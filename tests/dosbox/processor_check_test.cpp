// The DOS program's first instructions, run as an 8086, a 286 and a 386
// would run them: every instruction before the processor check is known
// is one an 8086 has, an 8086 (8088, 80186, V20) or a 286 gets a one-line
// message and a status that is not 0, and a 386 goes on into the program.
// The interpreter knows the 8086's instructions that such a check uses and
// nothing else: any other byte (a 386 operand-size prefix, 66h) ends it.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

enum class Processor { k8086, k286, k386 };

struct Ending {
  bool went_on = false;  // reached an instruction an 8086 does not have
  bool exited = false;   // ended through INT 21h function 4Ch or INT 20h
  int status = -1;       // AL of 4Ch
  std::string printed;   // what function 09h wrote
  std::string fault;     // what the interpreter could not run, besides 386 code
  uint16_t at = 0;       // where it stopped
};

class Machine8086 {
 public:
  Machine8086(const std::vector<uint8_t>& image, Processor processor, uint8_t dos_major)
      : memory_(0x10000, 0), processor_(processor), dos_major_(dos_major) {
    std::copy(image.begin(), image.end(), memory_.begin() + 0x100);
  }

  Ending run() {
    Ending e;
    for (int steps = 0; steps < 10000 && !e.exited && !e.went_on && e.fault.empty(); ++steps)
      step(&e);
    if (!e.exited && !e.went_on && e.fault.empty()) e.fault = "no end";
    e.at = ip_;
    return e;
  }

 private:
  uint8_t fetch() { return memory_[ip_++]; }
  uint16_t fetch16() {
    uint16_t low = fetch();
    return uint16_t(low | fetch() << 8);
  }
  void push(uint16_t v) {
    sp_ = uint16_t(sp_ - 2);
    memory_[sp_] = uint8_t(v);
    memory_[uint16_t(sp_ + 1)] = uint8_t(v >> 8);
  }
  uint16_t pop() {
    uint16_t v = uint16_t(memory_[sp_] | memory_[uint16_t(sp_ + 1)] << 8);
    sp_ = uint16_t(sp_ + 2);
    return v;
  }
  // The flags as each processor keeps them in real mode.
  void set_flags(uint16_t v) {
    v |= 0x0002;
    if (processor_ == Processor::k8086) v |= 0xF000;  // bits 12-15 always set
    if (processor_ == Processor::k286) v &= 0x0FFF;   // always clear in real mode
    if (processor_ == Processor::k386) v &= 0x7FFF;   // 12-14 are IOPL and NT
    flags_ = v;
  }
  void logic(uint16_t result) {  // AND, OR, TEST: CF and OF clear
    flags_ = uint16_t(flags_ & ~0x08C1);
    if (result == 0) flags_ |= 0x0040;
    if (result & 0x8000) flags_ |= 0x0080;
  }
  void compare(uint16_t a, uint16_t b, uint16_t sign) {
    uint16_t r = uint16_t(a - b);
    flags_ = uint16_t(flags_ & ~0x08C1);
    if ((r & (sign | (sign - 1))) == 0) flags_ |= 0x0040;
    if (r & sign) flags_ |= 0x0080;
    if (a < b) flags_ |= 0x0001;
  }
  bool condition(uint8_t code) {
    bool zf = flags_ & 0x0040, cf = flags_ & 0x0001;
    switch (code) {
      case 0x2:
        return cf;
      case 0x3:
        return !cf;
      case 0x4:
        return zf;
      case 0x5:
        return !zf;
      case 0x6:
        return cf || zf;
      case 0x7:
        return !cf && !zf;
    }
    return false;
  }
  uint16_t& reg16(uint8_t r) { return regs_[r]; }
  void set_low(uint8_t r, uint8_t v) { regs_[r] = uint16_t((regs_[r] & 0xFF00) | v); }
  void set_high(uint8_t r, uint8_t v) { regs_[r] = uint16_t((regs_[r] & 0x00FF) | v << 8); }

  void dos(Ending* e) {
    uint8_t function = uint8_t(regs_[0] >> 8);
    if (function == 0x30) {
      set_low(0, dos_major_);
      set_high(0, 0);
    } else if (function == 0x09) {
      for (uint16_t p = regs_[2]; memory_[p] != '$'; ++p) e->printed += char(memory_[p]);
    } else if (function == 0x4C) {
      e->exited = true;
      e->status = regs_[0] & 0xFF;
    } else {
      e->fault = "INT 21h function " + std::to_string(function) + " before the check ended";
    }
  }

  void step(Ending* e) {
    uint16_t start = ip_;
    uint8_t op = fetch();
    if (op == 0x9C) return push(flags_);
    if (op == 0x9D) return set_flags(pop());
    if (op >= 0x50 && op <= 0x57) return push(reg16(op & 7));
    if (op >= 0x58 && op <= 0x5F) {
      reg16(op & 7) = pop();
      return;
    }
    if (op >= 0xB8 && op <= 0xBF) {
      reg16(op & 7) = fetch16();
      return;
    }
    if (op >= 0xB0 && op <= 0xB3) return set_low(op & 3, fetch());
    if (op >= 0xB4 && op <= 0xB7) return set_high(op & 3, fetch());
    if (op == 0x25) return logic(regs_[0] &= fetch16());
    if (op == 0x0D) return logic(regs_[0] |= fetch16());
    if (op == 0xA9) return logic(uint16_t(regs_[0] & fetch16()));
    if (op == 0x3D) return compare(regs_[0], fetch16(), 0x8000);
    if (op == 0x3C) return compare(regs_[0] & 0xFF, fetch(), 0x80);
    if (op >= 0x70 && op <= 0x7F) {
      int8_t rel = int8_t(fetch());
      if (op > 0x77 || (op & 0x0F) < 2) {
        e->fault = "a condition the check has no use for";
      } else if (condition(op & 0x0F)) {
        ip_ = uint16_t(ip_ + rel);
      }
      return;
    }
    if (op == 0xEB) {
      int8_t rel = int8_t(fetch());
      ip_ = uint16_t(ip_ + rel);
      return;
    }
    if (op == 0xE9) {
      uint16_t rel = fetch16();
      ip_ = uint16_t(ip_ + rel);
      return;
    }
    if (op == 0xFC) {  // cld
      flags_ = uint16_t(flags_ & ~0x0400);
      return;
    }
    if (op == 0xCD) {
      uint8_t number = fetch();
      if (number == 0x21) return dos(e);
      if (number == 0x20) {
        e->exited = true;
        e->status = 0;
        return;
      }
      e->fault = "INT " + std::to_string(number);
      return;
    }
    ip_ = start;
    // 66h and 67h (operand and address size), 0Fh (the two-byte opcodes):
    // 386 code. Anything else is an instruction the check should not need.
    if (op == 0x66 || op == 0x67 || op == 0x0F)
      e->went_on = true;
    else
      e->fault = "opcode " + std::to_string(op);
  }

  std::vector<uint8_t> memory_;
  Processor processor_;
  uint8_t dos_major_;
  uint16_t regs_[8] = {};  // AX CX DX BX SP BP SI DI; SP is kept apart
  uint16_t ip_ = 0x100, sp_ = 0xFFFE, flags_ = 0x0202;
};

std::vector<uint8_t> program_image() {
  std::ifstream f(HUECOAT_COM, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

TEST(ProcessorCheck, OnlyA386GoesOnIntoTheProgram) {
  std::vector<uint8_t> image = program_image();
  ASSERT_GT(image.size(), 64u);
  struct Case {
    const char* what;
    Processor processor;
    uint8_t dos_major;
    bool went_on;
    int status;
    std::string printed;
  } cases[] = {
      {"8086, DOS 3", Processor::k8086, 3, false, 1, "\r\nRequires a 386 or later\r\n"},
      {"286, DOS 5", Processor::k286, 5, false, 1, "\r\nRequires a 386 or later\r\n"},
      {"8088, DOS 1", Processor::k8086, 1, false, 0, ""},
      {"386, DOS 5", Processor::k386, 5, true, -1, ""},
  };
  for (const Case& c : cases) {
    Ending e = Machine8086(image, c.processor, c.dos_major).run();
    EXPECT_EQ(e.fault, "") << c.what << " at " << std::hex << e.at;
    EXPECT_EQ(e.went_on, c.went_on) << c.what << " at " << std::hex << e.at;
    EXPECT_EQ(e.exited, !c.went_on) << c.what;
    EXPECT_EQ(e.status, c.status) << c.what;
    EXPECT_EQ(e.printed, c.printed) << c.what;
  }
}

}  // namespace
