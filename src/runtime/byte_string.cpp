/*
 * Supplies the run of blanks that padding is cut from, and the shared pointer to the DOS services,
 * null until use_dos_services sets it.
 */
#include "runtime/byte_string.h"

#include "platform/dos_services.h"

namespace huecoat {

// A text with 200 blanks is visited as runs of 80, 80 and 40.
const uint8_t kBlanks[80] = {
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
    ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
};

DosServices* dos_services_in_use = nullptr;

void use_dos_services(DosServices* s) {
  dos_services_in_use = s;
}

}  // namespace huecoat
