#include "support/step_sites.h"

#include <stdio.h>

#include <sstream>
#include <stdexcept>

namespace step_sites {

namespace {

std::string output_of(const std::string& command) {
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) throw std::runtime_error("cannot run " + command);
  std::string out;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  if (pclose(pipe) != 0) throw std::runtime_error(command + " failed");
  return out;
}

}  // namespace

std::string disassemble(const std::string& objdump, const std::string& options,
                        const std::string& binary) {
  return output_of(objdump + " -d -C " + options + " '" + binary + "'");
}

std::vector<uint64_t> return_points(const std::string& disassembly, const std::string& name) {
  // An instruction line is "  <address>:\t<bytes>\t<instruction>"; a line
  // that only carries on the bytes of a long instruction has no third field.
  // A host marks each step by a call of its own marker; the DOS program
  // calls each step through a wrapper of its own.
  const std::string markers[] = {"step_site<&huecoat::" + name, "called_step<&huecoat::" + name};
  std::vector<uint64_t> points;
  bool after_call = false;
  std::istringstream lines(disassembly);
  std::string line;
  while (std::getline(lines, line)) {
    size_t colon = line.find(":\t");
    if (colon == std::string::npos) continue;
    size_t bytes_end = line.find('\t', colon + 2);
    if (bytes_end == std::string::npos) continue;
    uint64_t address = std::stoull(line.substr(0, colon), nullptr, 16);
    if (after_call) points.push_back(address);
    std::string instruction = line.substr(bytes_end + 1);
    after_call = false;
    if (instruction.rfind("call", 0) != 0) continue;
    for (const std::string& callee : markers) {
      size_t at = instruction.find(callee);
      if (at == std::string::npos) continue;
      char next = instruction[at + callee.size()];
      if (next == ',' || next == '>') after_call = true;
    }
  }
  return points;
}

uint64_t symbol(const std::string& objdump, const std::string& binary, const std::string& name) {
  std::istringstream lines(output_of(objdump + " -t '" + binary + "'"));
  std::string line;
  while (std::getline(lines, line)) {
    size_t end = line.find_last_not_of(' ');
    size_t start = line.find_last_of(" \t", end);
    if (start != std::string::npos && line.substr(start + 1, end - start) == name)
      return std::stoull(line.substr(0, line.find(' ')), nullptr, 16);
  }
  return 0;
}

}  // namespace step_sites
