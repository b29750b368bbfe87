/*
 * Runs SQL against a database given by name and hands back a single text or a filled client data
 * set, and reads single numbers out of sub-table texts. The overloads taking a database object
 * only pass on its name, so that pointer must not be null. CreateQuery prepares the query for both
 * the text and the data set path and leaves it unopened.
 */
#include "tools/compare/CDataOperate.h"

#include <exception>

#include "platform/dataset/TDataSetProvider.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "tools/common/DelimitedText.h"

namespace tools::compare {

std::string CDataOperate::QueryString(korvel::TKORVELDatabase* database, const std::string& sql) {
  return QueryString(database->DatabaseName(), sql);
}

// Gives the first field of the first record. No record and a failed read both return "", the
// failure after its error box, so a caller cannot tell them apart by the result.
std::string CDataOperate::QueryString(const std::string& databaseName, const std::string& sql) {
  try {
    auto query = CreateQuery(databaseName, sql);
    query->Open();
    if (query->Eof()) return std::string();
    return query->Fields(0)->AsString();
  } catch (const std::exception& error) {
    ShowError(platform::Gbk("读取数据"), error);
    return std::string();
  }
}

std::unique_ptr<korvel::TKORVELQuery> CDataOperate::CreateQuery(const std::string& databaseName,
                                                                const std::string& sql) {
  auto query = std::make_unique<korvel::TKORVELQuery>();
  query->SetDatabaseName(databaseName);
  query->SetRequestLive(true);
  query->SetSQL(sql);
  return query;
}

std::unique_ptr<platform::TClientDataSet> CDataOperate::NewClientDataSet(korvel::TKORVELDatabase* database,
                                                                         const std::string& sql) {
  return NewClientDataSet(database->DatabaseName(), sql);
}

std::unique_ptr<platform::TClientDataSet> CDataOperate::NewClientDataSet(const std::string& databaseName,
                                                                         const std::string& sql) {
  auto client = std::make_unique<platform::TClientDataSet>();
  FillClientDataSet(databaseName, *client, sql);
  return client;
}

void CDataOperate::FillClientDataSet(korvel::TKORVELDatabase* database, platform::TClientDataSet& client,
                                     const std::string& sql) {
  FillClientDataSet(database->DatabaseName(), client, sql);
}

// The query lives only for this call. Unlike QueryString, nothing is caught here, so an error
// while filling reaches the caller; in NewClientDataSet the new client is then released with it.
void CDataOperate::FillClientDataSet(const std::string& databaseName, platform::TClientDataSet& client,
                                     const std::string& sql) {
  auto query = CreateQuery(databaseName, sql);
  platform::FillClientFromDataSet(*query, client);
}

int32_t CDataOperate::TableTextCell(std::string_view text, int row, int column) {
  // Whatever follows the last ";" is cut off so that it is not read as a row: "1,2;3,4;x" becomes
  // "1,2;3,4;", where row 1, column 0 gives 3. A text without ";" stays whole and counts as one
  // row.
  if (const size_t last = text.rfind(';'); last != std::string_view::npos) text = text.substr(0, last + 1);
  if (row < 0 || column < 0) return 0;
  const std::vector<std::string> rows = SplitDelimitedText(text, ';');
  // Rows may differ in length, so the row and then the cell are checked against what the text has;
  // a missing one gives 0, the same as a stored zero.
  if (static_cast<size_t>(row) >= rows.size()) return 0;
  const std::vector<std::string> cells = SplitDelimitedText(rows[static_cast<size_t>(row)], ',');
  if (static_cast<size_t>(column) >= cells.size()) return 0;
  return LeadingWholeNumber(cells[static_cast<size_t>(column)]);
}

}  // namespace tools::compare
