/*
 * Writes each ticked row of the folder's list to the database along one of two paths. A kind with
 * a name column looks for a template of that name, asks before replacing it, and stores master and
 * detail rows in one transaction; a numbered kind takes the next number from a counter in memory
 * and stores a single row. Both paths end in AppendTemplateRow, which fits the row to the fields
 * the database table has. Errors travel up as exceptions, so the closing message appears only
 * after the loop has run to its end.
 */
#include "shell/maintenance/TemplateImport.h"

#include <exception>
#include <string>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TParams.h"
#include "platform/dialogs/DialogService.h"
#include "platform/text/Gbk.h"

namespace shell {

using platform::Gbk;
using platform::access::TADOConnection;
using platform::access::TADOQuery;

namespace {

const std::string& ImportMessageCaption() {
  static const std::string caption = Gbk("确认");
  return caption;
}

// Appends `row` to the database table `tableName`; the exchange columns that the table
// lacks, that it numbers itself, or that the exchange table numbers are left out.
void AppendTemplateRow(TADOConnection* database, const std::string& tableName, const ExchangeTable& table,
                       const ExchangeRow& row) {
  TADOQuery query;
  query.SetConnection(database);
  // The condition matches no row, so opening the query brings the table's fields without its data,
  // which is enough for an append.
  query.SQL().Add(" Select * From " + tableName + " Where 1 = 0 ");
  query.Open();
  query.Append();
  for (size_t i = 0; i < table.columns.size() && i < row.values.size(); ++i) {
    const ExchangeColumn& column = table.columns[i];
    platform::TField* field = query.FindField(column.name);
    // An absent value is skipped and leaves the field as Append set it up; an empty text is a
    // value and is written.
    if (column.AutoIncrement() || field == nullptr || field->ReadOnly() || !row.values[i]) continue;
    const std::string& value = *row.values[i];
    if (column.transfer == ExchangeTransfer::Raw)
      field->SetAsBytes(std::vector<uint8_t>(value.begin(), value.end()));
    else
      field->SetAsString(value);
  }
  query.Post();
}

// Runs `work` in one transaction of `database`: all of it stays, or none.
template <typename Work>
void InOneTransaction(TADOConnection* database, Work&& work) {
  // This stands outside the try, so a failed start does not roll back a transaction that never
  // began.
  database->BeginTrans();
  try {
    work();
  } catch (...) {
    database->RollbackTrans();
    throw;
  }
  database->CommitTrans();
}

int RunNameStatement(TADOConnection* database, const std::string& sql, const std::string& name) {
  platform::TParams parameters;
  // Parsing comes first, because it creates the Name parameter that the next line fills.
  parameters.ParseSQL(sql, true);
  parameters.ParamByName("Name").SetAsString(name);
  return database->Execute(sql, &parameters);
}

bool TemplateNameHeld(TADOConnection* database, const TemplateKindDescriptor& kind, const std::string& name) {
  TADOQuery query;
  query.SetConnection(database);
  query.SQL().Add(std::string(" Select ") + kind.nameColumn + " From " + kind.master.name + " Where " +
                  kind.nameColumn + " = :Name");
  query.Parameters().ParamByName("Name").SetAsString(name);
  query.Open();
  return !query.IsEmpty();
}

// One template of a kind with names; nothing when the user keeps the existing one.
void ImportNamedTemplate(const TemplateKindDescriptor& kind, const ExchangeRow& master,
                         ExchangeDetailSource& details, TADOConnection* database) {
  const std::string name = master.Value(kind.master, kind.nameColumn).value_or(std::string());
  const bool replaces = TemplateNameHeld(database, kind, name);
  // The user is asked before the transaction opens, so none is held while the dialog waits.
  if (replaces && platform::Dialogs().MessageBox(name + Gbk(kind.clashQuestion), ImportMessageCaption(),
                                                 platform::MessageButtons::YesNo,
                                                 platform::MessageIcon::Question) != platform::MessageAnswer::Yes)
    return;
  // The folder is read before anything is deleted, so a failure here leaves the old template
  // untouched. From here on the kind must have a detail table, as it is dereferenced untested.
  const std::vector<ExchangeRow> rows = details.DetailRows(name);
  InOneTransaction(database, [&] {
    if (replaces) {
      const std::string where = std::string(" Where ") + kind.nameColumn + " = :Name";
      RunNameStatement(database, std::string(" Delete From ") + kind.master.name + where, name);
      RunNameStatement(database, std::string(" Delete From ") + kind.detail->name + where, name);
    }
    AppendTemplateRow(database, kind.master.name, kind.master, master);
    for (const ExchangeRow& row : rows) AppendTemplateRow(database, kind.detail->name, *kind.detail, row);
  });
}

// The highest number of a numbered kind's table, read once before the import; an empty
// table gives 0.
int HighestTemplateNumber(const TemplateKindDescriptor& kind, TADOConnection* database) {
  TADOQuery query;
  query.SetConnection(database);
  query.SQL().Add(kind.maximumQuery);
  query.Open();
  platform::TField* number = query.FieldByName(kind.numberColumn);
  // Max over an empty table still returns one row, holding null, so it is the null test that gives
  // 0 there.
  return query.IsEmpty() || number->IsNull() ? 0 : number->AsInteger();
}

}  // namespace

void ImportTemplates(const TemplateKindDescriptor& kind, platform::TDataSet& list,
                     const std::vector<platform::TBookmark>& ticked, ExchangeDetailSource* details,
                     TADOConnection* database) {
  int number = kind.numberColumn != nullptr ? HighestTemplateNumber(kind, database) : 0;
  for (const platform::TBookmark& bookmark : ticked) {
    // ReadExchangeRow takes the list's current row, so the list has to be moved first.
    list.GotoBookmark(bookmark);
    ExchangeRow row = ReadExchangeRow(kind.master, list);
    if (kind.nameColumn != nullptr) {
      ImportNamedTemplate(kind, row, *details, database);
      continue;
    }
    // The folder's own number is overwritten: with 7 as the highest, the first ticked row becomes
    // 8 and the second 9.
    row.SetValue(kind.master, kind.numberColumn, std::to_string(++number));
    AppendTemplateRow(database, kind.master.name, kind.master, row);
  }
  platform::Dialogs().MessageBox(Gbk(kind.imported), ImportMessageCaption(), platform::MessageButtons::Ok);
}

}  // namespace shell
