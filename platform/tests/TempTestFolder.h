#pragma once
// Test helper: a fresh folder under /tmp (or another folder), removed with everything
// in it when the helper goes; names inside it in Linux and in Windows form.

#include <linux/magic.h>
#include <stdlib.h>
#include <sys/vfs.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/files/WinPath.h"

namespace platform {

// The folder of a memory file system (tmpfs) to make test folders in, empty where the
// system has none: its files refuse some kinds of read a disk's files take.
inline std::string MemoryFileSystemFolder() {
  struct statfs fs;
  if (::statfs("/dev/shm", &fs) != 0 || fs.f_type != TMPFS_MAGIC) return "";
  return "/dev/shm";
}

class TempTestFolder {
 public:
  explicit TempTestFolder(const std::string& parent = "/tmp") {
    std::string tmpl = parent + "/korveltestXXXXXX";
    path_ = ::mkdtemp(tmpl.data());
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
