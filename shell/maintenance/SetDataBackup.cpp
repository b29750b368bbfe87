/*
 * Copies the rows of the information sets between the Access database on gDatConnection and a
 * folder of Paradox tables, in both directions. The set list read from stan drives each pass, so
 * backup, restore and both counts work on one selection of sets. A backup builds each table's
 * statement from the columns of the live Access table, then copies the rows as text field by
 * field. A restore goes the other way inside one transaction and passes over sets without a table
 * in the folder. The two counting functions give the totals that the running row counts of backup
 * and restore work up to.
 */
#include "shell/maintenance/SetDataBackup.h"

#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TFieldDefs.h"
#include "platform/paradox/TQuery.h"
#include "platform/paradox/TTable.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"

namespace shell {
namespace {

using platform::access::QuoteIdentifier;

// These columns are declared by hand at the head of the Paradox table, so the generated column
// list must leave them out or they would be defined twice. The comparison ignores ASCII case: "xh"
// counts as "XH".
bool IsKeyColumn(const std::string& name) {
  const std::string upper = platform::GbkUpperAscii(name);
  return upper == "A0000" || upper == "XH" || upper == "FAUTONO";
}

bool ParadoxTableExists(const std::string& folder, const std::string& code) {
  platform::TTable table;
  table.SetDatabaseName(folder);
  table.SetTableName(code);
  table.SetTableType(platform::ttParadox);
  return table.Exists();
}

void OpenSetQuery(platform::access::TADOQuery& query, const std::string& sql) {
  query.SetConnection(gDatConnection);
  query.SQL().Add(sql);
  query.Open();
}

std::string SetTableStatement(const InformationSet& set) {
  platform::access::TADOQuery columns;
  // Opened for its column definitions; the rows it may return are not read.
  OpenSetQuery(columns, "Select * From " + QuoteIdentifier(set.code) + " Where A0000 IS NULL ");
  std::string sql = " Create Table '" + set.code + ".DB'";
  // The key columns come first because Paradox wants a primary key to be made of a table's leading
  // fields.
  if (set.type == "M")
    sql += "   (       A0000   VARCHAR(10) ,      XH          INTEGER ,      FAUTONO INTEGER     ,";
  else
    sql += "   ( A0000 VARCHAR(10),";
  for (int i = 0; i < columns.FieldDefs().Count(); ++i) {
    const platform::TFieldDef& field = columns.FieldDefs()[i];
    if (!IsKeyColumn(field.Name)) sql += ParadoxColumnDef(field);
  }
  // Type "M" may hold several rows for one A0000, told apart by XH and FAUTONO; with any other
  // type a second row of the same A0000 breaks the key. ParadoxColumnDef ends each column with a
  // comma, so the key clause can follow directly.
  sql += set.type == "M" ? "  PRIMARY KEY(A0000,XH,FAUTONO) " : "  PRIMARY KEY(A0000) ";
  return sql + "   ) ";
}

// `rows` belongs to the caller and runs on from set to set: after a set of 3 rows, the first row
// of the next reports 4.
void CopySetRows(const std::string& folder, const std::string& code, int& rows,
                 const std::function<void(int)>& progress) {
  platform::access::TADOQuery source;
  OpenSetQuery(source, "Select * From " + QuoteIdentifier(code));
  platform::TQuery target;
  target.SetDatabaseName(folder);
  // Append and Post below need an updatable result, which a TQuery gives only on request.
  target.SetRequestLive(true);
  target.SQL().SetText("Select * From " + code);
  target.Open();
  for (source.First(); !source.Eof(); source.Next()) {
    target.Append();
    for (int i = 0; i < source.FieldCount(); ++i) {
      const platform::TField* from = source.Fields(i);
      // A null is not written, so it stays null in the copy instead of turning into an empty text.
      if (!from->IsNull()) target.FieldByName(from->FieldName())->SetAsString(from->AsString());
    }
    target.Post();
    if (progress) progress(++rows);
  }
  target.Close();
}

}  // namespace

std::vector<InformationSet> InformationSets() {
  platform::access::TADOQuery sets;
  sets.SetConnection(gDatConnection);
  sets.SQL().Add(" Select * from stan where fmode='2' ");
  // The second character decides: a code such as "AV1" is left out, "A01" is kept.
  sets.SQL().Add("    And Mid(fcode,2,1)<>'V'   ");
  sets.Open();
  std::vector<InformationSet> result;
  for (sets.First(); !sets.Eof(); sets.Next())
    result.push_back({sets.FieldByName("fcode")->AsString(), sets.FieldByName("ftype")->AsString()});
  return result;
}

std::string ParadoxColumnDef(const platform::TFieldDef& field) {
  std::string type;
  switch (field.DataType) {
    case platform::ftSmallint:
    case platform::ftInteger:
      type = "Integer";
      break;
    case platform::ftFloat:
      type = "Float";
      break;
    case platform::ftBCD:
      // For a BCD field Size holds the decimals, so precision 12 and size 2 give "DECIMAL (12,2)".
      type = "DECIMAL (" + std::to_string(field.Precision) + "," + std::to_string(field.Size) + ")";
      break;
    case platform::ftBlob:
    case platform::ftBytes:
      type = "BLOB(1,2)";
      break;
    case platform::ftString:
    case platform::ftWideString:
      // Size 127 doubles to 254 and stays VARCHAR; 128 would need 256 and falls through to the
      // memo type, as does a size of 0.
      if (field.Size > 0 && field.Size * 2 <= 255) {
        type = "VARCHAR (" + std::to_string(field.Size * 2) + ")";
        break;
      }
      [[fallthrough]];
    default:
      type = "BLOB(0,1)";
      break;
  }
  return field.Name + " " + type + ",";
}

int CountSetRows() {
  int total = 0;
  for (const InformationSet& set : InformationSets()) {
    platform::access::TADOQuery count;
    OpenSetQuery(count, "Select Count(*)  As aaa From " + QuoteIdentifier(set.code));
    total += count.FieldByName("aaa")->AsInteger();
  }
  return total;
}

void WriteSetBackupTables(const std::string& folder, const std::function<void(int)>& progress) {
  int rows = 0;
  for (const InformationSet& set : InformationSets()) {
    // Create Table fails on a table that exists, so the one of an earlier backup goes first.
    if (ParadoxTableExists(folder, set.code)) {
      platform::TTable old;
      old.SetDatabaseName(folder);
      old.SetTableName(set.code);
      old.DeleteTable();
    }
    platform::TQuery create;
    create.SetDatabaseName(folder);
    create.SQL().SetText(SetTableStatement(set));
    create.ExecSQL();
    CopySetRows(folder, set.code, rows, progress);
  }
}

int CountSubSysDataRows(const std::string& folder) {
  int total = 0;
  for (const InformationSet& set : InformationSets()) {
    if (!ParadoxTableExists(folder, set.code)) continue;
    platform::TQuery count;
    count.SetDatabaseName(folder);
    count.SQL().SetText("Select Count(*)  As aaa From " + set.code);
    count.Open();
    total += count.FieldByName("aaa")->AsInteger();
  }
  return total;
}

void RestoreSetTables(const std::string& folder, const std::function<void(int)>& progress) {
  const std::vector<InformationSet> sets = InformationSets();
  int rows = 0;
  gDatConnection->BeginTrans();
  try {
    for (const InformationSet& set : sets) {
      if (!ParadoxTableExists(folder, set.code)) continue;  // that set keeps its rows
      platform::TQuery source;
      source.SetDatabaseName(folder);
      source.SQL().SetText("Select * From " + set.code);
      source.Open();
      // Runs on the connection that holds the transaction, so a later failure brings the deleted
      // rows back. The target query is opened after it and takes only appended rows.
      gDatConnection->Execute("Delete From " + QuoteIdentifier(set.code));
      platform::access::TADOQuery target;
      OpenSetQuery(target, "Select * From " + QuoteIdentifier(set.code));
      for (source.First(); !source.Eof(); source.Next()) {
        target.Append();
        for (int i = 0; i < source.FieldCount(); ++i) {
          const platform::TField* from = source.Fields(i);
          platform::TField* to = target.FindField(from->FieldName());
          // A backup column that the set's table no longer has is passed over, so a backup made
          // before a column was dropped can still be restored.
          if (to == nullptr || from->IsNull() || platform::GbkUpperAscii(from->FieldName()) == "FAUTONO") continue;
          to->SetAsString(from->AsString());
        }
        target.Post();
        if (progress) progress(++rows);
      }
      target.Close();
    }
    gDatConnection->CommitTrans();
  } catch (...) {
    // Undoes the sets already restored as well as the one that failed, then hands the error on.
    gDatConnection->RollbackTrans();
    throw;
  }
}

}  // namespace shell
