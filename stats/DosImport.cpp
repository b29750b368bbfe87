/*
 * Brings the units and sub-tables of a DOS installation's folder into the data table. Run makes
 * the units' rows from dw.dbf first, which also fills numbers_, the map from a unit's name to its
 * number. The table and appendix imports find a unit's row through that map, so they have to come
 * after it. An unreadable dw.dbf ends the import, while an unreadable table file just leaves its
 * sub-table as it was.
 */
#include "stats/DosImport.h"

#include "platform/dataset/TField.h"
#include "platform/dataset/Variant.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"
#include "stats/DbaseReader.h"
#include "stats/DosCellText.h"
#include "stats/ExchangeNames.h"
#include "stats/TmainData.h"
#include "stats/UnitNumberRanges.h"

namespace stats {
namespace {

struct Texts {
  std::string number = platform::Gbk("编号");
  std::string name = platform::Gbk("单位");
  std::string code = platform::Gbk("代码");
  std::string shown = platform::Gbk("单位:");
  std::string titleOpen = platform::Gbk("《");
  std::string titleClose = platform::Gbk("》");
  std::string missing = platform::Gbk("\r\nDOS 版 数 据 文 件 未 找 到 !\r\n");
};
const Texts& T() {
  static const Texts kTexts;
  return kTexts;
}

struct DosRecord {
  std::string unit;
  std::string cells;
  std::string code;
};

// Every record of a dBase file: its 单位, 代码 and cells; nothing when the reader
// refuses the file or it ends before the records its header declares.
std::optional<std::vector<DosRecord>> ReadRecords(const std::string& winPath) {
  // The unit and code are looked up by field name, the cells by position: fieldall leaves out the
  // record's first field.
  return ReadDeclaredRecords<DosRecord>(winPath, [](const DbaseReader& reader) {
    return DosRecord{reader.fieldbyname(T().name), reader.fieldall(), reader.fieldbyname(T().code)};
  });
}

}  // namespace

DosImport::DosImport(korvel::TKORVELTable& data, korvel::TKORVELTable& zb, ExchangeProgress& progress)
    : data_(data), zb_(zb), progress_(progress) {}

// A setNo that is no set number fails the first test, before TakeUnits can delete or append a row.
// Once the units are taken the result is true, even if table files are passed over.
bool DosImport::Run(const std::string& folder, const std::string& setNo) {
  const std::string setFolder = platform::IncludeTrailingBackslash(folder) + DosSystemNumber(setNo) + "\\";
  // Only a set number names a folder of the installation.
  if (!IsSetNumber(setNo) || !TakeUnits(setFolder)) {
    ExchangeWarning(T().missing);
    return false;
  }
  const std::vector<SubTableEntry> subTables = ReadSubTables(zb_);
  progress_.SetRange(static_cast<int>(subTables.size()));
  progress_.SetPosition(0);
  for (const SubTableEntry& subTable : subTables) {
    ImportTable(setFolder, subTable);
    if (subTable.appendixColumns > 0) ImportAppendix(setFolder, subTable);
    progress_.Step();
  }
  return true;
}

bool DosImport::TakeUnits(const std::string& setFolder) {
  const std::optional<std::vector<DosRecord>> units = ReadRecords(setFolder + "dw.dbf");
  if (!units) return false;
  data_.SetFiltered(false);
  for (const DosRecord& unit : *units) {
    const std::optional<int64_t> code = platform::TextToInt(unit.code);
    // A skipped unit does not enter numbers_, so its table rows are dropped too, unless another
    // record of the same name has a usable code.
    if (!code || *code < 0 || *code > kHighestUnitNumber) continue;
    const int number = static_cast<int>(*code);
    // emplace keeps a number already there: of two units with one name, the first gets the table
    // rows.
    numbers_.emplace(unit.unit, number);
    // Deleting and appending, instead of editing, clears what the old row held in its other
    // fields.
    if (data_.FindKey({platform::Variant(static_cast<int32_t>(number))})) data_.Delete();
    data_.Append();
    data_.FieldByName(T().number)->SetAsInteger(number);
    data_.FieldByName(T().name)->SetAsString(unit.unit);
    data_.Post();
  }
  return true;
}

void DosImport::ImportTable(const std::string& setFolder, const SubTableEntry& subTable) {
  platform::TField* cells = data_.FindField(TableTextFieldName(subTable.number));
  // Without a text field for the sub-table in the data table, the file is not even opened.
  const std::optional<std::vector<DosRecord>> records =
      cells ? ReadRecords(setFolder + std::to_string(subTable.number) + ".dbf") : std::nullopt;
  if (!records) return;
  // Records without a unit belong to none; consecutive records of one unit form its table.
  std::vector<DosRecord> named;
  for (const DosRecord& record : *records)
    if (!record.unit.empty()) named.push_back(record);
  // Units X, X, Y with the cells "1,2", "3,4" and "5,6" give X "1,2;3,4;" and Y "5,6;". `next`
  // stops at the first row of another unit, where the following round starts.
  for (size_t first = 0; first < named.size();) {
    const std::string unit = named[first].unit;
    std::vector<std::string> rows;
    size_t next = first;
    for (; next < named.size() && named[next].unit == unit; ++next) rows.push_back(named[next].cells);
    const auto found = numbers_.find(unit);
    if (found != numbers_.end()) {
      progress_.ShowFile(T().shown + unit + T().titleOpen + subTable.title + T().titleClose);
      progress_.Proceed();
      GoToUnit(found->second);
      data_.Edit();
      data_.FieldByName(T().name)->SetAsString(unit);
      cells->SetAsString(DosCellText(rows, kDosRowEnd));
      if (platform::TField* status = data_.FindField(StatusFieldName(subTable.number))) status->SetAsInteger(9);
      data_.Post();
    }
    first = next;
  }
}

void DosImport::ImportAppendix(const std::string& setFolder, const SubTableEntry& subTable) {
  platform::TField* appendix = data_.FindField(AppendixFieldName(subTable.number));
  const std::optional<std::vector<DosRecord>> records =
      appendix ? ReadRecords(setFolder + std::to_string(subTable.number) + "B.dbf") : std::nullopt;
  if (!records) return;
  for (const DosRecord& record : *records) {
    const auto found = numbers_.find(record.unit);
    // Unlike ImportTable, this makes no row for a unit that has none. Of several records of one
    // unit the last stays, as each replaces the field.
    if (found == numbers_.end() || !data_.FindKey({platform::Variant(static_cast<int32_t>(found->second))})) continue;
    data_.Edit();
    appendix->SetAsString(DosCellText({record.cells}, kDosAppendixEnd));
    data_.Post();
  }
}

// Leaves the table on the unit's row, which ImportTable edits next; an appended row holds just its
// number until then.
void DosImport::GoToUnit(int number) {
  if (data_.FindKey({platform::Variant(static_cast<int32_t>(number))})) return;
  data_.Append();
  data_.FieldByName(T().number)->SetAsInteger(number);
  data_.Post();
}

}  // namespace stats
