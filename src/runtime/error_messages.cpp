/*
 * Expands the error list into a table and finds a message by a linear search, so a new row there
 * needs no change here.
 */
#include "runtime/run_time_error.h"

namespace huecoat {

namespace {

struct MessageRow {
  uint8_t number;
  const char* text;
};

constexpr MessageRow kMessages[] = {
#define HUECOAT_ERROR_ROW(name, number, text) {number, text},
    HUECOAT_RUN_TIME_ERRORS(HUECOAT_ERROR_ROW)
#undef HUECOAT_ERROR_ROW
};

ByteString from_c_string(const char* text) {
  uint16_t length = 0;
  while (text[length] != 0) ++length;
  return ByteString{reinterpret_cast<const uint8_t*>(text), length};
}

}  // namespace

ByteString error_message(RunTimeError number) {
  for (const MessageRow& row : kMessages)
    if (row.number == number) return from_c_string(row.text);
  // This second call ends because 255 has a row; 8 has none and gives "Unprintable error".
  return error_message(kUnprintableError);
}

}  // namespace huecoat
