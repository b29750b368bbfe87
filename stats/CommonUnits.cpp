/*
 * Maintains the numbered unit names in `alldw`. An import narrows step by step: ImportWorkbook
 * gets a file, ImportWorkbookFile reads its first sheet, ImportSheet filters the rows, and
 * StoreUnit writes each accepted one at once. The table is left alone until the sheet has been
 * read, and names that do not fit are collected and told in one message after the last row.
 */
#include "stats/CommonUnits.h"

#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"
#include "stats/DataTableLayout.h"
#include "stats/TmainData.h"
#include "stats/UnitNumberRanges.h"
#include "stats/WorkbookChoice.h"

namespace stats {
CommonUnits::CommonUnits(TmainData& main) : main_(main) {}

void CommonUnits::Show() { main_.alldw.Open(); }

bool CommonUnits::Editing() const {
  const platform::TDataSetState state = main_.alldw.State();
  return state == platform::dsEdit || state == platform::dsInsert;
}

void CommonUnits::Close() {
  if (main_.alldw.Active()) main_.alldw.First();
}

void CommonUnits::DeleteCurrent() {
  korvel::TKORVELTable& alldw = main_.alldw;
  if (alldw.Active() && !alldw.IsEmpty()) alldw.Delete();
}

bool CommonUnits::ClearAll() {
  static const std::string kQuestion =
      platform::Gbk("\r\n  删 除 全 部 公 用 单 位    \r\n\r\n    是 否 继 续 进 行 ! ?\r\n\r\n");
  static const std::string kCaption = platform::Gbk("系统提示");
  if (platform::Dialogs().MessageBox(kQuestion, kCaption, platform::MessageButtons::OkCancel,
                                     platform::MessageIcon::Warning) != platform::MessageAnswer::Ok)
    return false;
  korvel::TKORVELTable& alldw = main_.alldw;
  alldw.Open();
  // Going back to the first record after every delete makes the loop independent of where Delete
  // leaves the cursor. It ends at once for an empty table.
  for (alldw.First(); !alldw.IsEmpty(); alldw.First()) alldw.Delete();
  return true;
}

bool CommonUnits::ImportWorkbook(const std::function<void()>& beforeReading) {
  static const std::string kFilter = platform::Gbk("Excel公用单位定义文件(*.XLS)|*.XLS");
  const std::optional<std::string> file = ChooseXlsWorkbook(kFilter);
  if (!file) return false;
  if (beforeReading) beforeReading();
  return ImportWorkbookFile(*file);
}

bool CommonUnits::ImportWorkbookFile(const std::string& winPath) {
  const std::optional<platform::XlsSheet> sheet = platform::ReadFirstXlsSheet(winPath);
  if (!sheet) return false;
  ImportSheet(*sheet);
  return true;
}

void CommonUnits::ImportSheet(const platform::XlsSheet& sheet) {
  static const std::string kName = platform::Gbk("单位");
  main_.alldw.Open();
  const size_t width = static_cast<size_t>(main_.alldw.FieldByName(kName)->Size());
  const bool numbered = sheet.columns >= 2;
  int namesSeen = 0;
  std::vector<std::string> tooLong;
  for (int row = 1; row <= sheet.rows; ++row) {
    const std::string name(platform::TrimText(sheet.Cell(row, numbered ? sheet.columns : 1)));
    int64_t number = 0;
    // Text that gives no number counts as 0 and fails the range test below. In a single column the
    // counter advances for each non-empty name before the later tests, so a skipped row still uses
    // up a number: a unit, the summary name and another unit get 1, 2 (skipped) and 3.
    if (numbered) number = platform::TextToInt(sheet.Cell(row, 1)).value_or(0);
    else if (!name.empty()) number = ++namesSeen;
    // The key is a word: a larger number names no unit this list can hold.
    if (number < 1 || number > kHighestUnitNumber || name.empty() || name == SummaryUnitName()) continue;
    // A name the list cannot hold whole is not cut: it is left out and named.
    if (name.size() > width) {
      tooLong.push_back(std::to_string(number) + "." + name);
      continue;
    }
    StoreUnit(static_cast<int>(number), name);
  }
  if (!tooLong.empty()) TellNamesTooLong(tooLong, width);
}

void CommonUnits::TellNamesTooLong(const std::vector<std::string>& units, size_t width) {
  static const std::string kBefore = platform::Gbk("“单位”最多容纳 "), kMiddle = platform::Gbk(" 个字节("),
                           kAfter = platform::Gbk(" 个汉字)，以下单位名过长，未导入:");
  std::string message = kBefore + std::to_string(width) + kMiddle + std::to_string(width / 2) + kAfter;
  for (const std::string& unit : units) message += "\r\n" + unit;
  platform::Dialogs().ShowMessage(message);
}

void CommonUnits::StoreUnit(int number, const std::string& name) {
  static const std::string kNumber = platform::Gbk("编号");
  static const std::string kName = platform::Gbk("单位");
  korvel::TKORVELTable& alldw = main_.alldw;
  alldw.Open();
  // A number that occurs twice in a sheet is found here the second time, so the later row's name
  // wins and no second record is added. The key field is set for a new record only.
  if (alldw.FindKey({platform::Variant(number)})) {
    alldw.Edit();
  } else {
    alldw.Append();
    alldw.FieldByName(kNumber)->SetAsInteger(number);
  }
  alldw.FieldByName(kName)->SetAsString(name);
  alldw.Post();
}

}  // namespace stats
