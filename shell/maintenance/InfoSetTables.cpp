#include "shell/maintenance/InfoSetTables.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors/EDatabaseError.h"
#include "platform/text/Gbk.h"
#include "platform/access/AccessColumns.h"
#include "platform/access/SqliteStatement.h"
#include "platform/access/JetFunctions.h"
#include "platform/access/StatementCache.h"
#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TParams.h"
#include "shell/databases/Ut_functions.h"

namespace shell {

using platform::access::QuoteIdentifier;
using platform::access::TADOConnection;
using platform::access::TADOQuery;

namespace {

// The rows of a layout table written through one statement prepared for them: each row
// runs the statement a query's ExecSQL of the text would run, its values bound as that
// query's parameters bind them (texts and the memo as texts, the row as a whole number,
// the length as a real number), without the text being read and translated again, nor
// parameters made and looked up by name, for every row. The layout table has no
// identity column, so the layer's insert is the translated statement as it stands.
class LayoutRowInsert {
 public:
  LayoutRowInsert(TADOConnection* connection, const std::string& tableName)
      : text_("Insert Into " + QuoteIdentifier(tableName) +
              " (FNAME, FHINT, FROW, FCOL, FLEN, FDZ, FTYPE, AMEMO, FDefault) "
              "Values (:FNAME, :FHINT, :FROW, 1, :FLEN, :FDZ, :FTYPE, :AMEMO, :FDefault)\r\n"),
        statement_(Prepared(connection)) {}

  // The values in the order of the statement's places.
  void Run(const std::string& name, const std::string& hint, int row, double flen, const std::string& fdz,
           const std::string& ftype, const std::string& amemo, const std::string& fDefault) {
    platform::access::SqliteStatement& statement = *statement_;
    statement.BindText(1, name, platform::access::SqliteStatement::kBytesKept);
    statement.BindText(2, hint, platform::access::SqliteStatement::kBytesKept);
    statement.BindInteger(3, row);
    statement.BindDouble(4, flen);
    statement.BindText(5, fdz, platform::access::SqliteStatement::kBytesKept);
    statement.BindText(6, ftype, platform::access::SqliteStatement::kBytesKept);
    statement.BindText(7, amemo, platform::access::SqliteStatement::kBytesKept);
    statement.BindText(8, fDefault, platform::access::SqliteStatement::kBytesKept);
    while (statement.Step()) {
    }
    statement.Rewind();
  }

 private:
  static constexpr int kPlaces = 8;
  platform::access::CachedStatement Prepared(TADOConnection* connection) {
    platform::TParams places;
    const platform::access::JetStatement statement = connection->Translate(places.ParseSQL(text_, true));
    platform::access::CachedStatement prepared = connection->Prepare(statement.sql, text_);
    if (sqlite3_bind_parameter_count(prepared->Handle()) != kPlaces)
      platform::access::RaiseAccessError("The layout insert does not take its values.", text_);
    return prepared;
  }

  std::string text_;  // as a query holding the one line gives it
  platform::access::CachedStatement statement_;
};

// The dictionary rows the lines select, in code order as "Order By FCODE" gives them
// (the column's collation; equal codes as read). They are sorted here, not by the
// query: the query would walk the code's index and fetch each row from the table by
// it, and late in a long transaction, with most of the page cache held by the pages it
// changed, a dictionary of some thousand items is then read from the disk once for
// nearly every row.
std::vector<CStan> ReadStanRows(const std::vector<std::string>& lines, const std::string* setPattern,
                                TADOConnection* connection) {
  std::vector<CStan> rows;
  CStan row;
  CStan_Rs rs;
  rs.SetConnection(connection);
  for (const std::string& line : lines) rs.SQL().Add(line);
  if (setPattern) rs.Parameters().ParamByName("SetPattern").SetAsString(*setPattern);
  rs.Stan = &row;
  rs.Open();
  for (rs.First(); !rs.Eof(); rs.Next()) {
    row.Clear();
    rs.ExchangeRecord(false);
    rows.push_back(row);
  }
  rs.Close();
  std::vector<size_t> order(rows.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&rows](size_t a, size_t b) {
    return platform::access::CompareJetText(rows[a].fcode, rows[b].fcode) < 0;
  });
  std::vector<CStan> sorted;
  sorted.reserve(rows.size());
  for (size_t i : order) sorted.push_back(std::move(rows[i]));
  return sorted;
}

// The items of a set (fmode 3, code beginning with the set's code) in code order, so
// that the columns and the layout rows never depend on how the store returns them.
std::vector<CStan> ReadItems(const std::string& condition, const std::string* setPattern, TADOConnection* connection) {
  return ReadStanRows({"Select * from stan Where fmode = '3' ", condition}, setPattern, connection);
}

std::vector<CStan> ReadSetItems(const std::string& setCode, TADOConnection* connection) {
  const std::string pattern = setCode + "%";
  return ReadItems(" And FCODE like :SetPattern", &pattern, connection);
}

// Whether the set code can be matched character by character: it holds no wildcard
// and does not end in half a character.
bool PlainSetCode(const std::string& setCode) {
  return setCode.find_first_of("%_") == std::string::npos &&
         platform::access::GbkCharacterCount(setCode) == platform::access::GbkCharacterCount(setCode + "%") - 1;
}

// Whether the code matches "<set code>%" as the database's LIKE matches it: the set's
// characters first, a single-byte one in either case, then anything. A set code that
// is not plain is left to the LIKE itself.
bool ItemOfSet(const std::string& setCode, bool plain, const std::string& code) {
  if (!plain) return platform::access::GbkLikeMatch(setCode + "%", code);
  auto width = [](const std::string& text, size_t at) {
    return platform::IsGbkLeadPairAt(text, at) ? 2u : 1u;
  };
  auto upper = [](unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
  size_t i = 0;
  for (; i < setCode.size();) {
    const size_t w = width(setCode, i);
    if (i >= code.size() || width(code, i) != w) return false;
    if (w == 2 ? setCode.compare(i, 2, code, i, 2) != 0
               : upper(static_cast<unsigned char>(setCode[i])) != upper(static_cast<unsigned char>(code[i])))
      return false;
    i += w;
  }
  return true;
}

// The size written after DECIMAL: the whole part of the length counts the digits before
// the point, its one decimal the digits after it. The decimal is taken from the
// single-precision length as the dictionary holds it, rounding up a digit that comes out
// a hair short (10.2 is held as 10.19999...).
std::string DecimalSize(float flen) {
  const int whole = static_cast<int>(flen);
  const float tenths = (flen - static_cast<float>(whole)) * 10.0f;
  int scale = static_cast<int>(tenths);
  if (tenths - static_cast<float>(scale) > 0.5f) ++scale;
  const std::string precision = std::to_string(whole + scale);
  if (scale == 0) return "(" + precision + ",0 ) DEFAULT 0";
  return "(" + precision + "," + std::to_string(scale) + ") DEFAULT 0";
}

void AddKeyColumns(const std::string& setType, platform::SqlLines& sql) {
  if (setType == "S") {
    sql.Add("    A0000 VARCHAR(10) ,");
  } else if (setType == "M") {
    sql.Add("    A0000   VARCHAR(10)       , ");
    sql.Add("    XH      Integer Default 0, ");
    sql.Add("    FAUTONO INT IDENTITY(1,1) , ");
  }
}

void AddItemColumns(const CStan& item, platform::SqlLines& sql) {
  sql.Add(QuoteIdentifier(item.fcode) + " " + InfoSetColumnType(item.ftype, item.flen) + ",");
  if (item.ftype != "I") return;
  sql.Add(QuoteIdentifier(item.fcode + "_ImageType") + " Varchar(10) Default 'EMPTY', ");
  sql.Add(QuoteIdentifier(item.fcode + "_IsNULL") + "    Varchar(2)  Default 'Y'    , ");
}

void AddPrimaryKey(const std::string& setType, platform::SqlLines& sql) {
  if (setType == "S") sql.Add("    PRIMARY KEY(A0000) ");
  if (setType == "M") sql.Add("    PRIMARY KEY(A0000,FAUTONO) ");
}

}  // namespace

std::string InfoSetColumnType(const std::string& ftype, float flen) {
  if (ftype == "M") return " Text ";
  if (ftype == "I") return " Image ";
  if (ftype == "N") return "DECIMAL" + DecimalSize(flen);
  const int whole = static_cast<int>(flen);
  return "VARCHAR(" + std::to_string(whole == 0 ? 40 : whole) + ") DEFAULT ''";
}

void CreateInfoSetTables(TADOConnection* connection) {
  const std::vector<CStan> sets =
      ReadStanRows({" Select * from stan where fmode='2' ", "    And Mid(fcode,2,1)<>'V' "}, nullptr, connection);
  // The items are read once, not once for each set, and given to their sets as the
  // set's own reading would find them (a code the database left null matches no set).
  const std::vector<CStan> items = ReadItems(" And FCODE Is Not Null", nullptr, connection);
  for (const CStan& set : sets) {
    std::vector<CStan> own;
    const bool plain = PlainSetCode(set.fcode);
    for (const CStan& item : items)
      if (ItemOfSet(set.fcode, plain, item.fcode)) own.push_back(item);
    CreateInfoSetTable(set, own, connection);
  }
}

void CreateInfoSetTable(const CStan& set, TADOConnection* connection) {
  CreateInfoSetTable(set, ReadSetItems(set.fcode, connection), connection);
}

void CreateInfoSetTable(const CStan& set, const std::vector<CStan>& items, TADOConnection* connection) {
  // A set of another type would get a table without key; it is refused like a statement
  // the database rejects, before anything is made.
  if (set.ftype != "S" && set.ftype != "M")
    throw platform::EDatabaseError("The information set " + set.fcode + " has the type '" + set.ftype +
                                   "', neither S nor M: its table cannot be made");
  // The lines are gathered first and given to the query at once: a query reads its
  // parameters from the whole text at every line added.
  platform::SqlLines lines;
  lines.Add(" CREATE TABLE " + QuoteIdentifier(set.fcode) + " ");
  lines.Add(" ( ");
  AddKeyColumns(set.ftype, lines);
  for (const CStan& item : items) AddItemColumns(item, lines);
  AddPrimaryKey(set.ftype, lines);
  lines.Add(" ) ");
  std::string text = lines.Text();
  text.resize(text.size() - 2);  // the query adds the last line break again
  TADOQuery create;
  create.SetConnection(connection);
  create.SQL().Add(text);
  create.ExecSQL();
  CreateSetLayoutTable(set.fcode, set.ftype, items, connection);
}

std::string CreateSetLayoutTable(const std::string& setCode, const std::string& setType, TADOConnection* connection) {
  return CreateSetLayoutTable(setCode, setType, ReadSetItems(setCode, connection), connection);
}

std::string CreateSetLayoutTable(const std::string& setCode, const std::string& setType,
                                 const std::vector<CStan>& items, TADOConnection* connection) {
  const std::string name = setCode + "_pic";
  if (TableExists(name, connection)) connection->Execute(" DROP TABLE  " + QuoteIdentifier(name));
  connection->Execute("CREATE TABLE " + QuoteIdentifier(name) +
                      " (FNAME VARCHAR(10), FHINT VARCHAR(40), FROW INTEGER, FCOL INTEGER, FLEN DECIMAL(5,1), "
                      "FDZ VARCHAR(10), FTYPE VARCHAR(1), AMEMO Text, FDefault VARCHAR(80), PRIMARY KEY(FNAME))");
  LayoutRowInsert insert(connection, name);
  const std::string none;
  int row = 1;
  insert.Run("A0000", platform::Gbk("标识号"), row, 10, none, "C", none, none);
  if (setType == "M") insert.Run("XH", platform::Gbk("序号"), ++row, 6, none, "N", none, none);
  for (const CStan& item : items) {
    // The layout keeps the length with the one decimal the dictionary gives it.
    const double flen = std::round(static_cast<double>(item.flen) * 10.0) / 10.0;
    insert.Run(item.fcode, item.fname, ++row, flen, item.fdz, item.ftype, item.AMemo, item.fDefault);
  }
  return name;
}

}  // namespace shell
