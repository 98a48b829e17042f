// The console driver's reading of a byte stream: nothing it yields lies
// outside the console's own set, nothing is made up, and where the stream
// is cut makes no difference. And what a terminal is sent for the stream
// holds nothing but that set: read again, nothing of it is dropped.
//
// Input: one byte that chooses the cuts, then the stream.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/host/ansi_console.h"
#include "platform/terminal/terminal_echo.h"

using namespace huecoat;
using namespace huecoat::fuzzing;

namespace {

bool is_control(uint8_t b) {
  return b == 0x0D || b == 0x0A || b == 0x08 || b == 0x09 || b == 0x07;
}

struct Op {
  ConsoleOp::Kind kind;
  uint8_t marker;
  std::string bytes;
  std::vector<uint16_t> parameters;
  bool operator==(const Op& o) const {
    return kind == o.kind && marker == o.marker && bytes == o.bytes && parameters == o.parameters;
  }
};

// The final byte each kind of sequence ends with.
bool final_fits(ConsoleOp::Kind kind, char final) {
  switch (kind) {
    case ConsoleOp::kSelectRendition:
      return final == 'm';
    case ConsoleOp::kCursorPosition:
      return final == 'H' || final == 'f';
    case ConsoleOp::kCursorUp:
      return final == 'A';
    case ConsoleOp::kCursorDown:
      return final == 'B';
    case ConsoleOp::kCursorForward:
      return final == 'C';
    case ConsoleOp::kCursorBack:
      return final == 'D';
    case ConsoleOp::kEraseDisplay:
      return final == 'J';
    case ConsoleOp::kEraseLine:
      return final == 'K';
    case ConsoleOp::kSaveCursor:
      return final == 's';
    case ConsoleOp::kRestoreCursor:
      return final == 'u';
    case ConsoleOp::kSetMode:
      return final == 'h';
    case ConsoleOp::kResetMode:
      return final == 'l';
    default:
      return false;
  }
}

// A control sequence holds only what the console's own may hold, and its
// numbers are the ones written in it.
void check_sequence(const ConsoleOp& op) {
  std::string s(reinterpret_cast<const char*>(op.bytes), op.count);
  PROPERTY(s.size() >= 3 && s.size() <= AnsiConsole::kMaxSequence);
  PROPERTY(s[0] == '\x1b' && s[1] == '[');
  PROPERTY(final_fits(op.kind, s.back()));
  bool mode = op.kind == ConsoleOp::kSetMode || op.kind == ConsoleOp::kResetMode;
  size_t p = 2;
  if (mode) {
    PROPERTY(s[2] == '=' || s[2] == '?');
    PROPERTY(op.marker == uint8_t(s[2]));
    ++p;
  } else {
    PROPERTY(op.marker == 0);
  }
  std::vector<uint32_t> numbers;
  for (; p + 1 < s.size(); ++p) {
    char c = s[p];
    PROPERTY((c >= '0' && c <= '9') || c == ';');
    if (numbers.empty()) numbers.push_back(0);
    if (c == ';') {
      numbers.push_back(0);
    } else {
      numbers.back() = numbers.back() * 10 + uint32_t(c - '0');
      if (numbers.back() > 65535) numbers.back() = 65535;
    }
  }
  PROPERTY(numbers.size() == op.parameter_count);
  PROPERTY(op.parameter_count <= ConsoleOp::kMaxParameters);
  for (size_t i = 0; i < numbers.size(); ++i) PROPERTY(numbers[i] == op.parameters[i]);
  uint32_t first = numbers.empty() ? 0 : numbers[0];
  switch (op.kind) {
    case ConsoleOp::kCursorPosition:
      PROPERTY(numbers.size() <= 2);
      break;
    case ConsoleOp::kCursorUp:
    case ConsoleOp::kCursorDown:
    case ConsoleOp::kCursorForward:
    case ConsoleOp::kCursorBack:
      PROPERTY(numbers.size() <= 1);
      break;
    case ConsoleOp::kEraseDisplay:
    case ConsoleOp::kEraseLine:
      PROPERTY(numbers.size() <= 1 && first <= 2);
      break;
    case ConsoleOp::kSaveCursor:
    case ConsoleOp::kRestoreCursor:
      PROPERTY(numbers.empty());
      break;
    case ConsoleOp::kSetMode:
    case ConsoleOp::kResetMode:
      PROPERTY(numbers.size() <= 1 && (first <= 7 || (first >= 13 && first <= 19)));
      break;
    default:
      break;
  }
}

// The operations of `stream` fed in pieces `cuts` long (0: whole), text
// runs joined. Each must stand in the stream, in order, after the last.
std::vector<Op> read(const std::string& stream, uint8_t cuts) {
  AnsiConsole console;
  std::vector<Op> ops;
  size_t at = 0;    // bytes fed
  size_t used = 0;  // the end of the last operation's bytes in the stream
  uint32_t random = cuts;
  while (at < stream.size()) {
    size_t piece = stream.size() - at;
    if (cuts != 0) {
      random = random * 1103515245u + 12345u;
      piece = std::min(piece, size_t(1 + (random >> 16) % 24));
    }
    const uint8_t* base = reinterpret_cast<const uint8_t*>(stream.data());
    console.feed(base + at, piece);
    at += piece;
    ConsoleOp op;
    while (console.next(&op)) {
      PROPERTY(op.count > 0);
      std::string bytes(reinterpret_cast<const char*>(op.bytes), op.count);
      if (op.kind == ConsoleOp::kText) {
        PROPERTY(op.bytes >= base + used && op.bytes + op.count <= base + at);
        for (char c : bytes) PROPERTY(c != '\x1b' && !is_control(uint8_t(c)));
        used = size_t(op.bytes + op.count - base);
        if (!ops.empty() && ops.back().kind == ConsoleOp::kText) {
          ops.back().bytes += bytes;
          continue;
        }
      } else if (op.kind == ConsoleOp::kControl) {
        PROPERTY(op.count == 1 && is_control(op.bytes[0]));
        PROPERTY(op.bytes >= base + used && op.bytes < base + at);
        used = size_t(op.bytes + 1 - base);
      } else {
        PROPERTY(op.kind <= ConsoleOp::kResetMode);
        check_sequence(op);
        size_t found = stream.find(bytes, used);
        PROPERTY(found != std::string::npos && found + op.count <= at);
        used = found + op.count;
      }
      ops.push_back(Op{op.kind, op.marker, bytes,
                       std::vector<uint16_t>(op.parameters, op.parameters + op.parameter_count)});
    }
  }
  return ops;
}

void gather(void* context, const uint8_t* bytes, size_t count) {
  static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(bytes), count);
}

// The terminal's bytes for the stream, in pieces as `read` cuts it.
std::string sent(const std::string& stream, GlyphEncoding encoding) {
  TerminalEcho echo(encoding);
  std::string out;
  for (size_t at = 0; at < stream.size(); at += 7)
    echo.write(reinterpret_cast<const uint8_t*>(stream.data()) + at,
               std::min<size_t>(7, stream.size() - at), &gather, &out);
  return out;
}

void check_sent(const std::string& out, GlyphEncoding encoding) {
  std::string again;
  for (const Op& op : read(out, 0)) again += op.bytes;
  PROPERTY(again == out);
  for (size_t i = 0; i < out.size(); ++i) {
    uint8_t b = uint8_t(out[i]);
    // Of the C0 controls only ESC and the console's five; no DEL.
    PROPERTY(b >= 0x20 || b == 0x1B || is_control(b));
    PROPERTY(b != 0x7F);
    if (encoding == GlyphEncoding::kRaw) {
      PROPERTY(b < 0x80 || b >= 0xA0);
    } else if (b >= 0x80) {
      // Well-formed UTF-8 of a glyph: no C1 control among the characters.
      size_t n = b >= 0xE0 ? 3 : 2;
      PROPERTY(b >= 0xC2 && b < 0xF0 && i + n <= out.size());
      uint32_t c = b & (n == 3 ? 0x0F : 0x1F);
      for (size_t k = 1; k < n; ++k) {
        PROPERTY((uint8_t(out[i + k]) & 0xC0) == 0x80);
        c = c << 6 | (uint8_t(out[i + k]) & 0x3F);
      }
      PROPERTY(c >= 0xA0 && (n == 2 || c >= 0x800));
      i += n - 1;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<Op> whole = read(stream, 0);
  PROPERTY(read(stream, uint8_t(data[0] | 1)) == whole);
  check_sent(sent(stream, GlyphEncoding::kUtf8), GlyphEncoding::kUtf8);
  check_sent(sent(stream, GlyphEncoding::kRaw), GlyphEncoding::kRaw);
  return 0;
}
