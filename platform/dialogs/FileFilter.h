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

// The text a file dialog shows for one filter, naming the patterns once, blank-
// separated in brackets at its end (where the dialog reads them from). A description
// that already ends in its own patterns in brackets ("Excel 文件(*.xlsx)", also with
// ";" between them or in another letter case) has them in its brackets' place; any
// other description gets them appended after a blank ("所有文件 (*.*)").
std::string FilterLabel(const FileFilter& filter);

}  // namespace platform
