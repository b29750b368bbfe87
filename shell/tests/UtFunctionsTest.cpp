// The shared database routines on scratch Access databases.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/access/ConnectionString.h"
#include "platform/access/tests/AccessFixture.h"
#include "platform/errors/EDatabaseError.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"
#include "shell/databases/Ut_functions.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::access::CreateAccessDatabase;
using platform::access::TADOConnection;
using platform::access::TADOQuery;

// Points the global gDatConnection at the fixture's scratch database, for the routines that take
// no connection, such as CreateCXTJTable. It is set back to null at the end, because the
// connection goes away with the fixture.
class UtFunctions : public platform::access::testing::AccessFixture {
 protected:
  UtFunctions() { gDatConnection = &connection; }
  ~UtFunctions() override { gDatConnection = nullptr; }

  // The table name goes into the statement unquoted, so this serves plain names only.
  std::vector<std::string> FieldNames(const std::string& table) {
    auto query = Query("SELECT * FROM " + table);
    query->Open();
    std::vector<std::string> names;
    for (int i = 0; i < query->FieldCount(); ++i) names.push_back(query->Fields(i)->FieldName());
    return names;
  }
};

// The column names of a catalogue entry, in order ("decimal(5,1)" keeps its comma).
std::vector<std::string> ColumnNames(const TableDefinition& table) {
  std::vector<std::string> names;
  const std::string columns = table.columns;
  // Splits at a comma followed by a space and takes each piece up to its first space. For "FNO
  // INTEGER, FDate VARCHAR(10)" the first piece ends at 11 and gives FNO, and the next starts at
  // 13 and gives FDate. No further separator is found, so the end is the text's length, 30, and
  // the position moves to 32, which ends the loop.
  for (size_t at = 0; at < columns.size();) {
    const size_t end = std::min(columns.find(", ", at), columns.size());
    names.push_back(columns.substr(at, columns.find(' ', at) - at));
    at = end + 2;
  }
  return names;
}

// A value that fills the field: a text as wide as its column, a number, a memo, bytes
// holding 0 and FF.
void FillField(platform::TField* field) {
  switch (field->DataType()) {
    case platform::ftWideString: {
      std::string text;
      // Size is counted in characters, not bytes: a size of 4 gives two letters and two Chinese
      // characters, which take 6 bytes in GBK. A column that counted bytes would cut the text
      // short.
      for (int i = 0; i < field->Size(); ++i) text += Gbk(i % 2 ? "档" : "a");
      field->SetAsString(text);
      break;
    }
    case platform::ftMemo:
      // 302 characters, more than the 255 an Access text column can hold.
      field->SetAsString(Gbk("备注") + std::string(300, 'm'));
      break;
    case platform::ftBlob:
      // The zero byte comes first, so a value handled as zero-terminated text would come back
      // empty.
      field->SetAsBytes({0x00, 0xFF, 0xFE, 0x41});
      break;
    default:
      // Takes in all remaining types, so a new column type that cannot be set from an integer
      // needs a case of its own.
      field->SetAsInteger(9);
  }
}

TEST_F(UtFunctions, EveryCatalogueEntryIsMadeAndTakesARow) {
  std::vector<std::string> names;
  for (const TableDefinition& table : TableCatalogue()) names.push_back(table.name);
  // Compared in order, so an entry added to the catalogue must be added here at the same place.
  EXPECT_EQ(names, (std::vector<std::string>{"CXJG", "CXJG_MASTER", "CXTJ", "CXTJ_MASTER", "DZ1", "DZLIST", "PIC",
                                             "SBDW", "SBGS", "SBGS_MASTER", "STAN", "STANV", "TOVU_SysName", "TBLIST",
                                             "USER1", "XHTJ", "XHK", "ZHGS", "ZHGS_MASTER", "TJLIST", "UNITDICT"}));
  for (const TableDefinition& table : TableCatalogue()) {
    SCOPED_TRACE(table.name);
    // Asked for in lower case, while the check below uses the catalogue's spelling, so the lookup
    // must ignore case.
    CreateTableIfAbsent(&connection, platform::GbkLowerAscii(table.name));
    ASSERT_TRUE(TableExists(table.name, &connection));
    EXPECT_EQ(FieldNames(table.name), ColumnNames(table));

    auto writer = Query(std::string("SELECT * FROM ") + table.name);
    writer->Open();
    writer->Append();
    for (int i = 0; i < writer->FieldCount(); ++i) {
      // The counter is left alone because the database numbers the row itself; the first row of a
      // new table must read back as 1.
      if (writer->Fields(i)->DataType() != platform::ftAutoInc) FillField(writer->Fields(i));
    }
    writer->Post();
    auto reader = Query(std::string("SELECT * FROM ") + table.name);
    reader->Open();
    ASSERT_EQ(reader->RecordCount(), 1);
    for (int i = 0; i < reader->FieldCount(); ++i) {
      SCOPED_TRACE(reader->Fields(i)->FieldName());
      if (reader->Fields(i)->DataType() == platform::ftAutoInc) {
        EXPECT_EQ(reader->Fields(i)->AsInteger(), 1);
      } else if (reader->Fields(i)->DataType() == platform::ftBlob) {
        // Compared as bytes rather than as text, so that the zero byte and FF are checked as they
        // stand.
        EXPECT_EQ(reader->Fields(i)->AsBytes(), writer->Fields(i)->AsBytes());
      } else {
        EXPECT_EQ(reader->Fields(i)->AsString(), writer->Fields(i)->AsString());
      }
    }
  }
  EXPECT_EQ(connection.IntegrityCheck(), "ok");
}

TEST_F(UtFunctions, TableNamesCompareWithoutAsciiCase) {
  connection.Execute("CREATE TABLE CutList (Cut_NAME VARCHAR(40))");
  // Here an ASCII letter follows a Chinese character. Only the letter's case may be ignored, while
  // the two bytes before it must match exactly.
  connection.Execute("CREATE TABLE " + Gbk("\"表a\"") + " (X INTEGER)");
  EXPECT_TRUE(TableExists("cutlist", &connection));
  EXPECT_TRUE(TableExists("CUTLIST", &connection));
  EXPECT_TRUE(TableExists(Gbk("表A"), &connection));
  EXPECT_FALSE(TableExists("CutList2", &connection));
  // SQLite's own catalogue can be queried like a table but does not count as one here.
  EXPECT_FALSE(TableExists("sqlite_master", &connection));

  TADOConnection missing;
  missing.SetConnectionString("Data Source=" + folder.Win("none.mdb"));
  // A database that cannot be opened is an error, not the answer that the table is absent; a
  // caller must be ready for both.
  EXPECT_THROW(TableExists("CutList", &missing), platform::EDatabaseError);
}

TEST_F(UtFunctions, CreateTableIfAbsentMakesOnlyMissingCatalogueTables) {
  CreateTableIfAbsent(&connection, "Stan");
  EXPECT_EQ(connection.GetTableNames(), std::vector<std::string>{"STAN"});
  EXPECT_EQ(FieldNames("STAN").size(), 9u);

  // Outside the catalogue: nothing, without an error.
  for (const char* name : {"XLS", "CutList", "A01", "BackupRcd", ""}) CreateTableIfAbsent(&connection, name);
  EXPECT_EQ(connection.GetTableNames(), std::vector<std::string>{"STAN"});

  // A table that exists is left as it is, whatever its columns.
  connection.Execute("CREATE TABLE tblist (FNO INTEGER)");
  // The table made by hand is spelled tblist and the request TBList, so this shows that presence
  // is judged without case. A second table or a changed layout would show in the field names.
  CreateTableIfAbsent(&connection, "TBList");
  EXPECT_EQ(FieldNames("TBLIST"), std::vector<std::string>{"FNO"});
}

TEST_F(UtFunctions, SingleTableCreators) {
  CreateCutListTable(&connection);
  CreateCutListTable(&connection);  // present: nothing
  EXPECT_EQ(FieldNames("CutList"), (std::vector<std::string>{"Cut_NAME", "Cut_Describe", "JRNum", "Cut_Where"}));

  CreateCXTJMasterTable();
  // The second call finds the table and must return without an error.
  CreateCXTJMasterTable();
  EXPECT_EQ(FieldNames("CXTJ_Master"), (std::vector<std::string>{"FCXTJ_NAME", "FAUTONO", "FMEMO"}));
  connection.Execute("INSERT INTO CXTJ_Master (FCXTJ_NAME) VALUES ('a')");
  // The row was inserted without FAUTONO, so the 1 comes from the column's own counter.
  EXPECT_EQ(Scalar("SELECT FAUTONO FROM CXTJ_Master"), "1");

  CreateCXTJTable();
  CreateCXTJTable();
  EXPECT_EQ(FieldNames("CXTJ").size(), 11u);

  CreateXLSTable(&connection);
  CreateXLSMasterTable(&connection);
  EXPECT_EQ(FieldNames("XLS"),
            (std::vector<std::string>{"FAUTONO", "FNO", "FDate", "FNAME", "FFILE", "UserGroupName"}));
  EXPECT_EQ(FieldNames("XLS_MASTER"), (std::vector<std::string>{"FAUTONO", "FNO", "FTEMPLATENAME", "PMODE"}));
  // These two do not ask first: a second call is refused by the database.
  EXPECT_THROW(CreateXLSTable(&connection), platform::EDatabaseError);
  EXPECT_THROW(CreateXLSMasterTable(&connection), platform::EDatabaseError);
}

// The catalogue's table has a column XH that CreateCXTJMasterTable does not make by itself.
// Whichever routine runs first decides the layout, and the later one leaves it alone.
TEST_F(UtFunctions, TheFirstMasterTableOfQueryConditionsStays) {
  CreateTableIfAbsent(&connection, "CXTJ_MASTER");
  CreateCXTJMasterTable();
  EXPECT_EQ(FieldNames("CXTJ_MASTER"), (std::vector<std::string>{"FCXTJ_NAME", "XH", "FAUTONO", "FMEMO"}));
}

TEST_F(UtFunctions, OpenAccessConnectionGivesFalseWithTheConnectionClosed) {
  folder.WriteText("text.mdb", "not a database\r\n");
  // The beginning of a Windows Access file, 20 bytes with zeros among them and so given with their
  // length, filled up to 2048.
  folder.WriteText("jet.mdb", std::string("\x00\x01\x00\x00Standard Jet DB\x00", 20) + std::string(2028, '\0'));
  // SQLite by itself accepts a file of no length as a new database, so this one has to be refused
  // on purpose.
  folder.WriteText("empty.mdb", "");
  std::filesystem::create_directory(folder.Linux("folder.mdb"));
  // Opened once before the loop, so that each failing attempt starts from an open connection and
  // must leave it closed, not still on the earlier file.
  ASSERT_TRUE(OpenAccessConnection(&connection, DatabaseWin(), "sa", ""));
  for (const char* name : {"missing.mdb", "text.mdb", "jet.mdb", "empty.mdb", "folder.mdb"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(OpenAccessConnection(&connection, folder.Win(name), "", ""));
    EXPECT_FALSE(connection.Connected());
    // The same connection opens a good file afterwards.
    EXPECT_TRUE(OpenAccessConnection(&connection, DatabaseWin(), "", ""));
    EXPECT_TRUE(connection.Connected());
  }
  // The refused attempt must not have written to the file.
  EXPECT_EQ(folder.ReadText("text.mdb"), "not a database\r\n");
}

TEST_F(UtFunctions, OpenAccessConnectionOpensTheFileWhateverItsFolderHolds) {
  // A database at the part of each path before the ";": where an unquoted path would lead.
  CreateAccessDatabase(folder.Win("a"));
  for (const std::string& name : {std::string("a;b"), std::string("a;Mode=Read"), std::string("a;\"q\"=1"),
                                  std::string("a';x"), Gbk("a;数据")}) {
    SCOPED_TRACE(name);
    std::filesystem::create_directory(folder.Linux(name));
    const std::string file = folder.Win(name) + "\\x.mdb";
    CreateAccessDatabase(file);
    TADOConnection inner;
    inner.SetConnectionString("Data Source=" + platform::access::QuotedConnectionStringValue(file));
    inner.Execute("CREATE TABLE Inner1 (X INTEGER)");
    inner.Close();

    TADOConnection reader;
    ASSERT_TRUE(OpenAccessConnection(&reader, file, "", ""));
    EXPECT_TRUE(TableExists("Inner1", &reader));
    // The whole path must come back, semicolons and quotes included, without the quoting put round
    // it for the connection string.
    EXPECT_EQ(reader.FileName(), file);
  }
}

}  // namespace
}  // namespace shell
