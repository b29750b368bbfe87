/*
 * Builds the submission table from the data table's field definitions and then fills it row by
 * row. CreateSubmissionTable has to come first, because AppendSubmissionRow matches fields by
 * position only and relies on both tables having the same field order.
 */
#include "stats/SubmissionTable.h"

#include "platform/dataset/TField.h"
#include "platform/dataset/TFieldDefs.h"
#include "platform/dataset/TIndexDefs.h"
#include "platform/files/WinFile.h"
#include "platform/text/Gbk.h"
#include "stats/ExchangeNames.h"

namespace stats {

bool DeleteTableFiles(const std::string& base) {
  bool gone = true;
  for (const char* ext : ExchangeNames::kTableExtensions) {
    const std::string path = base + ext;
    // An absent file counts as gone. A failed delete does not end the loop, so the remaining files
    // are still tried.
    if (platform::WinGetFileAttributes(path) == -1) continue;
    if (!platform::WinDeleteFile(path)) gone = false;
  }
  return gone;
}

void CreateSubmissionTable(korvel::TKORVELTable& table, const std::string& folder, int set,
                           korvel::TKORVELTable& dataTable) {
  static const std::string kNumber = platform::Gbk("编号");
  // The table object may still be open on an earlier set, so it is closed before its name changes
  // and the files are deleted.
  table.Close();
  table.SetDatabaseName(folder);
  table.SetTableName(SubmissionTableName(set));
  // The engine never replaces a table: what an earlier submission left goes first.
  DeleteTableFiles(folder + SubmissionTableName(set));
  table.FieldDefs().Clear();
  table.IndexDefs().Clear();
  dataTable.FieldDefs().Update();
  const platform::TFieldDefs& defs = dataTable.FieldDefs();
  for (int i = 0; i < defs.Count(); ++i)
    table.FieldDefs().Add(defs[i].Name, defs[i].DataType, defs[i].Size, defs[i].Required);
  table.IndexDefs().Add(kNumber, kNumber, platform::ixPrimary | platform::ixUnique);
  table.CreateTable();
  table.Open();
}

void AppendSubmissionRow(korvel::TKORVELTable& table, korvel::TKORVELTable& source) {
  table.Append();
  // The smaller count keeps the index valid in both tables.
  const int count = std::min(table.FieldCount(), source.FieldCount());
  for (int i = 0; i < count; ++i) {
    platform::TField* from = source.Fields(i);
    platform::TField* to = table.Fields(i);
    // Null is carried over as null, not through its text, so it does not turn into an empty
    // string.
    if (from->IsNull()) to->Clear();
    else to->SetAsString(from->AsString());
  }
  table.Post();
}

}  // namespace stats
