#include "tools/compare/RecordInsert.h"

#include <sqlite3.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/access/tests/AccessFixture.h"
#include "platform/dataset/TField.h"

namespace tools::compare {
namespace {

using platform::access::testing::AccessFixture;

class RecordInsertTest : public AccessFixture {
 protected:
  void SetUp() override {
    connection.Execute(
        "Create Table T (n Int Identity(1,1) Primary Key, s Varchar(20), m Memo, b LongBinary, i Integer, "
        "f Double, d DateTime, y Bit, c Currency)");
  }

  // Each column of every row of T as SQLite stores it (its quoted literal), by row id.
  std::vector<std::string> StoredRows() {
    sqlite3* db = nullptr;
    sqlite3_open_v2(DatabaseLinux().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT quote(n)||' '||quote(s)||' '||quote(m)||' '||quote(b)||' '||quote(i)||' '||quote(f)||' '||"
                       "quote(d)||' '||quote(y)||' '||quote(c) FROM T ORDER BY rowid",
                       -1, &statement, nullptr);
    std::vector<std::string> rows;
    while (sqlite3_step(statement) == SQLITE_ROW)
      rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
  }

  // The rows T holds, without their identities, after `count` records of `query`
  // inserted through one insert: `give` takes the insert first, `fill` sets record n.
  std::vector<std::string> InsertedRows(platform::TDataSet& query, size_t count,
                                        const std::function<void(RecordInsert&)>& give,
                                        const std::function<void(size_t)>& fill) {
    connection.Execute("Delete From T");
    RecordInsert insert(&connection, "T", query);
    give(insert);
    for (size_t n = 0; n < count; ++n) {
      query.Append();
      fill(n);
      insert.Run();
      query.Cancel();
    }
    std::vector<std::string> rows = StoredRows();
    for (std::string& row : rows) row = row.substr(row.find(' '));
    return rows;
  }
};

// A record inserted through the parameterised insert is stored as the dataset's own
// post stores it: every type, nulls, an empty memo, and the identity numbered by the
// table.
TEST_F(RecordInsertTest, ARowIsStoredAsThePostStoresIt) {
  const std::vector<std::function<void(platform::TDataSet&)>> records = {
      [](platform::TDataSet& r) {
        r.FieldByName("s")->SetAsString("a'b");
        r.FieldByName("m")->SetAsString(std::string("1,2;\xFF\xFE\xB1\xB8", 8));
        r.FieldByName("b")->SetAsBytes({0, 1, 2, 255});
        r.FieldByName("i")->SetAsInteger(-7);
        r.FieldByName("f")->SetAsFloat(1.25);
        r.FieldByName("d")->SetAsDateTime(41275.5);
        r.FieldByName("y")->SetAsBoolean(true);
        r.FieldByName("c")->SetAsCurrency(123456);
      },
      [](platform::TDataSet& r) {
        r.FieldByName("i")->SetAsString("12");
        r.FieldByName("m")->SetAsString("");
        r.FieldByName("y")->SetAsBoolean(false);
        r.FieldByName("c")->SetAsCurrency(50000);
      },
      [](platform::TDataSet&) {},  // nothing set
  };
  auto query = Query("Select * From T Where 1=0");
  query->Open();
  for (const auto& fill : records) {
    query->Append();
    fill(*query);
    query->Post();
  }
  const std::vector<std::string> posted = StoredRows();
  connection.Execute("Delete From T");
  RecordInsert insert(&connection, "T", *query);
  for (const auto& fill : records) {
    query->Append();
    fill(*query);
    insert.Run();
    query->Cancel();
  }
  const std::vector<std::string> inserted = StoredRows();
  ASSERT_EQ(inserted.size(), posted.size());
  for (size_t row = 0; row < posted.size(); ++row) {
    // The identity goes on numbering after the deleted rows.
    const std::string number = std::to_string(row + 1 + posted.size());
    EXPECT_EQ(inserted[row], number + posted[row].substr(posted[row].find(' '))) << row;
  }
}

// Bytes given for a memo or a blob are stored as the field holding them stores them:
// none as null, a memo as text, a blob as bytes, a zero byte kept.
TEST_F(RecordInsertTest, BytesGivenForABlobAreStoredAsTheFieldHoldingThemStoresThem) {
  const std::vector<std::pair<std::string, std::string>> values = {  // m, b
      {std::string("1,2;\xFF\xFE\xB1\xB8", 8), std::string("\0\1\xFF", 3)},
      {"", ""},
      {std::string("a\0b", 3), "x"},
  };
  auto query = Query("Select * From T Where 1=0");
  query->Open();
  std::vector<std::vector<std::string>> stored;
  for (const bool given : {false, true}) {
    connection.Execute("Delete From T");
    RecordInsert insert(&connection, "T", *query);
    std::string* memo = given ? insert.GivenBytes(query->FieldByName("m")) : nullptr;
    std::string* blob = given ? insert.GivenBytes(query->FieldByName("b")) : nullptr;
    ASSERT_EQ(memo != nullptr, given);
    ASSERT_EQ(blob != nullptr, given);
    for (const auto& [m, b] : values) {
      query->Append();
      if (given) {
        *memo = m;
        *blob = b;
      } else {
        query->FieldByName("m")->SetAsString(m);
        query->FieldByName("b")->SetAsBytes(std::vector<uint8_t>(b.begin(), b.end()));
      }
      insert.Run();
      query->Cancel();
    }
    stored.push_back(StoredRows());
    for (std::string& row : stored.back()) row = row.substr(row.find(' '));  // not the identity
  }
  ASSERT_EQ(stored[0].size(), values.size());
  EXPECT_EQ(stored[1], stored[0]);
  RecordInsert other(&connection, "T", *query);
  EXPECT_EQ(other.GivenBytes(query->FieldByName("s")), nullptr);  // no blob field
}

// Cells given for fields that are no blob fields are stored as the fields holding
// their values store them; a blob field and the read-only identity take none.
TEST_F(RecordInsertTest, CellsGivenAreStoredAsTheFieldsHoldingTheirValuesStoreThem) {
  using platform::access::AccessCell;
  struct Row {
    std::optional<int32_t> i;
    std::optional<std::string> s;
  };
  const std::vector<Row> rows = {{-7, "a'b"}, {std::nullopt, std::nullopt}, {2147483647, "z"}, {0, "x"}};
  auto query = Query("Select * From T Where 1=0");
  query->Open();
  const auto memo = [&] { query->FieldByName("m")->SetAsString("memo"); };
  const std::vector<std::string> posted = InsertedRows(
      *query, rows.size(), [](RecordInsert&) {},
      [&](size_t n) {
        if (rows[n].i) query->FieldByName("i")->SetAsInteger(*rows[n].i);
        if (rows[n].s) query->FieldByName("s")->SetAsString(*rows[n].s);
        memo();
      });
  AccessCell* number = nullptr;
  AccessCell* text = nullptr;
  const std::vector<std::string> given = InsertedRows(
      *query, rows.size(),
      [&](RecordInsert& insert) {
        number = insert.GivenCell(query->FieldByName("i"));
        text = insert.GivenCell(query->FieldByName("s"));
        if (!number || !text) throw std::logic_error("no cell given");
      },
      [&](size_t n) {
        *number = rows[n].i ? AccessCell{AccessCell::Integer, *rows[n].i, 0, {}} : AccessCell{};
        *text = rows[n].s ? AccessCell{AccessCell::Text, 0, 0, *rows[n].s} : AccessCell{};
        memo();
      });
  ASSERT_EQ(posted.size(), rows.size());
  EXPECT_EQ(given, posted);
  RecordInsert other(&connection, "T", *query);
  EXPECT_EQ(other.GivenCell(query->FieldByName("m")), nullptr);  // a blob field
  EXPECT_EQ(other.GivenCell(query->FieldByName("n")), nullptr);  // the identity
}

// A value the table refuses ends the insert with the database's error and stores nothing.
TEST_F(RecordInsertTest, ATextTooWideForItsColumnIsRefused) {
  auto query = Query("Select * From T Where 1=0");
  query->Open();
  RecordInsert insert(&connection, "T", *query);
  query->Append();
  query->FieldByName("s")->SetAsString(std::string(21, 'x'));
  EXPECT_ANY_THROW(insert.Run());
  query->Cancel();
  EXPECT_TRUE(StoredRows().empty());
}

}  // namespace
}  // namespace tools::compare
