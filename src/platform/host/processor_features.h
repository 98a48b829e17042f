// SPDX-License-Identifier: MIT
// What the processor offers the quick look, as each system already knows
// it: the processor is not asked again at every start (each question to it
// costs a virtual machine a trap to its host).
#pragma once

namespace huecoat {

// Whether the processor has AVX2 and the system keeps its registers.
bool processor_has_avx2();

}  // namespace huecoat
