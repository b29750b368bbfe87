// RegisterLogic's exchanges with other files: report files (receive and export) and
// the subsystem databases of the information-management program (从库中读取).

#include <memory>
#include <optional>

#include "platform/access/TADOConnection.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/errors/EAbort.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/PersonImport.h"
#include "tools/cover_register/RegisterLogic.h"

namespace tools::cover_register {

namespace {

// `foreign`: a report file from elsewhere, opened read-only and checked.
std::unique_ptr<platform::access::TADOConnection> OpenTransferConnection(const std::string& path, bool foreign) {
  // The error box is shown here, so a null return means the failure is already reported and the
  // callers just stop.
  auto connection = std::make_unique<platform::access::TADOConnection>();
  connection->SetLoginPrompt(false);
  connection->SetForeign(foreign);
  connection->SetConnectionString(AccessConnectionString(path));
  try {
    connection->Open();
  } catch (const std::exception& error) {
    CDataOperate::ShowError(platform::Gbk("打开报送文件"), error);
    return nullptr;
  }
  return connection;
}

// The two answers that hold for every later row; a plain Yes or No holds for one row, and the next
// duplicate asks again.
bool IsTransferAnswerForAll(platform::MessageAnswer answer) {
  return answer == platform::MessageAnswer::NoToAll || answer == platform::MessageAnswer::YesToAll;
}

}  // namespace

// Rows go straight into the table through a query of their own, past the client dataset and
// PostRecord, so the duplicate question is asked here and the register has to be reloaded at the
// end. ReportExchange::Merge runs this inside a transaction and rolls back on false.
bool RegisterLogic::ReceiveRecords(const std::string& path) {
  using platform::Gbk;
  auto file = OpenTransferConnection(path, true);
  if (!file) return false;
  // Both counters are raised before use: with 40 and 12 as the highest stored values, the first
  // received row gets 自动编号 41 and 序号 13.
  int32_t nextId = QueryInteger(Gbk("Select Max(自动编号) From ") + info_.table);
  int32_t nextNo = QueryInteger(Gbk("Select Max(序号) From ") + info_.table);
  // The condition matches no row; the query supplies only the table's columns to append to.
  auto target = CDataOperate::OpenQuery(connection_(), "Select * From " + info_.table + " Where 1=0");
  auto source = file && target ? CDataOperate::OpenQuery(file.get(), "Select * From " + info_.table + Gbk(" Order By 序号"))
                               : nullptr;
  if (!target || !source) return false;
  static const std::string question = Gbk("数据库中已有相同的记录，是否在接收时先删除已有记录？");
  const std::string autoNumber = Gbk("自动编号"), number = Gbk("序号");
  std::optional<platform::MessageAnswer> answer;
  bool received = true;
  try {
    for (source->First(); !source->Eof(); source->Next()) {
      ++nextId;
      ++nextNo;
      std::vector<std::string> keys;
      for (const std::string& column : info_.keyColumns) keys.push_back(source->FieldByName(column)->AsString());
      const std::string conditions = KeyConditions(keys);
      // After an answer for all, the count query is skipped too, not just the question.
      if ((!answer || !IsTransferAnswerForAll(*answer)) &&
          QueryInteger("Select Count(*) From " + info_.table + " Where " + conditions) > 0)
        answer = platform::Dialogs().MessageBox(question, "", platform::MessageButtons::YesNoNoToAllYesToAll,
                                                platform::MessageIcon::Question);
      // A Yes left from an earlier row also gets here, but then the count for this row was 0 and
      // the delete matches nothing. After No the row is still appended, beside the stored one.
      if (answer == platform::MessageAnswer::Yes || answer == platform::MessageAnswer::YesToAll) {
        if (!CDataOperate::ExecuteSql(connection_(), "Delete From " + info_.table + " Where " + conditions)) {
          received = false;
          break;
        }
      }
      target->Append();
      target->FieldByName(autoNumber)->SetAsInteger(nextId);
      target->FieldByName(number)->SetAsInteger(nextNo);
      for (int i = 0; i < source->FieldCount(); ++i) {
        const platform::TField* from = source->Fields(i);
        // Copying these two would overwrite the fresh numbers set above. The other columns are
        // matched by name, and one that the own table lacks is dropped.
        if (from->FieldName() == autoNumber || from->FieldName() == number) continue;
        if (platform::TField* to = target->FindField(from->FieldName())) to->SetAsVariant(from->AsVariant());
      }
      target->Post();
    }
  } catch (const std::exception& error) {
    if (target->State() != platform::dsBrowse) target->Cancel();
    CDataOperate::ShowError(platform::Gbk("接收报送文件中的记录"), error);
    received = false;
  }
  // The source query reads through the file's connection, so it is released before that
  // connection.
  target.reset();
  source.reset();
  file.reset();
  // Reached after a failure as well, so the register shows the rows that did get in.
  ReloadRecords();
  return received;
}

bool RegisterLogic::ExportRecords(const std::string& path) {
  using platform::Gbk;
  auto file = OpenTransferConnection(path, false);
  if (!file) return false;
  auto target = CDataOperate::OpenQuery(file.get(), "Select * From " + info_.table);
  if (!target) return false;
  const CoverUnit unit = cover_();
  try {
    // Settles a row still in editing before the loop moves the cursor.
    client_.CheckBrowseMode();
    int32_t n = 0;
    // This walks the register's own cursor, which is not put back afterwards.
    for (client_.First(); !client_.Eof(); client_.Next()) {
      ++n;
      target->Append();
      // Stored numbers are not carried over: rows with 序号 3, 7 and 9 leave as 1, 2 and 3.
      target->FieldByName(Gbk("自动编号"))->SetAsInteger(n);
      target->FieldByName(Gbk("序号"))->SetAsInteger(n);
      target->FieldByName(Gbk("填报单位代码"))->SetAsString(unit.code);
      target->FieldByName(Gbk("填报单位"))->SetAsString(unit.name);
      // The grid's columns after 序号 are the ones a report file carries.
      for (size_t i = 1; i < info_.gridColumns.size(); ++i)
        target->FieldByName(info_.gridColumns[i])->SetAsString(client_.FieldByName(info_.gridColumns[i])->AsString());
      target->Post();
    }
    return true;
  } catch (const std::exception& error) {
    if (target->State() != platform::dsBrowse) target->Cancel();
    CDataOperate::ShowError(platform::Gbk("保存接收的记录"), error);
    return false;
  }
}

int RegisterLogic::ImportPersons(const std::string& subsystemPath) {
  using platform::Gbk;
  auto source = OpenTransferConnection(subsystemPath, true);
  if (!source) return -1;
  // Read once, as n supplies the step: with base 40 the third person gets 43.
  const int32_t base = QueryInteger(Gbk("Select Max(自动编号) From ") + info_.table);
  auto persons = CDataOperate::OpenQuery(source.get(), PersonImportStatement(info_.kind));
  if (!persons) return -1;
  int n = 0;
  const CoverUnit unit = cover_();
  for (persons->First(); !persons->Eof(); persons->Next()) {
    ++n;
    client_.Append();
    client_.FieldByName(Gbk("自动编号"))->SetAsInteger(base + n);
    // Asked again for each person; PostRecord has written the previous one by then, so the maximum
    // has moved on.
    client_.FieldByName(Gbk("序号"))->SetAsInteger(QueryInteger(Gbk("Select Max(序号) From ") + info_.table) + 1);
    client_.FieldByName(Gbk("填报单位代码"))->SetAsString(unit.code);
    client_.FieldByName(Gbk("填报单位"))->SetAsString(unit.name);
    for (const auto& [column, value] : ImportedValues(info_.kind, *persons))
      client_.FieldByName(column)->SetAsString(value);
    // No at the duplicate question leaves the row in editing and ends the import.
    if (!PostRecord()) return -1;
  }
  // An empty source gives 0, which callers can tell from the -1 of a stopped import.
  return n;
}

}  // namespace tools::cover_register
