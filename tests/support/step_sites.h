// Where the command flow's steps return to, read from the built program with
// objdump, so that tests can check the offset an error report names against
// the machine code rather than against a number written down.
#pragma once
#include <stdint.h>

#include <string>
#include <vector>

namespace step_sites {

// `objdump -d -C <options> <binary>`.
std::string disassemble(const std::string& objdump, const std::string& options,
                        const std::string& binary);

// The address of the instruction after each call of the flow's step `name`
// ("open_input"): the point that the call returns to.
std::vector<uint64_t> return_points(const std::string& disassembly, const std::string& name);

// The value of a symbol in the binary's symbol table; 0 when there is none.
uint64_t symbol(const std::string& objdump, const std::string& binary, const std::string& name);

}  // namespace step_sites
