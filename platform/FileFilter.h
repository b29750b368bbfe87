#pragma once
// The filter text of a file dialog as the programs write it: description and pattern
// list alternating, separated by "|"; patterns within a list separated by ";"
// ("音乐文件(*.mid)|*.mid|所有文件|*.*"). A description left without a pattern list
// at the end is ignored, as the file dialogs do.

#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct FileFilter {
  std::string description;
  std::vector<std::string> patterns;
  bool operator==(const FileFilter&) const = default;
};

std::vector<FileFilter> ParseFileFilter(std::string_view filter);

}  // namespace platform
