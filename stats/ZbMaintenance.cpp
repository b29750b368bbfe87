/*
 * Maintains the sub-table definitions in main_.zb: fills its rows from definition files, edited
 * text or an Excel workbook, and deletes them. The table must be open, as Show leaves it, before
 * the import and delete commands run. Import and BatchImport go through ImportFile to ImportLines,
 * which ImportEdited also uses. ImportLines stores into zb's current row, so the position its
 * caller leaves decides what is overwritten. BatchImport and ExcelImport empty the table first and
 * build it anew.
 */
#include "stats/ZbMaintenance.h"

#include <optional>
#include <set>

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/text/DecimalDigits.h"
#include "platform/text/Gbk.h"
#include "stats/BdyText.h"
#include "stats/ExcelTitles.h"
#include "stats/TmainData.h"
#include "stats/ZbTable.h"

namespace stats {
namespace {

const std::string& Caption() {
  static const std::string kCaption = platform::Gbk("系统提示");
  return kCaption;
}

void Warn(const std::string& text) {
  platform::Dialogs().MessageBox(text, Caption(), platform::MessageButtons::Ok, platform::MessageIcon::Warning);
}

bool Confirm(const std::string& text, int defaultButton = 0) {
  return platform::Dialogs().MessageBox(text, Caption(), platform::MessageButtons::OkCancel,
                                        platform::MessageIcon::Warning, defaultButton) == platform::MessageAnswer::Ok;
}

// The sub-table number a batch file's name gives: the name without its extension as a
// plain decimal number a 16-bit 编号 holds; 0 when it is not one.
int BatchFileNumber(const std::string& name) {
  // Four characters go to the extension, so 5 to 9 leave one to five digits: 12.bdy gives 12,
  // while 123456.bdy has 10 characters and gives 0.
  if (name.size() <= 4 || name.size() > 9) return 0;
  return platform::Word16Number(std::string_view(name).substr(0, name.size() - 4));
}

}  // namespace

ZbMaintenance::ZbMaintenance(TmainData& main) : main_(main) {}

bool ZbMaintenance::Show() {
  static const std::string kNoSet = platform::Gbk("套表编号为空,请运行套表维护!");
  // A number that is not all digits would name a folder outside data\.
  if (!IsSetNumber(main_.setNo())) {
    platform::Dialogs().ShowMessage(kNoSet);
    return false;
  }
  korvel::TKORVELTable& zb = main_.zb;
  // -1 means there is no such file; the table has to exist before Open below.
  if (platform::WinGetFileAttributes(main_.SetFolder() + "zb.dat") == -1)
    CreateZbTable(zb, main_.exeDir(), main_.setNo());
  zb.SetFiltered(false);
  zb.Open();
  return true;
}

// Leaves zb open. It moves to the first row and returns true when there are definitions but the
// set's folder has no data.dat; a table that is not open gives false.
bool ZbMaintenance::Close() {
  korvel::TKORVELTable& zb = main_.zb;
  if (!zb.Active()) return false;
  zb.First();
  return !zb.IsEmpty() && platform::WinGetFileAttributes(main_.SetFolder() + "data.dat") == -1;
}

bool ZbMaintenance::HasNumber() {
  static const std::string kNoNumber = platform::Gbk("\r\n 子表编号不能为空 \r\n");
  static const std::string kNumber = platform::Gbk("编号");
  korvel::TKORVELTable& zb = main_.zb;
  const std::string number = zb.IsEmpty() ? std::string() : zb.FieldByName(kNumber)->AsString();
  if (!number.empty() && number != "0") return true;
  Warn(kNoNumber);
  return false;
}

bool ZbMaintenance::Import() {
  static const std::string kFilter = platform::Gbk("统计表定义文件(*.BDY)|*.bdy|所有文件|*.*");
  // Checked before the dialog, because the import writes into the current row and that row needs
  // its number.
  if (!HasNumber()) return false;
  bdyBatchFile_.clear();
  platform::FileRequest request;
  request.filter = kFilter;
  request.defaultExt = "bdy";
  request.initialDir = "c:\\";
  const std::optional<std::string> file = platform::Dialogs().FileDialog(request);
  return file && ImportFile(*file);
}

bool ZbMaintenance::ImportFile(std::string winPath) {
  if (platform::ExtractFileName(winPath).find('.') == std::string::npos) winPath += ".BDY";
  std::string bytes;
  // A missing or unreadable file ends here without a message; the warnings come from ImportLines.
  if (platform::WinGetFileAttributes(winPath) == -1 || !platform::ReadWholeFile(winPath, bytes)) return false;
  return ImportLines(SplitBdyLines(bytes), true);
}

std::vector<std::string> ZbMaintenance::EditText() {
  bdyBatchFile_.clear();
  korvel::TKORVELTable& zb = main_.zb;
  // An empty zb has no row to read, so the lines of a default BdyRow are returned.
  return WriteBdyLines(zb.IsEmpty() ? BdyRow{} : ReadZbRow(zb));
}

bool ZbMaintenance::ImportEdited(const std::vector<std::string>& lines) {
  static const std::string kSave = platform::Gbk("\r\n 是否保存修改的表定义文件? \r\n");
  if (!Confirm(kSave)) return false;
  // ImportLines appends no row for edited text, so HasNumber must first make sure that there is
  // one.
  return HasNumber() && ImportLines(lines, false);
}

bool ZbMaintenance::ImportLines(const std::vector<std::string>& lines, bool fromFile) {
  static const std::string kNoDefinition = platform::Gbk("\r\n 文件中没有表定义，子表未改变 \r\n");
  // Parsing and the size check both come before Append and StoreZbRow, so a refused text leaves zb
  // as it was.
  const std::optional<BdyRow> row = ParseBdyLines(lines);
  if (!row) {
    Warn(kNoDefinition);
    return false;
  }
  if (const std::string refusal = BdySizeRefusal(*row); !refusal.empty()) {
    Warn(refusal);
    return false;
  }
  korvel::TKORVELTable& zb = main_.zb;
  if (fromFile && zb.IsEmpty()) zb.Append();
  StoreZbRow(zb, *row);
  return true;
}

// Deletes the first row until none is left. It reaches only the rows a filter lets through, so
// both callers switch the filter off first.
void ZbMaintenance::DeleteAllRows() {
  korvel::TKORVELTable& zb = main_.zb;
  // After a delete the dataset tells emptiness only once it moved again.
  for (zb.First(); !zb.Eof(); zb.First()) zb.Delete();
}

void ZbMaintenance::BatchImport() {
  static const std::string kNotFound = platform::Gbk("\r\n表 定 义 文 件 未 找 到 !\r\n");
  static const std::string kNumber = platform::Gbk("编号");
  korvel::TKORVELTable& zb = main_.zb;
  const std::optional<std::string> folder = platform::Dialogs().SelectFolder({});
  if (folder) {
    const std::string dir = platform::ExcludeTrailingBackslash(*folder);
    const std::vector<platform::WinFindData> found = platform::WinFindFiles(dir + "\\*.bdy");
    // Checked before anything is deleted: a folder without definition files leaves zb unchanged.
    if (found.empty()) {
      Warn(kNotFound);
      return;
    }
    zb.SetFiltered(false);
    DeleteAllRows();
    std::set<int> taken;  // 03.bdy after 3.bdy would repeat the key
    for (const platform::WinFindData& file : found) {
      const int number = BatchFileNumber(file.Name);
      // The insert has to come last: a folder named 03.bdy is turned away before it, and so does
      // not use up the number 3 for the file 3.bdy.
      if (number <= 0 || (file.Attributes & platform::kFileAttributeDirectory) || !taken.insert(number).second)
        continue;
      // The numbered row is posted first, so that ImportFile finds a current row to store the
      // definition into; a file that is refused leaves the row with just its number.
      zb.Append();
      zb.FieldByName(kNumber)->SetAsInteger(number);
      zb.Post();
      bdyBatchFile_ = dir + "\\" + file.Name;
      ImportFile(bdyBatchFile_);
    }
    bdyBatchFile_.clear();
  }
  zb.First();
}

void ZbMaintenance::ExcelImport() {
  static const std::string kWarning = platform::Gbk("\r\n 警 告：该 操 作 会 清 空 当 表 套 表 表 定 义 ! \r\n");
  static const std::string kFilter = platform::Gbk("Excel表定义文件(*.XLS)|*.xls|所有文件|*.*");
  static const std::string kFailed =
      platform::Gbk("初始化Excel失败，可能没装Excel，或者其他错误；请重起再试。");
  static const std::string kNumber = platform::Gbk("编号");
  static const std::string kTitle = platform::Gbk("表名");
  static const std::string kHeads = platform::Gbk("宾栏");
  static const std::string kRemark = platform::Gbk("注释");
  static const std::string kHeadsStart = platform::Gbk("数字起止时间:,");
  static const std::string kRemarkText = platform::Gbk("补充资料:") + "\r\n";
  // The only question here that passes 1 as its default button; after an Ok, a readable workbook
  // replaces all current definitions.
  if (!Confirm(kWarning, 1)) return;
  platform::FileRequest request;
  request.filter = kFilter;
  request.defaultExt = "xls";
  request.initialDir = "c:\\";
  const std::optional<std::string> file = platform::Dialogs().FileDialog(request);
  if (!file) return;
  // The whole workbook is read before a row goes: one that cannot be read leaves zb.
  const std::optional<std::vector<SheetTitle>> titles = ReadExcelTitles(*file);
  if (!titles) {
    platform::Dialogs().ShowMessage(kFailed);
    return;
  }
  korvel::TKORVELTable& zb = main_.zb;
  zb.SetFiltered(false);
  DeleteAllRows();
  // Rows are numbered from 1 in the order of the titles, whatever numbers zb held before: three
  // titles give 1, 2 and 3.
  int number = 1;
  for (const SheetTitle& title : *titles) {
    zb.Append();
    zb.FieldByName(kNumber)->SetAsInteger(number++);
    zb.FieldByName(kTitle)->SetAsString(title.title);
    zb.FieldByName(kHeads)->SetAsString(kHeadsStart + title.label + "\r\n");
    zb.FieldByName(kRemark)->SetAsString(kRemarkText);
    zb.Post();
  }
}

bool ZbMaintenance::DeleteCurrent() {
  static const std::string kQuestion =
      platform::Gbk("\r\n 删除子表将引起所有单位本子表数据的丢失   \r\n\r\n          否继续进行!?");
  korvel::TKORVELTable& zb = main_.zb;
  // Emptiness is tested first, so no question appears when there is nothing to delete.
  if (zb.IsEmpty() || !Confirm(kQuestion)) return false;
  zb.Delete();
  return true;
}

}  // namespace stats
