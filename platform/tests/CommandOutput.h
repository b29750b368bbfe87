#pragma once
// What a shell command writes to its standard output, for tests that read a written
// document back with an outside tool (pdftotext, pdfinfo, pdffonts).

#include <array>
#include <cstdio>
#include <memory>
#include <string>

namespace platform::tests {

inline std::string CommandOutput(const std::string& command) {
  std::string output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return output;
  std::array<char, 4096> buffer;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0) output.append(buffer.data(), n);
  return output;
}

}  // namespace platform::tests
