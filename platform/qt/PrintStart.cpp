/*
 * Gets a print job running on the shared SuitePrinter, first asking the user for a PDF file when
 * that printer has nowhere to print. The chosen file is stored in the printer itself, and both the
 * start and the message after a failed start read it from there. Dialogs deal in GBK texts and
 * Windows paths, while the printer takes Linux paths.
 */
#include "platform/qt/PrintStart.h"

#include <QDir>

#include "platform/dialogs/DialogService.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WinPath.h"
#include "platform/qt/SuitePrinter.h"
#include "platform/text/Gbk.h"

namespace platform {
namespace {

const std::string& Caption() {
  static const std::string caption = Gbk("打印");
  return caption;
}

// The PDF file offered: the one printed into last, else the title's name in the home
// folder.
std::string OfferedPdfFile(const std::string& title) {
  const std::string last = SuitePrinter::Instance().PdfFile();
  if (!last.empty()) return LinuxPathToWin(last);
  const std::string home = QDir::homePath().toStdString();
  // The title is GBK and the home path UTF-8, so the title is converted before the two are joined;
  // an empty title under /home/u gives /home/u/打印.pdf.
  return LinuxPathToWin(home + "/" + GbkToUtf8(title.empty() ? Caption() : title) + ".pdf");
}

// No printer: the user may name a PDF file to print into instead.
bool ChoosePdfFile(const std::string& title) {
  static const std::string kNoPrinter = Gbk("没有可用的打印机。\r\n\r\n是否打印到PDF文件?");
  static const std::string kFileTitle = Gbk("打印到PDF文件");
  static const std::string kFilter = Gbk("PDF文件(*.pdf)|*.pdf");
  if (Dialogs().MessageBox(kNoPrinter, Caption(), MessageButtons::YesNo, MessageIcon::Question) != MessageAnswer::Yes)
    return false;
  FileRequest request;
  request.save = true;
  request.title = kFileTitle;
  request.filter = kFilter;
  request.defaultExt = "pdf";
  const std::string offered = OfferedPdfFile(title);
  request.initialDir = ExtractFileDir(offered);
  request.fileName = offered;
  request.overwritePrompt = true;
  const std::optional<std::string> chosen = Dialogs().FileDialog(request);
  if (!chosen) return false;
  // This also switches the printer to PDF output, so HasDestination holds when BeginDoc checks it
  // again.
  SuitePrinter::Instance().SetPdfFile(WinPathToLinux(*chosen));
  return true;
}

// Works after a failed BeginDoc because Renew carries the file name over to the new printer
// object; an empty name means the job was meant for a printer.
std::string CannotStart() {
  static const std::string kFileBefore = Gbk("打印文件("), kFileAfter = Gbk(")无法写入，请另选文件后再打印!");
  static const std::string kPrinter = Gbk("打印机无法开始打印，请检查打印机后再打印!");
  const std::string file = SuitePrinter::Instance().PdfFile();
  return file.empty() ? kPrinter : kFileBefore + ShownPath(LinuxPathToWin(file)) + kFileAfter;
}

}  // namespace

bool StartPrint(const std::string& title) {
  SuitePrinter& printer = SuitePrinter::Instance();
  // A "no" or a cancelled file dialog ends here without a further message.
  if (!printer.HasDestination() && !ChoosePdfFile(title)) return false;
  if (printer.BeginDoc(title)) return true;
  Dialogs().MessageBox(CannotStart(), Caption(), MessageButtons::Ok, MessageIcon::Warning);
  return false;
}

}  // namespace platform
