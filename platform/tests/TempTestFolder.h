#pragma once
// Test helper: a fresh folder under /tmp, removed with everything in it when the
// helper goes; names inside it in Linux and in Windows form.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/WinPath.h"

namespace platform {

class TempTestFolder {
 public:
  TempTestFolder() {
    char tmpl[] = "/tmp/korveltestXXXXXX";
    path_ = ::mkdtemp(tmpl);
  }
  ~TempTestFolder() { std::filesystem::remove_all(path_); }
  TempTestFolder(const TempTestFolder&) = delete;
  TempTestFolder& operator=(const TempTestFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string Linux(const std::string& name) const { return path_ + "/" + name; }
  std::string Win(const std::string& name) const { return LinuxPathToWin(Linux(name)); }
  void WriteText(const std::string& name, const std::string& text) const {
    std::ofstream(Linux(name), std::ios::binary) << text;
  }
  std::string ReadText(const std::string& name) const {
    std::ifstream in(Linux(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 private:
  std::string path_;
};

}  // namespace platform
