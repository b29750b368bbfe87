/*
 * Asks for a workbook through the file dialog and completes its name; a cancelled dialog and an
 * empty name both give nothing.
 */
#include "stats/WorkbookChoice.h"

#include "platform/dialogs/DialogService.h"
#include "platform/files/WinPath.h"

namespace stats {

std::string WithXlsExtension(const std::string& winPath) {
  // Only the file name counts: c:\my.dir\book becomes c:\my.dir\book.XLS, while a name ending in a
  // dot stays.
  return platform::ExtractFileName(winPath).find('.') == std::string::npos ? winPath + ".XLS" : winPath;
}

std::optional<std::string> ChooseXlsWorkbook(const std::string& filter) {
  platform::FileRequest request;
  request.filter = filter;
  request.initialDir = "c:\\";
  const std::optional<std::string> file = platform::Dialogs().FileDialog(request);
  if (!file || file->empty()) return std::nullopt;
  return WithXlsExtension(*file);
}

}  // namespace stats
