/*
 * Does the database and file work of a comparison in separate steps that rely on their order. The
 * template files come first, the year rows feed books A and B, the check pass then changes the
 * difference book, and WriteBooksBack comes last so that those changes reach the disk. Both file
 * steps take their names from kComparisonTemplates, so a finished book replaces the template file
 * written earlier.
 */
#include "tools/compare/ComparisonRun.h"

#include <exception>
#include <utility>

#include "platform/access/SqlQuoting.h"
#include "platform/dataset/TField.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WholeFile.h"
#include "platform/text/DecimalDigits.h"
#include "platform/text/Gbk.h"
#include "tools/compare/CDataOperate.h"
#include "tools/compare/CheckReport.h"

namespace tools::compare {

using platform::Gbk;

// WriteBooksBack pairs its books with these entries by index, so a change of order here must be
// made there too.
const ComparisonTemplate kComparisonTemplates[3] = {
    {"离退休干部统计样表A", "TemplateA.xlsx"},
    {"离退休干部统计样表B", "TemplateB.xlsx"},
    {"两年对比表", "TemplateMinus.xlsx"},
};

std::string ComparedRowSql(const ComparisonChoices& choices, ComparedSide side) {
  using platform::access::QuoteText;
  const bool sideA = side == ComparedSide::A;
  const std::string& year = sideA ? choices.yearA : choices.yearB;
  const std::string& number = sideA ? choices.unitNumberA : choices.unitNumberB;
  // The number becomes part of the table name, so anything but digits yields no statement, and
  // OpenComparedRow then asks nothing.
  if (!platform::AllDecimalDigits(choices.setNumber)) return "";
  // With an empty or non-numeric unit number the condition 1=0 keeps the statement valid: the
  // query can still open, but without a row.
  const std::string unit = platform::AllDecimalDigits(number) ? Gbk(" and 编号=") + number : std::string(" and 1=0");
  return "Select * From Data" + choices.setNumber + Gbk(" Where 统计年度=") + QuoteText(year) + Gbk(" and 套表编号=") +
         QuoteText(choices.setNumber) + unit;
}

namespace {

// A file the run could not write, named as the user knows it (the writer's own reason is
// the library's text, not the program's).
void ShowUnwritable(const std::string& winPath) {
  CDataOperate::ShowError(Gbk("无法建立文件：") + platform::ShownPath(winPath));
}

}  // namespace

std::string ComparedSideCaption(const ComparisonChoices& choices, ComparedSide side) {
  const bool sideA = side == ComparedSide::A;
  return (sideA ? "A" : "B") + Gbk(" (统计年度：") + (sideA ? choices.yearA : choices.yearB) + Gbk("，填报单位：") +
         (sideA ? choices.unitNameA : choices.unitNameB) + ")";
}

ComparisonRun::ComparisonRun(std::string exeDir, ConnectionSource connection)
    : exeDir_(std::move(exeDir)), connection_(std::move(connection)) {}

bool ComparisonRun::WriteTemplateFile(const ComparisonTemplate& book) const {
  const std::string name = Gbk(book.name);
  auto query = CDataOperate::OpenQuery(connection_(), "Select * From WebPumpOut Where TemplateName=" +
                                                          platform::access::QuoteText(name));
  if (!query) return false;
  // IsEmpty is tested first, so the field is looked at only when there is a row; a row with a null
  // template counts as a missing template.
  if (query->IsEmpty() || query->FieldByName("Template")->IsNull()) {
    CDataOperate::ShowError(Gbk("找不到模板：") + name);
    return false;
  }
  const std::vector<uint8_t> bytes = query->FieldByName("Template")->AsBytes();
  // The string is built from both ends of the byte range, so zero bytes inside the workbook do not
  // cut it short.
  if (!platform::ReplaceWholeFile(exeDir_ + book.file, std::string(bytes.begin(), bytes.end()))) {
    ShowUnwritable(exeDir_ + book.file);
    return false;
  }
  return true;
}

bool ComparisonRun::WriteTemplateFiles() const {
  // Files written before the failing one stay in the folder.
  for (const ComparisonTemplate& book : kComparisonTemplates)
    if (!WriteTemplateFile(book)) return false;
  return true;
}

std::unique_ptr<platform::access::TADOQuery> ComparisonRun::OpenComparedRow(const ComparisonChoices& choices,
                                                                            ComparedSide side) const {
  const std::string sql = ComparedRowSql(choices, side);
  if (sql.empty()) return nullptr;
  return CDataOperate::OpenQuery(connection_(), sql);
}

void ComparisonRun::WriteCheckReport(F1Workbook& a, F1Workbook& b, F1Workbook& difference,
                                     const ComparisonChoices& choices) const {
  try {
    // The namespace must be spelled out: inside the class the bare name finds this member, which
    // hides the free function.
    if (!tools::compare::WriteCheckReport(a, b, difference,
                                          {choices.yearB, choices.unitNumberB, choices.unitNameB, ReportTimeNow()},
                                          exeDir_))
      ShowUnwritable(exeDir_ + Gbk("比对结果.txt"));
  } catch (const std::exception& error) {
    // A count that is no whole number ends up here. The difference book then keeps the cells
    // filled so far, and the caller goes on normally.
    CDataOperate::ShowError(Gbk("写入比对结果"), error);
  }
}

void ComparisonRun::WriteBooksBack(F1Workbook& a, F1Workbook& b, F1Workbook& difference) const {
  // The order must be that of kComparisonTemplates.
  F1Workbook* const books[] = {&a, &b, &difference};
  for (int i = 0; i < 3; ++i) {
    const std::string file = exeDir_ + kComparisonTemplates[i].file;
    // Unlike the template step, a failure does not end the loop, so the other books are still
    // saved.
    if (!books[i]->Write(file)) ShowUnwritable(file);
  }
}

}  // namespace tools::compare
