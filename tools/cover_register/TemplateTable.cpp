/*
 * Brings the template table up to the rows listed here and reads template workbooks back as bytes.
 * For each listed row a missing record is inserted first, then an empty workbook is filled from
 * the row's design function, and the row's number is reported if either step wrote. The whole pass
 * runs in one transaction. TemplateBytes serves callers and is also the test for whether a
 * workbook is already there.
 */
#include "tools/cover_register/TemplateTable.h"

#include <functional>
#include <stdexcept>

#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TParams.h"
#include "platform/documents/XlsxWriter.h"
#include "platform/text/Gbk.h"
#include "tools/cover_register/ComparisonTemplates.h"
#include "tools/cover_register/TemplateWorkbooks.h"

namespace tools::cover_register {

namespace {

using platform::Gbk;

struct TemplateRow {
  int id;
  const char* name;
  const char* note;                          // nullptr: null
  platform::Workbook (*design)() = nullptr;  // nullptr: a template another tool brings
};

// The order here is the order of the numbers CompleteTemplateTable returns.
// ComparisonTemplateWorkbook needs a side, so rows 4 to 6 wrap it in lambdas; these must stay
// without captures to convert to the plain function pointer.
const TemplateRow kTemplateRows[] = {
    {kPrintTemplate, "封面及附表1、2打印模板", "省部级离退休登记表", PrintTemplateWorkbook},
    {kLxRegisterTemplate, "离休省级干部登记表模板（另存为Xls用）", "省部级离退休登记表", LxRegisterTemplateWorkbook},
    {kTxRegisterTemplate, "退休省级干部登记表（另存为Xls用）", "省部级离退休登记表", TxRegisterTemplateWorkbook},
    {4, "离退休干部统计样表A", "WinZURDuvex", [] { return ComparisonTemplateWorkbook(ComparisonSide::A); }},
    {5, "离退休干部统计样表B", "WinZURDuvex", [] { return ComparisonTemplateWorkbook(ComparisonSide::B); }},
    {6, "两年对比表", "WinZURDuvex", [] { return ComparisonTemplateWorkbook(ComparisonSide::Difference); }},
    {kAddressBookTemplate, "通讯录", nullptr, AddressBookTemplateWorkbook},
};

// Starts with a space because it is appended directly to a statement's text.
std::string TemplateWhere(int id) { return " Where TemplateID=" + std::to_string(id); }

// Writes the row's workbook when it has none; whether it wrote.
bool CompleteTemplateWorkbook(platform::access::TADOConnection& connection, const TemplateRow& row) {
  // A workbook that already holds bytes is kept, even if it differs from the current design.
  if (!row.design || !TemplateBytes(connection, row.id).empty()) return false;
  std::string error;
  const std::optional<std::string> bytes = platform::XlsxBytes(row.design(), &error);
  // Thrown inside the transaction, so one template that cannot be built undoes the rows written
  // before it.
  if (!bytes) throw std::runtime_error(Gbk("无法生成模板：") + Gbk(row.name) + " (" + error + ")");
  platform::TParams parameters;
  // The workbook is binary, so it travels as a blob parameter and not inside the SQL text.
  parameters.CreateParam(platform::ftBlob, "Template", platform::ptInput)
      .SetValue(platform::Variant::FromBytes(std::vector<uint8_t>(bytes->begin(), bytes->end())));
  connection.Execute("Update WebPumpOut Set Template=:Template" + TemplateWhere(row.id), &parameters);
  return true;
}

bool TemplateRowExists(platform::access::TADOConnection& connection, int id) {
  platform::access::TADOQuery query;
  query.SetConnection(&connection);
  query.SQL().SetText("Select TemplateID From WebPumpOut" + TemplateWhere(id));
  query.Open();
  return !query.IsEmpty();
}

std::vector<int> CompleteTemplateRows(platform::access::TADOConnection& connection) {
  std::vector<int> written;
  for (const TemplateRow& row : kTemplateRows) {
    bool wrote = false;
    // The row has to exist before CompleteTemplateWorkbook runs, since its Update would match
    // nothing otherwise. The insert leaves Template out and the next step supplies it.
    if (!TemplateRowExists(connection, row.id)) {
      connection.Execute(Gbk("Insert Into WebPumpOut (TemplateID, TemplateName, 备注) Values (") +
                         std::to_string(row.id) + ", " + platform::access::QuoteText(Gbk(row.name)) + ", " +
                         (row.note ? platform::access::QuoteText(Gbk(row.note)) : std::string("Null")) + ")");
      wrote = true;
    }
    if (CompleteTemplateWorkbook(connection, row)) wrote = true;
    // A row that was both inserted and filled is listed once.
    if (wrote) written.push_back(row.id);
  }
  return written;
}

}  // namespace

// BeginTrans stands outside the try, so a failure to start does not lead to a rollback. Later
// errors roll back and are rethrown unchanged.
std::vector<int> CompleteTemplateTable(platform::access::TADOConnection& connection) {
  connection.BeginTrans();
  try {
    std::vector<int> written = CompleteTemplateRows(connection);
    connection.CommitTrans();
    return written;
  } catch (...) {
    connection.RollbackTrans();
    throw;
  }
}

std::string TemplateBytes(platform::access::TADOConnection& connection, int id) {
  platform::access::TADOQuery query;
  query.SetConnection(&connection);
  query.SQL().SetText("Select * From WebPumpOut" + TemplateWhere(id));
  query.Open();
  if (query.IsEmpty()) return {};
  // The string is only a byte container here; workbook bytes may include zeros, so use its size
  // and not a C string length.
  const std::vector<uint8_t> bytes = query.FieldByName("Template")->AsBytes();
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace tools::cover_register
