/*
 * Copies the tables of a Jet file one after another into a new database of the Access layer.
 * ConvertJetDatabase opens the source, creates the part file and hands both to WriteTables, which
 * puts all tables into one transaction and then checks the result. For each table a TableWriter
 * creates it, takes the rows from the reader's callback and at the end sets the identity counters.
 * Names and texts change from UTF-8 to GBK on the way, and a failure travels as an exception that
 * ends the conversion.
 */
#include "platform/jet/JetToAccess.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <optional>

#include "platform/access/AccessColumns.h"
#include "platform/access/AccessFile.h"
#include "platform/access/ConnectionString.h"
#include "platform/access/JetIdentity.h"
#include "platform/access/SqlQuoting.h"
#include "platform/access/SqliteStatement.h"
#include "platform/access/TADOConnection.h"
#include "platform/files/FileSwap.h"
#include "platform/files/WinPath.h"
#include "platform/jet/JetDatabase.h"
#include "platform/text/Gbk.h"

namespace platform::jet {
namespace {

using access::QuoteIdentifier;
using access::QuoteText;
using access::SqliteStatement;

// A table or column name as the suite writes it; a name GBK cannot hold, or one the
// Jet SQL of the layer cannot quote, is refused rather than changed.
std::string NameOf(const std::string& utf8, const std::string& what) {
  const std::string gbk = Utf8ToGbk(utf8);
  // A "]" would end the bracketed name early in the CREATE TABLE text. The cast keeps UTF-8 bytes
  // from 0x80 up, negative where char is signed, from counting as control characters.
  const bool quotable = !utf8.empty() && utf8.find(']') == std::string::npos &&
                        std::none_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
  // Converting back and comparing shows whether GBK held every character of the name.
  if (!quotable || GbkToUtf8(gbk) != utf8) FailJetRead(what + "“" + utf8 + "”的名字不能用作本系统的名字");
  // Upper case makes the test blind to case: SQLite reserves names that begin with "sqlite_" in
  // any case.
  const std::string upper = GbkUpperAscii(gbk);
  if (upper.rfind("SQLITE_", 0) == 0 || upper == GbkUpperAscii(access::kIdentityTable))
    FailJetRead(what + "“" + utf8 + "”的名字是本系统自己用的名字");
  return gbk;
}

// Gives the type words for CREATE TABLE: a text column of size 50 becomes VARCHAR(50), a numeric
// one of precision 10 and scale 2 DECIMAL(10,2).
std::string DeclaredType(const JetColumn& column) {
  switch (column.kind) {
    case JetColumnKind::Boolean: return "BIT";
    case JetColumnKind::Byte: return "BYTE";
    case JetColumnKind::Short: return "SMALLINT";
    // The identity declaration is what lets TableWriter::Bind leave the number out of the insert.
    case JetColumnKind::Long: return column.autoNumber ? "INTEGER IDENTITY(1,1)" : "INTEGER";
    case JetColumnKind::Money: return "CURRENCY";
    case JetColumnKind::Single: return "SINGLE";
    case JetColumnKind::Double: return "DOUBLE";
    case JetColumnKind::DateTime: return "DATETIME";
    // A size of 0 is declared as 1, so the type never names a zero width.
    case JetColumnKind::Binary: return "VARBINARY(" + std::to_string(std::max(column.size, 1)) + ")";
    case JetColumnKind::Text: return "VARCHAR(" + std::to_string(std::max(column.size, 1)) + ")";
    case JetColumnKind::Ole: return "IMAGE";
    case JetColumnKind::Memo: return "MEMO";
    case JetColumnKind::ReplicationId: return "VARCHAR(38)";
    case JetColumnKind::Numeric:
      return "DECIMAL(" + std::to_string(column.precision) + "," + std::to_string(column.scale) + ")";
  }
  return "";
}

// Binds a decimal text of a numeric column as the layer stores decimals: a whole
// number as an integer, any other as a double.
void BindDecimal(SqliteStatement& insert, int place, const std::string& text) {
  // from_chars stops at the first character it cannot use, so the end must be tested too: "12" is
  // bound as an integer, while "12.5" stops at the point and goes on to the double. A whole number
  // too large for int64_t also ends up as a double.
  int64_t whole = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
  if (error == std::errc() && end == text.data() + text.size()) return insert.BindInteger(place, whole);
  double number = 0;
  const auto [realEnd, realError] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (realError != std::errc() || realEnd != text.data() + text.size()) FailJetRead("数值“" + text + "”不能读出");
  insert.BindDouble(place, number);
}

// Writes one table: construct it, call Write for each row, then Finish once. It keeps references
// to the connection, the table and the outcome, so all three must outlive it.
class TableWriter {
 public:
  TableWriter(access::TADOConnection& connection, const JetTable& table, JetConversionOutcome& outcome)
      : connection_(connection), table_(table), outcome_(outcome), name_(NameOf(table.name, "表")) {
    if (table.columns.empty()) FailJetRead("表“" + table.name + "”没有列");
    // The three lists grow in the same pass, so column, placeholder and value share one index.
    // Columns A (text, 10) and B (long) give "[A] VARCHAR(10), [B] INTEGER" and "?, ?".
    std::string definition, columns, places;
    for (const JetColumn& column : table.columns) {
      names_.push_back(NameOf(column.name, "表“" + table.name + "”的列"));
      definition += (definition.empty() ? "" : ", ") + ("[" + names_.back() + "] ") + DeclaredType(column);
      columns += (columns.empty() ? "" : ", ") + QuoteIdentifier(names_.back());
      places += places.empty() ? "?" : ", ?";
    }
    connection_.Execute("CREATE TABLE [" + name_ + "] (" + definition + ")");
    // SQLite prepares an INSERT only against a table that exists, so this follows the CREATE
    // TABLE.
    insert_.emplace(connection_.Handle(),
                    "INSERT INTO " + QuoteIdentifier(name_) + " (" + columns + ") VALUES (" + places + ")", name_);
    lost_.assign(table.columns.size(), 0);
  }

  void Write(const std::vector<JetValue>& values) {
    insert_->Rewind();
    // SQLite counts parameters from 1, so value 0 goes to place 1.
    for (size_t c = 0; c < values.size(); ++c) Bind(static_cast<int>(c + 1), c, values[c]);
    insert_->Step();
    ++rows_;
  }

  // The identity counters go on after the highest number kept; the notes name the
  // columns that lost characters.
  void Finish() {
    // Rows may come in any order: after 7 and then 3 the counter was last set for 3, and this puts
    // it back to 7 so that the next new row gets 8.
    for (const auto& [column, highest] : highest_) SetCounter(column, highest);
    for (size_t c = 0; c < lost_.size(); ++c) {
      if (lost_[c] == 0) continue;
      outcome_.notes.push_back(Utf8ToGbk("表“" + table_.name + "”的列“" + table_.columns[c].name + "”中有 " +
                                         std::to_string(lost_[c]) + " 个字符不能用 GBK 表示，已存为“?”"));
    }
  }

  const std::string& Name() const { return name_; }
  uint32_t Rows() const { return rows_; }

 private:
  void Bind(int place, size_t c, const JetValue& value) {
    const JetColumn& column = table_.columns[c];
    if (column.autoNumber) {
      // The identity trigger numbers every new row from its counter: set to one below
      // the kept number, it gives the row the number it had.
      if (value.kind == JetValue::Integer) {
        SetCounter(c, value.integer - 1);
        // emplace leaves an entry that is already there alone, so later numbers can only raise it:
        // 5, 9, 3 leaves 9.
        auto [at, added] = highest_.emplace(c, value.integer);
        if (!added) at->second = std::max(at->second, value.integer);
      }
      return insert_->BindNull(place);
    }
    switch (value.kind) {
      case JetValue::Null: return insert_->BindNull(place);
      case JetValue::Integer: return insert_->BindInteger(place, value.integer);
      case JetValue::Real: return insert_->BindDouble(place, value.real);
      case JetValue::Bytes: return insert_->BindBlob(place, value.bytes);
      // How a text is stored depends on the column, which is settled below.
      case JetValue::Text: break;
    }
    if (column.kind == JetColumnKind::Numeric) return BindDecimal(*insert_, place, value.bytes);
    const std::string gbk = Utf8ToGbk(value.bytes);
    // A difference after the round trip marks the column for a note; unlike a name in NameOf, the
    // text is still stored.
    if (GbkToUtf8(gbk) != value.bytes) ++lost_[c];
    // The width is held against characters of the GBK text, not bytes: with width 10, ten Chinese
    // characters pass although they take twenty bytes.
    if (column.kind == JetColumnKind::Text && access::GbkCharacterCount(gbk) > static_cast<size_t>(column.size))
      FailJetRead("表“" + table_.name + "”的列“" + column.name + "”中有一个文字长于列宽 " + std::to_string(column.size) +
           "：“" + value.bytes.substr(0, 60) + "”");
    insert_->BindText(place, gbk);
  }

  // Finds the counter by table and column name in upper case, which must match how the layer
  // writes the rows of its identity table.
  void SetCounter(size_t c, int64_t last) {
    SqliteStatement update(connection_.Handle(),
                           std::string("UPDATE ") + access::kIdentityTable +
                               " SET LastValue = ? WHERE TableName = ? AND ColumnName = ?",
                           name_);
    update.BindInteger(1, last);
    update.BindText(2, GbkUpperAscii(name_));
    update.BindText(3, GbkUpperAscii(names_[c]));
    update.Step();
  }

  access::TADOConnection& connection_;
  const JetTable& table_;
  JetConversionOutcome& outcome_;
  std::string name_;
  std::vector<std::string> names_;
  std::optional<SqliteStatement> insert_;
  // Highest number kept, by column index; a column without an entry has its counter left alone by
  // Finish.
  std::map<size_t, int64_t> highest_;
  std::vector<size_t> lost_;
  uint32_t rows_ = 0;
};

uint32_t CountRows(access::TADOConnection& connection, const std::string& table) {
  // count(*) yields exactly one row even for an empty table, so a single Step is enough.
  SqliteStatement count(connection.Handle(), "SELECT count(*) FROM " + QuoteIdentifier(table), table);
  count.Step();
  return static_cast<uint32_t>(count.ColumnInteger(0));
}

void WriteTables(JetDatabase& source, access::TADOConnection& connection, JetConversionOutcome& outcome) {
  std::vector<std::pair<std::string, uint32_t>> written;
  // One transaction spans all tables, so an error in the last one also undoes those before it.
  connection.BeginTrans();
  for (size_t t = 0; t < source.Tables().size(); ++t) {
    const JetTable& table = source.Tables()[t];
    TableWriter writer(connection, table, outcome);
    const uint32_t read = source.ReadRows(t, [&](const std::vector<JetValue>& values) { writer.Write(values); });
    // The Jet table's own row count exposes rows that could not be reached, for instance because
    // their pages are cut off.
    if (read != table.rowCount)
      FailJetRead("表“" + table.name + "”应有 " + std::to_string(table.rowCount) + " 行，只读出 " + std::to_string(read) +
           " 行：文件已损坏");
    writer.Finish();
    written.emplace_back(writer.Name(), read);
  }
  connection.CommitTrans();
  // The checks look at the committed data; if one fails there is no transaction left to roll back,
  // and the caller discards the part file.
  const std::string verdict = connection.IntegrityCheck();
  if (verdict != "ok") FailJetRead("转换出的文件没有通过检查：" + GbkToUtf8(verdict));
  for (const auto& [table, rows] : written)
    if (CountRows(connection, table) != rows) FailJetRead("转换出的表“" + GbkToUtf8(table) + "”的行数与原表不同");
}

}  // namespace

JetConversionOutcome ConvertJetDatabase(const std::string& sourcePath, const std::string& targetPath) {
  // Opened before anything is written, so an unreadable source fails without creating a part file.
  JetDatabase source(sourcePath);
  const std::string part = targetPath + ".part";
  ::unlink(part.c_str());
  JetConversionOutcome outcome;
  try {
    const std::string winPart = LinuxPathToWin(part);
    access::CreateAccessDatabase(winPart);
    {
      // This block ends the connection's life before the rename, so the file is moved only after
      // its user is gone.
      access::TADOConnection connection;
      connection.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" +
                                     access::QuotedConnectionStringValue(winPart));
      try {
        WriteTables(source, connection, outcome);
      } catch (...) {
        // The error may come before the transaction began or after it was committed, when there is
        // nothing to roll back.
        if (connection.InTransaction()) connection.RollbackTrans();
        throw;
      }
    }
    if (!RenameOver(winPart, LinuxPathToWin(targetPath))) FailJetRead("转换出的文件不能改名为目标文件");
  } catch (const JetReadError&) {
    ::unlink(part.c_str());
    // This error already carries its reason and passes on unchanged; other standard exceptions are
    // turned into the same type below, so the caller has one type to catch.
    throw;
  } catch (const std::exception& error) {
    ::unlink(part.c_str());
    throw JetReadError(Utf8ToGbk("转换出的文件不能写入：") + error.what());
  }
  return outcome;
}

}  // namespace platform::jet
