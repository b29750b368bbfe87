#include "tools/compare/YearData.h"

#include <exception>
#include <memory>
#include <utility>

#include "engine/sql/TKORVELDatabase.h"
#include "engine/sql/TKORVELQuery.h"
#include "platform/access/AccessColumns.h"
#include "platform/access/PostedCell.h"
#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/StoredForm.h"
#include "platform/dataset/TField.h"
#include "platform/errors/RefusalText.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "tools/compare/CDataOperate.h"
#include "tools/compare/RecordInsert.h"
#include "tools/cover_register/VkqSchema.h"

namespace tools::compare {

using cover_register::YearDataSets;
using cover_register::YearDataTableName;

namespace {

using platform::Gbk;

bool FolderExists(const std::string& folder) {
  const int32_t attributes = platform::WinGetFileAttributes(folder);
  return attributes != -1 && (attributes & platform::kFileAttributeDirectory) != 0;
}

// The fields that are no sub-table: the unit and its reporter.
bool IsUnitField(const std::string& name) {
  static const std::string kUnitFields[] = {Gbk("编号"), Gbk("单位"), Gbk("填报人"), Gbk("电话号码"), Gbk("选择标志")};
  for (const std::string& field : kUnitFields)
    if (field == name) return true;
  return false;
}

// The target field of a source field under the copy rules of the year and set; ""
// when it is not copied. Years before 2010 numbered the sets' sub-tables one lower:
// sets 6 and 31 keep only sub-table 6 (now 7), set 7 only sub-table 7 (now 8); set 83
// kept its numbering. The unit's own fields are copied in every year, so the readers
// find the unit by its number and name.
std::string TargetFieldName(const std::string& source, const std::string& year, const std::string& set) {
  if (year >= "2010" || set == "83" || IsUnitField(source)) return source;
  std::string from, to;
  if (set == "6" || set == "31") {
    from = "6";
    to = "7";
  } else if (set == "7") {
    from = "7";
    to = "8";
  } else {
    return source;
  }
  const std::string table = Gbk("表"), appendix = Gbk("附表"), mark = Gbk("标志");
  if (source == table + from) return table + to;
  if (source == table + from + mark) return table + to + mark;
  if (source == appendix + from) return appendix + to;
  return std::string();
}

// A blob copied into a blob goes to the insert as its bytes (`bytes`), and a whole
// number into a field that holds every such number as its value (`cell`), without the
// target field: setting that field from the source's value and binding what it then
// holds leaves the same bytes or number.
struct FieldCopy {
  platform::TField* from;
  platform::TField* to;
  std::string* bytes = nullptr;
  platform::access::AccessCell* cell = nullptr;
};

// Whether every value of a field of type `from` is a whole number that a field of
// type `to` holds as it is.
bool CopiesWholeNumbers(platform::TFieldType from, platform::TFieldType to) {
  using namespace platform;
  const bool narrow = from == ftSmallint || from == ftInteger || from == ftWord || from == ftAutoInc;
  return narrow && (to == ftInteger || to == ftLargeint);
}

// Sets the cell the insert binds to the source field's whole number, as PostedCell
// makes it of a field holding it. The field (of a type CopiesWholeNumbers takes) is
// read once for its null flag and its stored form together.
void SetWholeNumber(platform::access::AccessCell& cell, const platform::TField& from) {
  uint8_t stored[8] = {};
  if (!from.GetData(stored)) {
    cell.kind = platform::access::AccessCell::Null;
    return;
  }
  cell.kind = platform::access::AccessCell::Integer;
  switch (from.DataType()) {
    case platform::ftSmallint: cell.integer = platform::LoadStored<int16_t>(stored); break;
    case platform::ftWord: cell.integer = platform::LoadStored<uint16_t>(stored); break;
    default: cell.integer = platform::LoadStored<int32_t>(stored); break;
  }
}

std::vector<FieldCopy> FieldCopies(platform::TDataSet& source, platform::TDataSet& target, const std::string& year,
                                   const std::string& set) {
  std::vector<FieldCopy> copies;
  for (int i = 0; i < source.FieldCount(); ++i) {
    platform::TField* from = source.Fields(i);
    const std::string name = TargetFieldName(from->FieldName(), year, set);
    if (name.empty()) continue;
    if (platform::TField* to = target.FindField(name)) copies.push_back({from, to});
  }
  return copies;
}

// The engine database of a statistics set folder, connected under a name of its own
// and disconnected again when it goes.
class SetFolderDatabase {
 public:
  SetFolderDatabase(const std::string& prefix, const std::string& setFolder) {
    database_.SetDatabaseName(prefix + CDataOperate::NewGuidString());
    database_.SetDirectory(setFolder);
    database_.SetConnected(true);
  }
  ~SetFolderDatabase() {
    try {
      database_.SetConnected(false);
    } catch (...) {
    }
  }
  SetFolderDatabase(const SetFolderDatabase&) = delete;
  SetFolderDatabase& operator=(const SetFolderDatabase&) = delete;
  const std::string& Name() const { return database_.DatabaseName(); }

 private:
  korvel::TKORVELDatabase database_{nullptr};
};

}  // namespace

std::string YearSetName(const std::string& set) {
  if (set == "6") return Gbk("中央党群(6.中央离退休表)");
  if (set == "7") return Gbk("中央党群(7.全国离退休表)");
  if (set == "31") return Gbk("地方党群(31.离退休干部表)");
  if (set == "83") return Gbk("分析系统(83.全国离退休干部统计资料)");
  return std::string();
}

namespace {

std::string YearUnionSql() {
  std::string sql;
  for (const std::string& set : YearDataSets())
    sql += (sql.empty() ? "" : " union all ") + Gbk("Select distinct 统计年度 From ") + YearDataTableName(set);
  return sql;
}

}  // namespace

std::string YearListSql() {
  return Gbk("Select distinct 统计年度 From") + " (" + YearUnionSql() + ")" + Gbk(" Order By 统计年度 desc");
}

std::string YearExistsSql(const std::string& year) {
  return Gbk("Select distinct 统计年度 From") + " (" + YearUnionSql() + ")" + Gbk(" Where 统计年度=") +
         platform::access::QuoteText(year);
}

std::string YearDeleteSql(const std::string& set, const std::string& year) {
  std::string table = YearDataTableName(set);
  if (table.size() < 6) table.append(6 - table.size(), ' ');
  return "Delete From " + table + Gbk(" Where 统计年度=") + platform::access::QuoteText(year);
}

YearData::YearData(std::string exeDir, ConnectionSource connection)
    : exeDir_(std::move(exeDir)), connection_(std::move(connection)) {}

std::string YearData::CoverTitle() const {
  return CDataOperate::QueryString(Connection(), Gbk("Select 封面标题 From 封面信息 Where 序号=1"));
}

std::string YearData::CoverYear() const {
  std::string title = CoverTitle();
  static const std::string kTail = Gbk("年离（退）休干部统计表");
  if (const size_t at = title.find(kTail); at != std::string::npos) title.erase(at, kTail.size());
  return title;
}

std::string YearData::OwnDataFolder() const { return exeDir_ + "Data"; }

std::vector<std::string> YearData::Years() const {
  std::vector<std::string> years;
  auto query = CDataOperate::OpenQuery(Connection(), YearListSql());
  if (!query) return years;
  for (query->First(); !query->Eof(); query->Next()) years.push_back(query->Fields(0)->AsString());
  return years;
}

void YearData::DeleteYear(const std::string& year) const {
  for (const std::string& set : YearDataSets()) CDataOperate::ExecuteSql(Connection(), YearDeleteSql(set, year));
}

bool YearData::YearExists(const std::string& year) const {
  return CDataOperate::QueryInteger(Connection(), YearExistsSql(year)) > 0;
}

bool YearData::ImportYear(const std::string& year, const std::string& folder) const {
  const std::string withBackslash = platform::IncludeTrailingBackslash(folder);
  bool complete = true;
  for (const std::string& set : YearDataSets()) complete = ImportSet(year, withBackslash, set) && complete;
  return complete;
}

bool YearData::ReimportCoverYear() const {
  const std::string year = CoverYear();
  if (year.empty()) return true;
  return ImportYear(year, OwnDataFolder() + "\\");
}

bool YearData::ImportSet(const std::string& year, const std::string& folder, const std::string& set) const {
  const std::string setFolder = folder + set;
  if (!FolderExists(setFolder)) return CDataOperate::ExecuteSql(Connection(), YearDeleteSql(set, year));
  platform::access::TADOConnection* connection = Connection();
  try {
    connection->BeginTrans();
  } catch (const std::exception& error) {
    CDataOperate::ShowError(platform::Gbk("导入") + set + platform::Gbk("的数据"), error);
    return false;
  }
  try {
    connection->Execute(YearDeleteSql(set, year));
    CopySetRows(year, setFolder, set);
    connection->CommitTrans();
    return true;
  } catch (const std::exception& error) {
    try {
      connection->RollbackTrans();
    } catch (...) {
    }
    CDataOperate::ShowError(platform::Gbk("导入文件夹“") + platform::ShownPath(setFolder) + platform::Gbk("”中的数据"), error);
    return false;
  }
}

void YearData::CopySetRows(const std::string& year, const std::string& setFolder, const std::string& set) const {
  auto target = CDataOperate::CreateQuery(Connection(), "Select * From " + YearDataTableName(set) + " Where 1=0");
  target->Open();
  SetFolderDatabase database("KORVEL", setFolder);
  auto source = CDataOperate::CreateQuery(database.Name(), "Select * From Data");
  source->Open();
  std::vector<FieldCopy> copies = FieldCopies(*source, *target, year, set);
  platform::TField* yearField = target->FieldByName(Gbk("统计年度"));
  platform::TField* setField = target->FieldByName(Gbk("套表编号"));
  platform::TField* nameField = target->FieldByName(Gbk("套表名称"));
  const std::string setName = YearSetName(set);
  RecordInsert insert(Connection(), YearDataTableName(set), *target);
  for (FieldCopy& copy : copies) {
    if (platform::IsBlobFieldType(copy.from->DataType()))
      copy.bytes = insert.GivenBytes(copy.to);
    else if (CopiesWholeNumbers(copy.from->DataType(), copy.to->DataType()))
      copy.cell = insert.GivenCell(copy.to);
  }
  // The year, the set and its name are the same in every row: the insert takes them as
  // the fields holding them give them, made once; a field it takes from the record is
  // set in each row.
  std::vector<std::pair<platform::TField*, const std::string*>> eachRow;
  source->First();
  if (!source->Eof()) {
    target->Append();
    for (const auto& [field, value] : {std::pair{yearField, &year}, {setField, &set}, {nameField, &setName}}) {
      field->SetAsString(*value);
      if (platform::access::AccessCell* cell = insert.GivenCell(field))
        *cell = platform::access::PostedCell(*field);
      else
        eachRow.emplace_back(field, value);
    }
    target->Cancel();
  }
  for (; !source->Eof(); source->Next()) {
    target->Append();
    for (const auto& [field, value] : eachRow) field->SetAsString(*value);
    for (const FieldCopy& copy : copies) {
      if (copy.bytes)
        copy.from->ReadValue(*copy.bytes);  // a null blob reads as none, bound as null
      else if (copy.cell)
        SetWholeNumber(*copy.cell, *copy.from);
      else
        copy.to->SetAsVariant(copy.from->AsVariant());
    }
    insert.Run();
    target->Cancel();
  }
  source->Close();
}

bool YearData::IsDataFolder(const std::string& folder) {
  for (const std::string& set : YearDataSets())
    if (CanOpenSetFolder(folder, set)) return true;
  return false;
}

bool YearData::CanOpenSetFolder(const std::string& folder, const std::string& set) {
  const std::string setFolder = platform::IncludeTrailingBackslash(folder) + set;
  if (!FolderExists(setFolder)) return false;
  try {
    SetFolderDatabase database("KORVELtemp", setFolder);
    auto query = CDataOperate::CreateQuery(database.Name(), "Select * From Data Where 1=0");
    query->Open();
    query->Close();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace tools::compare
