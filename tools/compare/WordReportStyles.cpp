/*
 * Gives each report style its fixed alignment, colour, weight, size and font and passes the text
 * on to WordWriteLine or WordWriteRun. The pen keeps no state besides the selection, so the order
 * of calls alone decides the order of the text.
 */
#include "tools/compare/WordReportStyles.h"

#include "platform/text/Gbk.h"
#include "tools/compare/WordWriters.h"

namespace tools::compare {

namespace {

using platform::Gbk;

const std::string& ReportFont(const char* utf8) {
  // Converted once, on the first call; the references returned stay valid while the program runs.
  static const std::string fangsong = Gbk("仿宋_GB2312"), heiti = Gbk("黑体"), kaiti = Gbk("楷体_GB2312"),
                           title = Gbk("方正小标宋简体");
  const std::string name = utf8;
  if (name == "黑体") return heiti;
  if (name == "楷体_GB2312") return kaiti;
  if (name == "方正小标宋简体") return title;
  // A name not compared above also ends here, so a new font needs its own string and test.
  return fangsong;
}

// Shared by the styles other than Title, so that they stay the same size.
constexpr int kReportSize = 17;

}  // namespace

void ReportPen::Title(const std::string& text) {
  WordWriteLine(selection_, kCentred, kBlack, text, true, 22, ReportFont("方正小标宋简体"));
}
void ReportPen::Heading(const std::string& text) {
  WordWriteLine(selection_, kLeft, kBlack, text, true, kReportSize, ReportFont("黑体"));
}
// Heading's look, written through WordWriteRun instead of WordWriteLine.
void ReportPen::KeyRun(const std::string& text) {
  WordWriteRun(selection_, kLeft, kBlack, text, true, kReportSize, ReportFont("黑体"));
}
void ReportPen::Body(const std::string& text, int alignment) {
  WordWriteLine(selection_, alignment, kBlack, text, false, kReportSize, ReportFont("仿宋_GB2312"));
}
void ReportPen::BodyRun(const std::string& text) {
  WordWriteRun(selection_, kLeft, kBlack, text, false, kReportSize, ReportFont("仿宋_GB2312"));
}
void ReportPen::Red(const std::string& text) {
  WordWriteLine(selection_, kLeft, kRed, text, false, kReportSize, ReportFont("仿宋_GB2312"));
}
void ReportPen::RedRun(const std::string& text) {
  WordWriteRun(selection_, kLeft, kRed, text, false, kReportSize, ReportFont("仿宋_GB2312"));
}
void ReportPen::Sub(const std::string& text) {
  WordWriteRun(selection_, kLeft, kBlack, text, true, kReportSize, ReportFont("楷体_GB2312"));
}
// Sub without the bold, for the figure reference that follows a Sub title.
void ReportPen::Ref(const std::string& text) {
  WordWriteRun(selection_, kLeft, kBlack, text, false, kReportSize, ReportFont("楷体_GB2312"));
}
void ReportPen::Blank(int alignment, const char* fontUtf8) {
  WordWriteLine(selection_, alignment, kBlack, "", false, kReportSize, ReportFont(fontUtf8));
}
void ReportPen::Caption(const std::string& text) {
  WordWriteLine(selection_, kCentred, kBlack, text, false, kReportSize, ReportFont("仿宋_GB2312"));
}
// For n = 1 the caption reads "图1"; the text above it is left-aligned, the rest centred.
void ReportPen::Figure(int n, const std::string& text) {
  Body(text);
  Blank(kCentred, "仿宋_GB2312");
  Blank(kCentred, "仿宋_GB2312");
  Caption(Gbk("图") + std::to_string(n));
}

}  // namespace tools::compare
