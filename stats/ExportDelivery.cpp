/*
 * Both exports take one route: AskPath turns a suggested name into an optional path, and Deliver
 * runs the writer passed to it and opens the result. The optional keeps a cancelled question apart
 * from a failed write. Each writer shows its own message before returning false, because Deliver
 * only passes the outcome on.
 */
#include "stats/ExportDelivery.h"

#include <cstdlib>
#include <functional>
#include <optional>

#include "platform/dialogs/DialogService.h"
#include "platform/documents/XlsxWriter.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WinPath.h"
#include "platform/system/ProgramStart.h"
#include "platform/text/Gbk.h"

namespace stats {
namespace {

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  return platform::LinuxPathToWin(home && *home ? home : "/");
}

std::optional<std::string> AskPath(const std::string& name, const std::string& extension, const std::string& filter) {
  platform::FileRequest request;
  request.save = true;
  request.filter = filter;
  request.defaultExt = extension;
  request.initialDir = HomeFolder();
  request.fileName = ExportFileName(name, extension);
  request.overwritePrompt = true;
  return platform::Dialogs().FileDialog(request);
}

// Opened means that the write succeeded and the path was handed to OpenDocument. The writer is
// called before Deliver returns, so callers may capture their arguments by reference.
ExportOutcome Deliver(const std::optional<std::string>& path, const std::function<bool(const std::string&)>& write) {
  if (!path) return ExportOutcome::Cancelled;
  if (!write(*path)) return ExportOutcome::Failed;
  platform::OpenDocument(*path);
  return ExportOutcome::Opened;
}

}  // namespace

std::string ExportFileName(const std::string& name, const std::string& extension) {
  static const std::string kRefused = "\\/:*?\"<>|";
  std::string file;
  for (size_t i = 0; i < name.size(); ++i) {
    // The second byte of a GBK pair can equal "\" or "|", so pairs are copied before the refused
    // characters are looked up; otherwise half a character could become "_". The i++ here and the
    // loop's own ++i together step over both bytes. "a/b" with "xlsx" gives "a_b.xlsx".
    if (platform::IsGbkLeadPairAt(name, i)) {
      file += name.substr(i++, 2);
      continue;
    }
    file += kRefused.find(name[i]) == std::string::npos ? name[i] : '_';
  }
  return file + "." + extension;
}

ExportOutcome SaveWorkbook(const platform::Workbook& workbook, const std::string& name) {
  static const std::string kFilter = platform::Gbk("Excel 文件(*.xlsx)|*.xlsx");
  static const std::string kFailed = platform::Gbk("初始化Excel失败，可能没装Excel，或者其他错误；请重起再试。");
  return Deliver(AskPath(name, "xlsx", kFilter), [&](const std::string& path) {
    if (platform::WriteXlsx(workbook, path)) return true;
    platform::Dialogs().ShowMessage(kFailed);
    return false;
  });
}

ExportOutcome SaveDocument(const platform::DocxTable& table, const std::string& name) {
  static const std::string kFilter = platform::Gbk("Word 文件(*.docx)|*.docx");
  return Deliver(AskPath(name, "docx", kFilter), [&](const std::string& path) {
    std::string error;
    if (platform::WriteDocxTable(table, path, &error)) return true;
    platform::Dialogs().ReportError(platform::ShownPath(path) + ": " + platform::Utf8ToGbk(error));
    return false;
  });
}

}  // namespace stats
