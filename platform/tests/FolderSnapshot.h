#pragma once
// Test helper: every file under a folder with its bytes, and every folder (as an empty
// text under its name with a trailing "/"), to show that a run changed no byte.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace platform::tests {

inline std::map<std::string, std::string> FolderSnapshot(const std::string& folder) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string name = fs::relative(entry.path(), folder).string();
    if (entry.is_directory()) {
      files[name + "/"] = "";
    } else {
      std::ifstream in(entry.path(), std::ios::binary);
      files[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return files;
}

}  // namespace platform::tests
