/*
 * Writes texts from the database into the cells of a loaded template and leaves reading and saving
 * the file to the caller. Heads are written by fixed address; a table is described as a RowsLayout
 * of first row, last designed row and column values, which FillRows runs against a statement. Both
 * Put forms end in the one that runs the progress callback and turns an address into a cell. A
 * missing sheet raises an error, while a statement that cannot be opened makes the fill return
 * false. Rows and letters follow the templates' layout and must change with it.
 */
#include "tools/cover_register/WorkbookOutput.h"

#include <stdexcept>
#include <utility>
#include <vector>

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"

namespace tools::cover_register {

namespace {

using platform::Gbk;

// A field's text; a null reads as the empty text.
std::string OutputFieldText(platform::TDataSet& row, const char* name) {
  // A column the statement did not return reads as empty too, so a misspelt name shows up as blank
  // cells, not as an error.
  platform::TField* field = row.FindField(Gbk(name));
  return field && !field->IsNull() ? field->AsString() : std::string();
}

using ColumnValue = std::function<std::string(platform::TDataSet&)>;

ColumnValue FieldColumn(const char* name) {
  // The lambda keeps the pointer, not a copy of the text, so the name must outlive the layout; the
  // string literals passed here do.
  return [name](platform::TDataSet& row) { return OutputFieldText(row, name); };
}

const std::string& FullWidthComma() {
  static const std::string comma = Gbk("，");
  return comma;
}

// 现享受待遇, 待遇批准时间 and 待遇批准文号 joined, as the print shows them.
std::string TreatmentJoined(platform::TDataSet& row) {
  // Both commas stay even when a part is empty: with no treatment, date or number stored the
  // result is two commas alone.
  return OutputFieldText(row, "现享受待遇") + FullWidthComma() + OutputFieldText(row, "待遇批准时间") + FullWidthComma() +
         OutputFieldText(row, "待遇批准文号");
}

// As the register workbook shows them: the approval date alone without a treatment.
std::string TreatmentOrDate(platform::TDataSet& row) {
  // Without a treatment the approval number is dropped as well: a date of 20100101 and any number
  // give just 20100101.
  if (OutputFieldText(row, "现享受待遇").empty()) return OutputFieldText(row, "待遇批准时间");
  return TreatmentJoined(row);
}

std::string DeadlineText(const std::string& year) { return Gbk("截止时间: ") + year + Gbk("年12月31日"); }

}  // namespace

// Where a statement's rows go: from `firstRow` down, rows after `lastDesignedRow`
// inserted; one column letter and value per written cell. Rows count from 1.
struct WorkbookOutput::RowsLayout {
  // The designed rows run from firstRow to lastDesignedRow inclusive, so 5 and 12 leave room for
  // eight records before rows are inserted.
  int firstRow;
  int lastDesignedRow;
  std::vector<std::pair<const char*, ColumnValue>> columns;
  // Rows this value leaves out (the address book's covers without a unit code).
  std::function<bool(platform::TDataSet&)> skip = {};
};

platform::Sheet& SheetNamed(platform::Workbook& book, const std::string& name) {
  // Names are compared byte for byte, so the caller must pass GBK; the first match is returned as
  // a reference into the workbook.
  for (platform::Sheet& sheet : book.sheets)
    if (sheet.name == name) return sheet;
  throw std::runtime_error(Gbk("模板中没有工作表：") + name);
}

WorkbookOutput::WorkbookOutput(platform::access::TADOConnection* connection, std::function<void()> step)
    : connection_(connection), step_(std::move(step)) {}

std::string WorkbookOutput::SendingDateText(const std::string& stored) {
  // substr throws when it starts past the end, so the start is tested first: "2015" gives 2015年月日
  // and an empty value 年月日.
  const auto part = [&stored](size_t from, size_t count) { return from < stored.size() ? stored.substr(from, count) : ""; };
  return part(0, 4) + Gbk("年") + part(4, 2) + Gbk("月") + part(6, 2) + Gbk("日");
}

std::string WorkbookOutput::CoverTitleText(const std::string& year) {
  std::string spaced;
  for (size_t i = 0; i < 4 && i < year.size(); ++i) spaced += std::string(1, year[i]) + " ";
  return spaced + Gbk("年离（退）休干部统计表");
}

void WorkbookOutput::Put(platform::Sheet& sheet, const std::string& address, const std::string& text) {
  if (step_) step_();
  // Addresses count from 1 and Cell from 0, so "F9" becomes Cell(8, 5).
  sheet.Cell(CDataOperate::CellRowOf(address) - 1, CDataOperate::CellColumnOf(address) - 1).text = text;
}

void WorkbookOutput::Put(platform::Sheet& sheet, int row, const std::string& columnLetters, const std::string& text) {
  // Only the column comes from the letters; the row is the caller's counter.
  Put(sheet, columnLetters + std::to_string(row), text);
}

bool WorkbookOutput::FillRows(platform::Sheet& sheet, const RowsLayout& layout, const std::string& sql) {
  const std::unique_ptr<CDataOperate::Query> query = CDataOperate::OpenQuery(connection_, sql);
  if (!query) return false;
  int row = layout.firstRow;
  for (query->First(); !query->Eof(); query->Next()) {
    // A skipped record does not advance the row counter, so the list has no gaps.
    if (layout.skip && layout.skip(*query)) continue;
    // With rows 5 to 12 designed, the ninth record reaches row 13 and is the first to insert one.
    if (row > layout.lastDesignedRow) sheet.InsertRowCopy(row - 1);
    // Empty values are written too, so a listed cell keeps no text it held before; columns not
    // listed are left alone.
    for (const auto& [column, value] : layout.columns) Put(sheet, row, column, value(*query));
    ++row;
  }
  return true;
}

bool WorkbookOutput::FillCoverPrint(platform::Workbook& book, const CoverEdits& cover) {
  platform::Sheet& sheet = SheetNamed(book, Gbk("封面"));
  Put(sheet, "A5", CoverTitleText(cover.year));
  Put(sheet, "A17", cover.year + Gbk("年9月"));
  // The own cover is the one numbered 1. The query is opened after the two titles are written, so
  // a failure leaves only those filled.
  const std::unique_ptr<CDataOperate::Query> own =
      CDataOperate::OpenQuery(connection_, Gbk("Select * From 封面信息 Where 序号=1"));
  if (!own) return false;
  Put(sheet, "F9", cover.unitName);
  // A long unit name is set left and, longer still, smaller, so it stays on its line.
  platform::CellFormat& look = sheet.Cell(8, 5).format;
  // The length is in bytes, and a Chinese character takes two in GBK. Over 13 characters the name
  // is set left in the template's size; 27 give 54 bytes and size 15, 30 give 60 and size 13, 33
  // give 66 and size 11.
  const size_t n = cover.unitName.size();
  if (n > 26) look.horizontal = platform::HorizontalAlign::Left;
  if (n > 52 && n <= 56) look.font.size = 15;
  if (n > 56 && n <= 64) look.font.size = 13;
  if (n > 64) look.font.size = 11;
  const bool found = !own->IsEmpty();
  // With no own cover each stored text is empty, which leaves the comma alone in F13 and 年月日 in
  // F12.
  const auto stored = [&](const char* name) { return found ? OutputFieldText(*own, name) : std::string(); };
  Put(sheet, "F10", stored("负责人"));
  Put(sheet, "F11", stored("填表人"));
  Put(sheet, "F13", stored("联系电话") + FullWidthComma() + stored("手机"));
  Put(sheet, "F12", SendingDateText(stored("报出时间")));
  SheetNamed(book, Gbk("省部级离休干部登记表")).hidden = true;
  SheetNamed(book, Gbk("省部级退休干部登记表")).hidden = true;
  return true;
}

bool WorkbookOutput::FillRegisterPrint(platform::Workbook& book, const CoverEdits& cover) {
  // All three sheets are looked up before a cell is written, so a template lacking one raises the
  // error with its cells untouched.
  platform::Sheet& lx = SheetNamed(book, Gbk("省部级离休干部登记表"));
  platform::Sheet& tx = SheetNamed(book, Gbk("省部级退休干部登记表"));
  SheetNamed(book, Gbk("封面")).hidden = true;
  const std::string unit = Gbk("填报单位（盖章）：") + cover.unitName;
  Put(lx, "A3", unit);
  Put(lx, "I3", DeadlineText(cover.year));
  const RowsLayout lxRows{5,
                          12,
                          {{"A", FieldColumn("序号")},
                           {"B", FieldColumn("姓名")},
                           {"C", FieldColumn("性别")},
                           {"D", FieldColumn("出生年月")},
                           {"E", FieldColumn("参加革命工作时间")},
                           {"F", FieldColumn("入党时间")},
                           {"G", FieldColumn("离休时间")},
                           {"H", FieldColumn("离休时工作单位及职务")},
                           {"I", TreatmentJoined},
                           {"J", FieldColumn("是否在京")}}};
  if (!FillRows(lx, lxRows, Gbk("Select * From 离休省级干部登记表 Order By 序号"))) return false;
  Put(tx, "A3", unit);
  Put(tx, "J3", DeadlineText(cover.year));
  const RowsLayout txRows{6,
                          13,
                          {{"A", FieldColumn("序号")},
                           {"B", FieldColumn("姓名")},
                           {"C", FieldColumn("性别")},
                           {"D", FieldColumn("出生年月")},
                           {"E", FieldColumn("参加工作时间")},
                           {"F", FieldColumn("入党时间")},
                           {"G", FieldColumn("退休时间")},
                           {"H", FieldColumn("职务")},
                           {"I", FieldColumn("级别")},
                           {"J", FieldColumn("单位名称")},
                           {"K", FieldColumn("单位性质")},
                           {"L", FieldColumn("是否在京")}}};
  return FillRows(tx, txRows, Gbk("Select * From 退休省级干部登记表 Order By 序号"));
}

// The first sheet is used whatever its name. CLng in the statement orders the stored texts as
// numbers, so set 7 comes before 31, where text order would reverse them.
bool WorkbookOutput::FillAddressBook(platform::Workbook& book) {
  if (book.sheets.empty()) throw std::runtime_error(Gbk("模板中没有工作表"));
  platform::Sheet& sheet = book.sheets.front();
  // Rows 3 to 23 hold 21 covers, and the 22nd inserts row 24. Columns C and D are not written.
  const RowsLayout rows{3,
                        23,
                        {{"A", FieldColumn("填报单位代码")},
                         {"B", FieldColumn("填报单位")},
                         {"E", FieldColumn("负责人")},
                         {"F", FieldColumn("填表人")},
                         {"G", FieldColumn("联系电话")},
                         {"H", FieldColumn("手机")}},
                        [](platform::TDataSet& row) { return OutputFieldText(row, "填报单位代码").empty(); }};
  // A cover without a unit code is not listed, so it is not ordered either: its empty
  // code would fail the ordering's conversion and stop the whole book.
  return FillRows(sheet, rows,
                  Gbk("Select * From 封面信息 Where 套表编号<>'' and 套表编号<>'0' and 填报单位代码<>'' "
                      "Order By CLng(套表编号), CLng(填报单位代码)"));
}

bool WorkbookOutput::FillRegisterWorkbook(platform::Workbook& book, RegisterKind kind, const std::string& unitName,
                                          const std::string& currentYear, const std::string& command) {
  const bool lx = kind == RegisterKind::LX;
  platform::Sheet& sheet = SheetNamed(book, Gbk(lx ? "省部级离休干部登记表" : "省部级退休干部登记表"));
  Put(sheet, "A3", Gbk("填报单位（盖章）：") + unitName);
  // The date stands one column further right than in the print, as 填报单位 takes column B here and
  // shifts the rest.
  Put(sheet, lx ? "J3" : "K3", DeadlineText(currentYear));
  const RowsLayout lxRows{5,
                          13,
                          {{"A", FieldColumn("序号")},
                           {"B", FieldColumn("填报单位")},
                           {"C", FieldColumn("姓名")},
                           {"D", FieldColumn("性别")},
                           {"E", FieldColumn("出生年月")},
                           {"F", FieldColumn("参加革命工作时间")},
                           {"G", FieldColumn("入党时间")},
                           {"H", FieldColumn("离休时间")},
                           {"I", FieldColumn("离休时工作单位及职务")},
                           {"J", TreatmentOrDate},
                           {"K", FieldColumn("是否在京")}}};
  const RowsLayout txRows{6,
                          14,
                          {{"A", FieldColumn("序号")},
                           {"B", FieldColumn("填报单位")},
                           {"C", FieldColumn("姓名")},
                           {"D", FieldColumn("性别")},
                           {"E", FieldColumn("出生年月")},
                           {"F", FieldColumn("参加工作时间")},
                           {"G", FieldColumn("入党时间")},
                           {"H", FieldColumn("退休时间")},
                           {"I", FieldColumn("职务")},
                           {"J", FieldColumn("级别")},
                           {"K", FieldColumn("单位名称")},
                           {"L", FieldColumn("单位性质")},
                           {"M", FieldColumn("是否在京")}}};
  const std::string& table = RegisterTableName(kind);
  // `command` must be the condition alone, since Where and the order are added here.
  const std::string sql = command.empty() ? "Select * From " + table + Gbk(" Order By 序号")
                                          : "Select * From " + table + " Where " + command + Gbk(" Order By 序号");
  return FillRows(sheet, lx ? lxRows : txRows, sql);
}

}  // namespace tools::cover_register
