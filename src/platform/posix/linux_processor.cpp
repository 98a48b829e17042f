// SPDX-License-Identifier: MIT
// The processor's features as the GNU C library found them at the start,
// when it chose its own string functions (version 2.33 and later tell
// them): asked of the processor itself, they cost a dozen questions at
// every start, each a trap to the host of a virtual machine.
#include <limits.h>  // the C library's version

#include "platform/host/processor_features.h"

#if defined(__x86_64__) && defined(__GLIBC_PREREQ)
#if __GLIBC_PREREQ(2, 33)
#include <sys/platform/x86.h>
#define HUECOAT_LIBRARY_KNOWS_FEATURES 1
#endif
#endif

namespace huecoat {

#if defined(HUECOAT_LIBRARY_KNOWS_FEATURES)
bool processor_has_avx2() {
  return CPU_FEATURE_ACTIVE(AVX2);
}
#elif defined(__x86_64__)
bool processor_has_avx2() {
  return __builtin_cpu_supports("avx2");
}
#else
bool processor_has_avx2() {
  return false;
}
#endif

}  // namespace huecoat
