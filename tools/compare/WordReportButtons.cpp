/*
 * Turns a button click into a saved report: the click disables the buttons, Report runs a writer
 * over a fresh document and turns exceptions into a false result, and SaveAndOpen stores and opens
 * what was written. stop_ links two clicks: the hook that Report hands to the writer lets window
 * events run, so a second click can enter btn_Word_LXClick while the first is still inside Report,
 * and the hook then returns the flag it set.
 */
#include "tools/compare/WordReportButtons.h"

#include <cstdlib>
#include <ctime>
#include <exception>
#include <string>
#include <utility>

#include "platform/documents/DocxWriter.h"
#include "platform/errors/RefusalText.h"
#include "platform/files/WinPath.h"
#include "platform/system/ProgramStart.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/compare/QueryNotOpened.h"

namespace tools::compare {

namespace {

using platform::Gbk;

std::string LocalDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const auto twoDigits = [](int value) { return (value < 10 ? "0" : "") + std::to_string(value); };
  // For 7 March 2015 tm_year is 115 and tm_mon is 2, giving "2015" and "03"; the day 7 is padded
  // to "07".
  return std::to_string(local.tm_year + 1900) + Gbk("年") + twoDigits(local.tm_mon + 1) + Gbk("月") +
         twoDigits(local.tm_mday) + Gbk("日");
}

// The temporary folder (Linux form).
std::string TemporaryFolder() {
  const char* temp = std::getenv("TMPDIR");
  // An unset and an empty TMPDIR both fall back to /tmp.
  return temp && *temp ? temp : "/tmp";
}

// A new folder of its own under the temporary folder (Linux form); "" when none could be made.
std::string NewReportFolder() {
  std::string pattern = TemporaryFolder() + "/Duvex-XXXXXX";
  // mkdtemp replaces the X's in place, so it needs a writable buffer; the unique name keeps
  // reports of the same year and caption apart.
  return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

}  // namespace

std::string StopCaption() { return Gbk("停止"); }

WordReportButtons::WordReportButtons(platform::access::TADOConnection* connection, std::string year, Window window)
    : Today(LocalDate), connection_(connection), year_(std::move(year)), window_(std::move(window)) {}

void WordReportButtons::btn_Word_LXClick() {
  if (stop_) {
    stop_ = false;
    return;
  }
  window_.enableButtons(false);
  // enableButtons covers this button too, so it has to be enabled again afterwards.
  window_.enableLx(true);
  // The caption tells the two clicks apart: "停止" means a report is running and this click stops
  // it; with another caption the click starts one.
  if (window_.lxCaption() != StopCaption()) {
    window_.setLxCaption(StopCaption());
    stop_ = false;
    const bool written = Report(Gbk("分地区离休情况"), WriteUnitReport);
    // Cleared here because a flag left set would make the next click end at the check above.
    stop_ = false;
    if (!written) return;
  } else {
    stop_ = true;
  }
  window_.setLxCaption(Gbk("分地区离休情况"));
  window_.enableButtons(true);
}

void WordReportButtons::btn_Word_SimpleClick() {
  window_.enableButtons(false);
  if (Report(Gbk("统计主要数据"), WriteMainFigures)) window_.enableButtons(true);
}

void WordReportButtons::btn_Word_DescriptionClick() {
  window_.enableButtons(false);
  // Both writers fill one document; an exception from the first skips the second.
  const bool written = Report(Gbk("汇总表说明"), [](WordSelection& selection, const ReportContext& context) {
    WriteSummaryNote(selection, context);
    WriteSummaryAppendices(selection, context);
  });
  if (written) window_.enableButtons(true);
}

bool WordReportButtons::Report(const std::string& caption, const Writer& write) {
  // Each report owns its document, so a click re-entered through the step hook
  // never writes into another's.
  WordSelection selection;
  ReportContext context;
  context.connection = connection_;
  context.year = year_;
  context.today = Today();
  context.status = window_.status;
  context.stepThenStopped = [this] {
    if (window_.pendingEvents) window_.pendingEvents();
    return stop_;
  };
  bool written = true;
  try {
    write(selection, context);
  } catch (const QueryNotOpened&) {
    // The error box was shown before the throw, so none is added here.
    written = false;
  } catch (const std::exception& error) {
    tools::CDataOperate::ShowError(Gbk("写入报告“") + caption + Gbk("”"), error);
    written = false;
  }
  // A failed save shows its own box and does not change the result, so the buttons still come
  // back.
  SaveAndOpen(selection, caption);
  return written;
}

void WordReportButtons::SaveAndOpen(const WordSelection& selection, const std::string& caption) {
  const std::string folder = NewReportFolder();
  if (folder.empty()) {
    tools::CDataOperate::ShowError(Gbk("无法在临时文件夹“") + platform::Utf8ToGbk(TemporaryFolder()) +
                                   Gbk("”中建立报告的文件夹，报告未能保存。"));
    return;
  }
  const std::string path = platform::IncludeTrailingBackslash(platform::LinuxPathToWin(folder)) + year_ + caption + ".docx";
  std::string error;
  if (!platform::WriteDocx(selection.Document(), path, &error)) {
    tools::CDataOperate::ShowError(
        platform::RefusalText(Gbk("保存报告"), {platform::FaultKind::WriteFailed, path, {}, {}, {}, 0, error}));
    return;
  }
  // Set only after the write succeeded; a failed save leaves the previous report's path.
  lastDocument_ = path;
  // The desktop's opener starts also when no program takes the document: the saved
  // file is then named, so the user finds it.
  const bool hasProgram = platform::HasDocumentProgram(platform::kDocxMediaType);
  if (hasProgram && platform::OpenDocument(path)) return;
  const std::string saved = Gbk("报告已保存为“") + platform::ShownPath(path) + Gbk("”");
  if (window_.status) window_.status(saved);
  tools::CDataOperate::ShowError(saved + (hasProgram ? Gbk("，但未能打开它。")
                                                     : Gbk("，但本机没有打开 Word 文档（.docx）的程序，未能打开它。")));
}

}  // namespace tools::compare
