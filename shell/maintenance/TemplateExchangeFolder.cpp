/*
 * Replaces a kind's tables in a folder and reads such tables back once their fields match the
 * expected columns. WriteExchangeFolder opens a transaction on the folder, and WriteExchangeTable
 * then drops, creates and fills one table after another inside it. On the reading side,
 * OpenExchangeList and ExchangeFolderDetails both pass an opened query through CheckExchangeLayout
 * before handing out anything. That check relies on ExchangeFieldType, so its mapping must agree
 * with the column types that ExchangeCreateStatement produces, or exported tables would be refused
 * on import.
 */
#include "shell/maintenance/TemplateExchangeFolder.h"

#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TFieldType.h"
#include "platform/errors/LayerFault.h"
#include "platform/paradox/TDatabase.h"
#include "platform/paradox/TQuery.h"
#include "platform/paradox/TTable.h"
#include "platform/text/MessageFormat.h"

namespace shell {

namespace {

// The tests run in order, so an alpha width decides before the other flags; a column with none of
// these traits is expected as an integer.
platform::TFieldType ExchangeFieldType(const ExchangeColumn& column) {
  if (column.AlphaWidth() > 0) return platform::ftString;
  if (column.AutoIncrement()) return platform::ftAutoInc;
  if (column.Memo()) return platform::ftMemo;
  if (column.Binary()) return platform::ftBlob;
  return platform::ftInteger;
}

// Clears the way for the create statement; a table that is not there yet is no error. It must run
// inside the folder's transaction, so that a later failure brings the old table back.
void DeleteExchangeTableIfPresent(const std::string& folder, const ExchangeTable& table) {
  platform::TTable existing;
  existing.SetDatabaseName(folder);
  existing.SetTableType(platform::ttParadox);
  existing.SetTableName(table.name);
  if (existing.Exists()) existing.DeleteTable();
}

// Makes `table` in the folder and appends `rows`; the folder's transaction holds it all.
void WriteExchangeTable(const std::string& folder, const ExchangeTable& table, const std::vector<ExchangeRow>& rows,
                        bool isMaster) {
  DeleteExchangeTableIfPresent(folder, table);
  platform::TQuery query;
  query.SetDatabaseName(folder);
  for (const std::string& line : ExchangeCreateStatement(table)) query.SQL().Add(line);
  if (isMaster) {
    try {
      query.ExecSQL();
    } catch (const std::exception& error) {
      // Only the first table's creation failure changes its type; one for the detail table passes
      // on as raised. Either way WriteExchangeFolder rolls back.
      throw ExchangeTableNotCreated(error.what());
    }
  } else {
    query.ExecSQL();
  }
  // The same query now turns from creating to filling, so the create text has to go first; the
  // live request makes the result accept Append and Post.
  query.SQL().Clear();
  query.SetRequestLive(true);
  query.SQL().Add(std::string(" Select * From ") + table.name + " ");
  query.Open();
  for (const ExchangeRow& row : rows) {
    query.Append();
    for (size_t i = 0; i < table.columns.size() && i < row.values.size(); ++i) {
      // A null is never assigned, so the appended record keeps that field as it started; this also
      // leaves an AUTOINC column free to be numbered.
      if (!row.values[i]) continue;
      platform::TField* field = query.FieldByName(table.columns[i].name);
      const std::string& value = *row.values[i];
      // Memo and binary columns take the value's bytes as they are, even where the column's
      // transfer is text.
      if (table.columns[i].transfer == ExchangeTransfer::Raw || table.columns[i].Memo() || table.columns[i].Binary())
        field->SetAsBytes(std::vector<uint8_t>(value.begin(), value.end()));
      else
        field->SetAsString(value);
    }
    query.Post();
  }
  // The rows reach the staged files when the query closes; a failed write raises here.
  query.Close();
}

}  // namespace

void WriteExchangeFolder(const std::string& folder, const TemplateKindDescriptor& kind,
                         const std::vector<ExchangeTableRows>& tables) {
  platform::TDatabase database;
  database.SetDatabaseName(folder);
  try {
    // A folder that cannot be written refuses the transaction before any table.
    database.StartTransaction();
  } catch (const std::exception& error) {
    // Raised before the second try, since no transaction has begun that could be rolled back.
    throw ExchangeTableNotCreated(error.what());
  }
  try {
    // Index 0 is taken as the master, which depends on the table order CollectExport builds.
    for (size_t i = 0; i < tables.size(); ++i) WriteExchangeTable(folder, *tables[i].table, tables[i].rows, i == 0);
  } catch (...) {
    database.Rollback();
    throw;
  }
  database.Commit();
}

namespace {

// The refusal of an exchange table of another layout: the framework's text, and the
// fault naming the table and the column.
[[noreturn]] void RefuseLayout(const ExchangeTable& table, const char* column, platform::TDataSet& dataset,
                               std::string_view format, std::initializer_list<std::string_view> arguments) {
  // Raised and caught at once, to let the framework compose its message with the dataset; the new
  // fault carries that text along with the table and column.
  try {
    platform::DatabaseErrorFmt(format, arguments, &dataset);
  } catch (const platform::EDatabaseError& error) {
    throw platform::EFaultDatabaseError(error.what(), {platform::FaultKind::OtherLayout, {}, table.name, column, {}, 0,
                                                       platform::FormatMessage(format, arguments)});
  }
}

}  // namespace

// Needs an open dataset, but no rows. Fields are found by name, so their order is free and extra
// fields pass unnoticed. The first mismatch raises.
void CheckExchangeLayout(const ExchangeTable& table, platform::TDataSet& dataset) {
  for (const ExchangeColumn& column : table.columns) {
    platform::TField* field = dataset.FindField(column.name);
    if (field == nullptr) RefuseLayout(table, column.name, dataset, platform::dbtext::kFieldNotFound, {column.name});
    const platform::TFieldType expected = ExchangeFieldType(column);
    const platform::TFieldType actual = field->DataType();
    if (actual != expected)
      RefuseLayout(table, column.name, dataset, platform::dbtext::kFieldTypeMismatch,
                   {column.name, platform::FieldTypeName(expected), platform::FieldTypeName(actual)});
    // Widths must be equal: for an alpha column of 20, a field of 30 is refused just as one of 10
    // is.
    if (column.AlphaWidth() > 0 && field->Size() != column.AlphaWidth())
      RefuseLayout(table, column.name, dataset, "Size mismatch for field '%s', expecting: %s actual: %s",
                   {column.name, std::to_string(column.AlphaWidth()), std::to_string(field->Size())});
  }
}

// Reuses the caller's query, whatever it was open on before. If the layout is refused the query is
// closed again, so the caller is not left with an open list from that table.
void OpenExchangeList(platform::TQuery& query, const TemplateKindDescriptor& kind, const std::string& folder) {
  query.Close();
  query.SetDatabaseName(folder);
  query.SQL().Clear();
  query.SQL().Add(kind.importListQuery);
  query.Open();
  try {
    CheckExchangeLayout(kind.master, query);
  } catch (...) {
    query.Close();
    throw;
  }
}

// The descriptor is held by reference and must outlive this object; the folder name is owned.
ExchangeFolderDetails::ExchangeFolderDetails(const TemplateKindDescriptor& kind, std::string folder)
    : kind_(kind), folder_(std::move(folder)) {}

ExchangeFolderDetails::~ExchangeFolderDetails() = default;

// Requires a kind that has a detail table. Each call opens its own query and checks the layout
// before reading, so a wrong layout raises even when no row bears the name.
std::vector<ExchangeRow> ExchangeFolderDetails::DetailRows(const std::string& name) {
  platform::TQuery query;
  query.SetDatabaseName(folder_);
  query.SQL().Add(std::string(" Select * From ") + kind_.detail->name + " Where " + kind_.nameColumn + " = :Name");
  query.ParamByName("Name").SetAsString(name);
  query.Open();
  CheckExchangeLayout(*kind_.detail, query);
  std::vector<ExchangeRow> rows;
  for (query.First(); !query.Eof(); query.Next()) rows.push_back(ReadExchangeRow(*kind_.detail, query));
  return rows;
}

}  // namespace shell
