/*
 * Carries a workbook from a stored template to a filled file: the template's bytes are written to
 * temp.xlsx, read back as a workbook, filled through WorkbookOutput and saved over the same path.
 * Printing stops there and returns the workbook, while the address book and the register export go
 * on to open the file and so first check that a program for it is registered. A failed read, write
 * or open shows its message where it occurs and comes back as false or an empty optional. The rows
 * come from the shared connection, and the progress callback is handed on to the filling.
 */
#include "tools/cover_register/WorkbookJobs.h"

#include <cstdlib>
#include <ctime>

#include "platform/dialogs/DialogService.h"
#include "platform/documents/XlsxReader.h"
#include "platform/documents/XlsxWriter.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinPath.h"
#include "platform/system/ProgramStart.h"
#include "platform/text/Gbk.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/TemplateTable.h"

namespace tools::cover_register {

namespace {

using platform::Gbk;

void ShowReadFailed() { platform::Dialogs().ShowMessage(Gbk("读取文件失败")); }

std::string ThisYear() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900, so 115 gives "2015"; the year is that of the local time zone.
  return std::to_string(local.tm_year + 1900);
}

}  // namespace

WorkbookJobs::WorkbookJobs(std::string exeDir, platform::access::TADOConnection* shared, std::function<void()> step)
    : exeDir_(std::move(exeDir)), shared_(shared), step_(std::move(step)) {}

std::string WorkbookJobs::TemporaryWorkbookPath() {
  const char* folder = std::getenv("TMPDIR");
  // An unset and an empty TMPDIR both fall back to /tmp. The file name is fixed, so a print or an
  // address book overwrites the one before.
  return platform::IncludeTrailingBackslash(platform::LinuxPathToWin(folder && *folder ? folder : "/tmp")) +
         "temp.xlsx";
}

bool WorkbookJobs::WorkbookProgramThere() {
  Step();
  if (platform::HasDocumentProgram(platform::kXlsxMediaType)) return true;
  platform::Dialogs().ShowMessage(Gbk("没有安装Excel"));
  return false;
}

std::optional<platform::Workbook> WorkbookJobs::LoadTemplate(platform::access::TADOConnection& connection, int id,
                                                             const std::string& path) {
  const std::string bytes = TemplateBytes(connection, id);
  Step();
  std::optional<platform::Workbook> book;
  // The file is read only after the write succeeded; otherwise an older temp.xlsx could be taken
  // for the template.
  if (platform::ReplaceWholeFile(path, bytes)) book = platform::ReadXlsx(path);
  if (!book) ShowReadFailed();
  return book;
}

bool WorkbookJobs::Save(const platform::Workbook& book, const std::string& path) {
  std::string error;
  if (platform::WriteXlsx(book, path, &error)) return true;
  ShowReadFailed();
  return false;
}

bool WorkbookJobs::Open(const std::string& path) {
  if (platform::OpenDocument(path)) return true;
  ShowReadFailed();
  return false;
}

std::optional<platform::Workbook> WorkbookJobs::PreparePrint(bool registerMode,
                                                             const WorkbookOutput::CoverEdits& cover) {
  Step();
  const std::string path = TemporaryWorkbookPath();
  std::optional<platform::Workbook> book = LoadTemplate(*shared_, kPrintTemplate, path);
  if (!book) return std::nullopt;
  WorkbookOutput output(shared_, step_);
  const bool filled = registerMode ? output.FillRegisterPrint(*book, cover) : output.FillCoverPrint(*book, cover);
  // A fill that stopped early is not saved, so the file then still holds the bare template.
  if (!filled || !Save(*book, path)) return std::nullopt;
  return book;
}

bool WorkbookJobs::ShowAddressBook() {
  if (!WorkbookProgramThere()) return false;
  // The address book's template comes from the blank, which holds it as shipped.
  platform::access::TADOConnection blank;
  blank.SetConnectionString(AccessConnectionString(exeDir_ + "vkqblank.dll"));
  const std::string path = TemporaryWorkbookPath();
  std::optional<platform::Workbook> book = LoadTemplate(blank, kAddressBookTemplate, path);
  // The blank only supplies the template and can be closed before filling; the covers listed come
  // from the shared connection.
  blank.Close();
  if (!book) return false;
  if (!WorkbookOutput(shared_, step_).FillAddressBook(*book)) return false;
  if (!Save(*book, path) || !Open(path)) return false;
  platform::Dialogs().ShowMessage(Gbk("完成"));
  return true;
}

bool WorkbookJobs::SaveRegisterAsXls(RegisterKind kind, const std::string& unitName, const std::string& command) {
  if (!WorkbookProgramThere()) return false;
  const std::string path = RegisterWorkbookPath();
  std::optional<platform::Workbook> book =
      LoadTemplate(*shared_, kind == RegisterKind::LX ? kLxRegisterTemplate : kTxRegisterTemplate, path);
  if (!book) return false;
  // The heads are filled even when the statement then fails, as the user sees them.
  const bool filled = WorkbookOutput(shared_, step_).FillRegisterWorkbook(*book, kind, unitName, ThisYear(), command);
  if (!Save(*book, path)) return false;
  // Open stands first so that the workbook is opened even when the rows failed, while the result
  // still reports that failure.
  return Open(path) && filled;
}

}  // namespace tools::cover_register
