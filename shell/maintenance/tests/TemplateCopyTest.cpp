// Filling a new subsystem database (a copy of the installation's Template.mdb) from the
// subsystem database the set-up step made, holding a row or two in every template table.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/text/Gbk.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "shell/databases/Ut_functions.h"
#include "shell/Ut_gvar.h"
#include "shell/maintenance/InfoSetTables.h"
#include "shell/maintenance/SubsystemFiles.h"
#include "shell/maintenance/TemplateCopy.h"
#include "shell/maintenance/tests/InstallationReadings.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::access::TADOConnection;
using platform::access::TADOQuery;
using Bytes = std::vector<uint8_t>;

const Bytes kReportBytes = {0xFF, 0xFE, 0x41, 0x00, 0x81};
const Bytes kLoneLead = {0x81};

struct TemplateInstallation {
  TemplateInstallation() {
    shell.Start();
    EXPECT_TRUE(OpenAccessConnection(gDatConnection, shell.exeDir + "data\\TOVU_DAT01.mdb", "", ""));
    source = gDatConnection;
    for (const char* sql : {
             "INSERT INTO stan (fcode, fmode, ftype, flen, fname, AMemo, fDefault) VALUES ('A01', '2', 'S', 0, 's', "
             "NULL, NULL)",
             "INSERT INTO stan (fcode, fmode, ftype, flen, fname, AMemo, fDefault) VALUES ('A01A', '3', 'C', 8, 'n', "
             "'memo', 'dft')",
             "INSERT INTO stan (fcode, fmode, ftype, flen, fname) VALUES ('A02', '2', 'M', 0, 'm')",
             "INSERT INTO stan (fcode, fmode, ftype, flen, fname) VALUES ('A02B', '3', 'N', 10.2, 'x')",
             "INSERT INTO STANV (FDBF, FCODE, FNAME) VALUES ('A01', 'A01A', 'it''s')",
             "INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP, FLEN) VALUES ('gone', 'A01A', 1, 2)",
             "INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP, FLEN) VALUES ('q1', 'A01A', 1, 2)",
             "INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP, FLEN) VALUES ('q2', 'A01A', 3, 4)",
             "DELETE FROM CXTJ WHERE FCXTJ_NAME = 'gone'",
             "INSERT INTO CXTJ_MASTER (FCXTJ_NAME, XH, FAUTONO, FMEMO) VALUES ('q1', 4, 5, 'cm')",
             "INSERT INTO CXJG (FCXJG_NAME, FNAME, WIDTH, XH) VALUES ('o1', 'A01A', 10, 1)",
             "INSERT INTO CXJG_MASTER (FCXJG_NAME, XH, FMEMO) VALUES ('o1', 1, 'om')",
             "INSERT INTO ZHGS (FNO, FMODE, DNAME) VALUES (1, 'A', 'z')",
             "INSERT INTO ZHGS_MASTER (FAUTONO, FXH, FZHGS_NAME) VALUES (7, 1, 'zm')",
             "INSERT INTO XHK (FNO, FTYPE, FNAME, TJ) VALUES (3, 'A', 'x', 'A01A>1')",
             "INSERT INTO SBGS (FNO, FMODE, DNAME) VALUES (2, 'B', 'b')",
             "INSERT INTO SBGS_MASTER (FAUTONO, FXH, FSBGS_NAME, FTYPE) VALUES (9, 2, 'sm', 'T')",
         })
      source->Execute(sql);
    AppendBlob("TBLIST", "FNO", "1", "TBBS", kReportBytes);
    AppendBlob("TBLIST", "FNO", "2", "TBBS", Bytes{});
    AppendBlob("TJLIST", "FNO", "T1", "FTJBS", kLoneLead);
    EXPECT_TRUE(CopyDatabaseFile("Template", "TOVU_DAT09"));
    EXPECT_TRUE(OpenAccessConnection(&destination, DataFolderFile("TOVU_DAT09"), "", ""));
  }

  void AppendBlob(const char* table, const char* key, const char* keyValue, const char* blob, const Bytes& bytes) {
    TADOQuery query;
    query.SetConnection(source);
    query.SQL().Add(std::string("select * from ") + table);
    query.Open();
    query.Append();
    query.FieldByName(key)->SetAsString(keyValue);
    query.FieldByName(blob)->SetAsBytes(bytes);
    query.Post();
  }

  // The columns of every row of the destination table, "|"-joined, in the given order.
  std::vector<std::string> Rows(const std::string& sql, std::initializer_list<const char*> columns) {
    return testing::JoinedRows(&destination, sql, columns);
  }

  Bytes Blob(const std::string& sql, const char* column) {
    TADOQuery query;
    query.SetConnection(&destination);
    query.SQL().Add(sql);
    query.Open();
    return query.FieldByName(column)->AsBytes();
  }

  std::vector<std::string> MessageTexts() {
    return testing::TextsOfMessages(shell.dialogs);
  }

  testing::InstalledShell shell;
  TADOConnection* source = nullptr;
  TADOConnection destination;
};

TEST(TemplateCopy, EveryTemplateTableArrivesAndTheSetsGetTheirTables) {
  TemplateInstallation db;
  CopyTemplate(db.source, &db.destination);
  EXPECT_TRUE(db.MessageTexts().empty());
  EXPECT_EQ(db.Rows("select * from STAN order by FCODE", {"FCODE", "FMODE", "FTYPE", "FLEN", "AMEMO", "FDefault"}),
            (std::vector<std::string>{"A01|2|S|0||", "A01A|3|C|8|memo|dft", "A02|2|M|0||", "A02B|3|N|10.2||"}));
  EXPECT_EQ(db.Rows("select * from STANV", {"FDBF", "FCODE", "FNAME"}), std::vector<std::string>{"A01|A01A|it's"});
  // Identities numbered afresh; the plain numbers of the masters kept.
  EXPECT_EQ(db.Rows("select * from CXTJ order by FAUTONO", {"FCXTJ_NAME", "FAUTONO", "COP", "FLEN"}),
            (std::vector<std::string>{"q1|1|1|2", "q2|2|3|4"}));
  EXPECT_EQ(db.Rows("select * from CXTJ_MASTER", {"FCXTJ_NAME", "XH", "FAUTONO", "FMEMO"}),
            std::vector<std::string>{"q1|4|5|cm"});
  EXPECT_EQ(db.Rows("select * from CXJG", {"FCXJG_NAME", "FAUTONO", "WIDTH"}), std::vector<std::string>{"o1|1|10"});
  EXPECT_EQ(db.Rows("select * from CXJG_MASTER", {"FCXJG_NAME", "XH", "FMEMO"}), std::vector<std::string>{"o1|1|om"});
  EXPECT_EQ(db.Rows("select * from ZHGS_MASTER", {"FAUTONO", "FXH", "FZHGS_NAME"}),
            std::vector<std::string>{"7|1|zm"});
  EXPECT_EQ(db.Rows("select * from XHK", {"FNO", "TJ"}), std::vector<std::string>{"3|A01A>1"});
  EXPECT_EQ(db.Rows("select * from SBGS", {"FAUTONO", "FNO", "DNAME"}), std::vector<std::string>{"1|2|b"});
  EXPECT_EQ(db.Rows("select * from SBGS_MASTER", {"FAUTONO", "FXH", "FSBGS_NAME", "FTYPE"}),
            std::vector<std::string>{"9|2|sm|T"});
  EXPECT_EQ(db.Blob("select * from TBLIST where FNO = 1", "TBBS"), kReportBytes);
  EXPECT_EQ(db.Blob("select * from TBLIST where FNO = 2", "TBBS"), Bytes{});
  EXPECT_EQ(db.Blob("select * from TJLIST", "FTJBS"), kLoneLead);
  for (const char* table : {"XLS", "XLS_MASTER", "CutList", "A01", "A01_pic", "A02", "A02_pic"})
    EXPECT_TRUE(TableExists(table, &db.destination)) << table;
  EXPECT_EQ(db.Rows("select * from A01_pic order by FROW", {"FNAME", "AMEMO", "FDefault"}).back(), "A01A|memo|dft");
}

// Every stored value of the template tables: its SQLite type and its bytes, row after
// row in the order written. An identity column is numbered afresh in both copies alike.
std::vector<std::string> StoredValues(TADOConnection& connection, const std::string& table) {
  std::vector<std::string> values;
  sqlite3_stmt* statement = nullptr;
  const std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY rowid";
  if (sqlite3_prepare_v2(connection.Handle(), sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return {"no " + table};
  while (sqlite3_step(statement) == SQLITE_ROW) {
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement, i));
      values.push_back(std::string(sqlite3_column_name(statement, i)) + " " +
                       std::to_string(sqlite3_column_type(statement, i)) + " " +
                       std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(statement, i))));
    }
  }
  sqlite3_finalize(statement);
  return values;
}

// Copies the template and holds every stored value of the copy against a reference
// that appends and posts every source row through the destination's own fields, a
// text by its text, a blob by its bytes.
void ExpectCopiedAsPosted(TemplateInstallation& db) {
  CopyTemplate(db.source, &db.destination);
  ASSERT_TRUE(db.MessageTexts().empty());

  ASSERT_TRUE(CopyDatabaseFile("Template", "TOVU_DAT08"));
  TADOConnection posted;
  ASSERT_TRUE(OpenAccessConnection(&posted, DataFolderFile("TOVU_DAT08"), "", ""));
  for (const char* table : {"STAN", "STANV", "CXTJ", "CXTJ_MASTER", "CXJG", "CXJG_MASTER", "TBLIST", "ZHGS",
                            "ZHGS_MASTER", "XHK", "SBGS", "SBGS_MASTER", "TJLIST"}) {
    SCOPED_TRACE(table);
    CreateTableIfAbsent(&posted, table);
    TADOQuery from, to;
    from.SetConnection(db.source);
    from.SQL().Add(std::string("select * from ") + table);
    from.Open();
    to.SetConnection(&posted);
    to.SQL().Add(std::string("select * from ") + table);
    to.Open();
    for (from.First(); !from.Eof(); from.Next()) {
      to.Append();
      for (int i = 0; i < to.FieldCount(); ++i) {
        platform::TField* target = to.Fields(i);
        const platform::TField* value = from.FindField(target->FieldName());
        if (target->DataType() == platform::ftAutoInc || value == nullptr) continue;
        if (value->IsNull())
          target->Clear();
        else if (platform::IsBlobFieldType(target->DataType()) && target->DataType() != platform::ftMemo)
          target->SetAsBytes(value->AsBytes());
        else
          target->SetAsString(value->AsString());
      }
      to.Post();
    }
    EXPECT_FALSE(StoredValues(posted, table).empty());
    EXPECT_EQ(StoredValues(db.destination, table), StoredValues(posted, table));
  }
}

// The copy writes each value as a clerk's dataset would post it into the table.
TEST(TemplateCopy, CopiedRowsHoldWhatPostedRowsHold) {
  TemplateInstallation db;
  for (const char* sql : {
           "INSERT INTO stan (fcode, fmode, ftype, flen, fname, AMemo, fDefault) VALUES ('A01C', '3', 'N', 5, "
           "'\xb3\xa4', '\xc4\xda\xc8\xdd', '')",
           "INSERT INTO stan (fcode, fmode, ftype, flen, fname) VALUES ('A01D', '3', 'C', NULL, NULL)",
           "INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP, VALUE1, FLEN) VALUES ('q3', 'A01C', NULL, '', 7)",
           "INSERT INTO CXJG (FCXJG_NAME, FNAME, WIDTH, XH, EXP) VALUES ('o2', 'A01C', 12.5, 3, '\xb1\xed')",
           "INSERT INTO XHK (FNO, FTYPE, VAL11, TJ) VALUES (4, 'B', '1.50', '')",
           "INSERT INTO ZHGS (FNO, FMODE, DNAME, EXP) VALUES (2.0, 'B', '', 'A01C*2')",
           "INSERT INTO TBLIST (FNO, FNAME, STB, LPP, FONT) VALUES (3, '\xb1\xed', '\xc4\xda', 0, '')",
       })
    db.source->Execute(sql);
  ExpectCopiedAsPosted(db);
}

// Values the copy converts: decimals with more places than their column keeps, a
// fraction in a whole-number column, and source tables whose columns are declared
// otherwise than the destination's (texts into numbers and memos, decimals of more
// places into decimals of none).
TEST(TemplateCopy, ConvertedValuesHoldWhatPostedRowsHold) {
  TemplateInstallation db;
  for (const char* sql : {
           "INSERT INTO stan (fcode, fmode, ftype, flen, fname) VALUES ('A01E', '3', 'N', 10.25, 'r')",
           "INSERT INTO stan (fcode, fmode, ftype, flen, fname) VALUES ('A01F', '3', 'N', -3.14159, 'r')",
           "INSERT INTO stan (fcode, fmode, ftype, flen, fname) VALUES ('A01G', '3', 'N', 123456.78, 'r')",
           "INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP, FLEN) VALUES ('q4', 'A01C', 2.5, '12')",
           "INSERT INTO XHK (FNO, FTYPE, FNAME) VALUES (-0.5, 'C', 'y')",
           "DROP TABLE CXJG_MASTER",
           "CREATE TABLE CXJG_MASTER (FCXJG_NAME varchar(60), XH varchar(5), FMEMO varchar(200), PRIMARY KEY(FCXJG_NAME))",
           "INSERT INTO CXJG_MASTER (FCXJG_NAME, XH, FMEMO) VALUES ('o1', '7', 'om')",
           "INSERT INTO CXJG_MASTER (FCXJG_NAME, XH, FMEMO) VALUES ('o2', NULL, NULL)",
           "INSERT INTO CXJG_MASTER (FCXJG_NAME, XH, FMEMO) VALUES ('o3', '-12', '')",
           "DROP TABLE ZHGS",
           "CREATE TABLE ZHGS (FAUTONO INT IDENTITY(1,1), FNO decimal(6,3), FMODE varchar(1), DNAME varchar(10), "
           "DDZ varchar(8), SNAME varchar(20), SDZ varchar(8), EXP varchar(30), PRIMARY KEY(FAUTONO))",
           "INSERT INTO ZHGS (FNO, FMODE) VALUES (2.5, 'a')",
           "INSERT INTO ZHGS (FNO, FMODE) VALUES (-1.5, 'b')",
           "INSERT INTO ZHGS (FNO, FMODE) VALUES (12.345, 'c')",
           "INSERT INTO ZHGS (FNO, FMODE) VALUES (7, 'd')",
           "INSERT INTO ZHGS (FNO, FMODE) VALUES (0.499, 'e')",
       })
    db.source->Execute(sql);
  ExpectCopiedAsPosted(db);
}

// The widest set a subsystem can hold (its own set table made, up to the store's 2,000
// columns: 3 key columns and 3 for each picture item) is copied whole; a set one item
// wider could never have had its table in the subsystem.
TEST(TemplateCopy, TheWidestSetASubsystemHoldsIsCopied) {
  TemplateInstallation db;
  db.source->Execute("INSERT INTO stan (fcode, fmode, ftype, flen, fname) VALUES ('W01', '2', 'M', 0, 'w')");
  db.source->Execute("INSERT INTO stan (fcode, fmode, ftype, flen, fname) VALUES ('W02', '2', 'M', 0, 'w')");
  for (int i = 0; i < 666; ++i) {
    const std::string number = std::to_string(1000 + i);
    if (i < 665)
      db.source->Execute("INSERT INTO stan (fcode, fmode, ftype, flen, fname) VALUES ('W01" + number + "', '3', 'I', 0, 'p')");
    db.source->Execute("INSERT INTO stan (fcode, fmode, ftype, flen, fname) VALUES ('W02" + number + "', '3', 'I', 0, 'p')");
  }
  CStan wide;
  wide.fcode = "W01";
  wide.ftype = "M";
  ASSERT_NO_THROW(CreateInfoSetTable(wide, db.source));
  CStan wider = wide;
  wider.fcode = "W02";
  EXPECT_ANY_THROW(CreateInfoSetTable(wider, db.source));
  db.source->Execute("DELETE FROM stan WHERE fcode LIKE 'W02%'");

  CopyTemplate(db.source, &db.destination);
  TADOQuery copied;
  copied.SetConnection(&db.destination);
  copied.SQL().Add("select * from W01");
  copied.Open();
  EXPECT_EQ(copied.FieldCount(), 1998);
}

// What a missing source table or a table already in the destination does to the copy. A
// copy that raises takes back every table and row it had made.
TEST(TemplateCopy, MissingAndCollidingTables) {
  struct Case {
    const char* label;
    std::function<void(TemplateInstallation&)> prepare;
    bool raises;
    std::vector<std::string> messages;
    std::vector<const char*> present;  // destination tables afterwards
    std::vector<const char*> absent;
  };
  const std::vector<const char*> copied = {"STAN", "CXTJ", "CXTJ_MASTER", "SBGS", "XLS_MASTER", "TJLIST", "A01"};
  const std::string openError = Gbk("打开表错！");
  const Case cases[] = {
      {"no STANV", [](auto& db) { db.source->Execute("DROP TABLE STANV"); }, false, {openError},
       {"CXTJ", "TJLIST", "A01"}, {"STANV"}},
      {"no XHK", [](auto& db) { db.source->Execute("DROP TABLE XHK"); }, false, {}, {"SBGS", "A01"}, {"XHK"}},
      {"CXTJ without its master", [](auto& db) { db.source->Execute("DROP TABLE CXTJ_MASTER"); }, true, {}, {},
       copied},
      {"no SBGS_MASTER", [](auto& db) { db.source->Execute("DROP TABLE SBGS_MASTER"); }, true, {}, {}, copied},
      {"no TJLIST", [](auto& db) { db.source->Execute("DROP TABLE TJLIST"); }, true, {}, {}, copied},
      {"XLS in the destination", [](auto& db) { CreateXLSTable(&db.destination); }, true, {}, {"XLS"}, copied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TemplateInstallation db;
    c.prepare(db);
    if (c.raises) {
      EXPECT_ANY_THROW(CopyTemplate(db.source, &db.destination));
    } else {
      EXPECT_NO_THROW(CopyTemplate(db.source, &db.destination));
    }
    EXPECT_EQ(db.MessageTexts(), c.messages);
    for (const char* table : c.present) EXPECT_TRUE(TableExists(table, &db.destination)) << table;
    for (const char* table : c.absent) EXPECT_FALSE(TableExists(table, &db.destination)) << table;
  }
}

// A destination row repeating a key stops that table's copy at the source row, names the
// table, and the copy goes on with the master table and the later steps.
TEST(TemplateCopy, ARepeatedKeyStopsOneTableAndIsReported) {
  TemplateInstallation db;
  CreateTableIfAbsent(&db.destination, "CXTJ_MASTER");
  CreateTableIfAbsent(&db.destination, "STANV");
  db.destination.Execute("INSERT INTO STANV (FDBF, FCODE, FNAME) VALUES ('A01', 'A01A', 'old')");
  CopyTemplate(db.source, &db.destination);
  const std::vector<std::string> messages = db.MessageTexts();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("STANV", 0), 0u) << messages[0];
  EXPECT_EQ(db.Rows("select * from STANV", {"FNAME"}), std::vector<std::string>{"old"});
  EXPECT_EQ(db.Rows("select * from CXTJ_MASTER", {"FCXTJ_NAME"}), std::vector<std::string>{"q1"});
  EXPECT_TRUE(TableExists("A02_pic", &db.destination));
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

// While gRefusing is set, reading the source's CXTJ row whose FLEN is `flen` fails (a
// computed column calls a function that refuses it). False when it cannot be set up.
bool gRefusing = false;
bool RefuseSourceRows(TADOConnection* source, int flen) {
  static int refused = 0;
  refused = flen;
  gRefusing = false;
  const auto refuse = [](sqlite3_context* context, int, sqlite3_value** values) {
    if (gRefusing && sqlite3_value_int(values[0]) == refused)
      return sqlite3_result_error(context, "the source row refused", -1);
    sqlite3_result_int(context, sqlite3_value_int(values[0]));
  };
  return sqlite3_create_function(source->Handle(), "refuse_at", 1,
                                 SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr, refuse, nullptr,
                                 nullptr) == SQLITE_OK &&
         sqlite3_exec(source->Handle(), "ALTER TABLE CXTJ ADD COLUMN G INTEGER AS (refuse_at(FLEN))", nullptr, nullptr,
                      nullptr) == SQLITE_OK;
}

// A row the destination refuses amid a batch of rows: the rows before it stay, the rows
// after it are not written, and the table is named; whether the insert refuses it (a
// repeated key) or the copy does before the insert (a text wider than its column).
TEST(TemplateCopy, ARowRefusedAmidManyKeepsTheRowsBeforeIt) {
  struct Case {
    const char* label;
    const char* destinationTable;
    const char* destinationRow;
    size_t rows;       // in the destination afterwards
    const char* last;  // in code order
  };
  const Case cases[] = {
      {"repeated key", "CREATE TABLE STANV (FDBF varchar(4), FCODE varchar(6), FNAME varchar(40), PRIMARY KEY(FDBF,FCODE))",
       "INSERT INTO STANV (FDBF, FCODE, FNAME) VALUES ('A01', 'c150', 'old')", 51, "c150"},
      {"too wide", "CREATE TABLE STANV (FDBF varchar(4), FCODE varchar(6), FNAME varchar(4), PRIMARY KEY(FDBF,FCODE))",
       nullptr, 170, "c269"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TemplateInstallation db;
    db.source->Execute("DELETE FROM STANV");
    for (int i = 100; i < 300; ++i)
      db.source->Execute("INSERT INTO STANV (FDBF, FCODE, FNAME) VALUES ('A01', 'c" + std::to_string(i) + "', '" +
                         (i == 270 ? "wider" : "v") + "')");
    db.destination.Execute(c.destinationTable);
    if (c.destinationRow) db.destination.Execute(c.destinationRow);
    CopyTemplate(db.source, &db.destination);
    const std::vector<std::string> messages = db.MessageTexts();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("STANV", 0), 0u) << messages[0];
    const std::vector<std::string> rows = db.Rows("select * from STANV order by FCODE", {"FCODE"});
    ASSERT_EQ(rows.size(), c.rows);
    EXPECT_EQ(rows.front(), "c100");
    EXPECT_EQ(rows.back(), c.last);
    EXPECT_EQ(db.Rows("select * from CXTJ", {"FCXTJ_NAME"}).size(), 2u);  // the copy went on
  }
}

// A source table that fails on its way, after its first rows were copied, ends the whole
// copy: the destination is left as it was, and the failure reaches the caller.
TEST(TemplateCopy, AFailureReadingTheSourceTakesBackTheWholeCopy) {
  TemplateInstallation db;
  ASSERT_TRUE(RefuseSourceRows(db.source, 3));
  db.source->Execute("INSERT INTO CXTJ (FCXTJ_NAME, FNAME, COP, FLEN) VALUES ('q3', 'A01A', 1, 3)");
  gRefusing = true;
  try {
    CopyTemplate(db.source, &db.destination);
    ADD_FAILURE() << "no error";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find("the source row refused"), std::string::npos) << error.what();
  }
  EXPECT_TRUE(db.MessageTexts().empty());
  for (const char* table : {"STAN", "STANV", "CXTJ"}) EXPECT_FALSE(TableExists(table, &db.destination)) << table;
  EXPECT_FALSE(db.destination.InTransaction());
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

// The source's CXTJ gets rows q100 to q249 (FNAME 'A01A', FLEN as `flen` gives it for
// the row's number, or none), and the destination a CXTJ numbered by its identity.
void AddNumberedCxtj(TemplateInstallation& db, const std::function<std::string(int)>& flen = nullptr) {
  for (int i = 100; i < 250; ++i) {
    const std::string name = "'q" + std::to_string(i) + "', 'A01A'";
    db.source->Execute(flen ? "INSERT INTO CXTJ (FCXTJ_NAME, FNAME, FLEN) VALUES (" + name + ", " + flen(i) + ")"
                            : "INSERT INTO CXTJ (FCXTJ_NAME, FNAME) VALUES (" + name + ")");
  }
  db.destination.Execute(
      "CREATE TABLE CXTJ (FCXTJ_NAME varchar(50), FAUTONO INT IDENTITY(1,1), FNAME varchar(6), COP INTEGER, "
      "FLEN INTEGER, PRIMARY KEY(FCXTJ_NAME))");
}

// A table numbered by its identity takes the counter's next numbers in the order of the
// source rows, across the copy's batches, continuing from numbers given before the
// copy; a row refused amid a batch uses up no number, and the layer's next insert after
// the copy takes the number after the last row copied.
TEST(TemplateCopy, IdentitiesContinueTheCountersNumbersAcrossBatches) {
  struct Case {
    const char* label;
    const char* kept;  // the destination's row numbered 2, kept through the copy
    int lastCopied;    // the last source row copied, q100 to q249
  };
  // The destination held 'gone' (1) and the kept row (2); the source holds q1, q2, then
  // q100 to q249. The repeated key q150 stops the copy of the table at its row.
  const Case cases[] = {{"all copied", "other", 249}, {"repeated key", "q150", 149}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TemplateInstallation db;
    AddNumberedCxtj(db);
    db.destination.Execute("INSERT INTO CXTJ (FCXTJ_NAME) VALUES ('gone')");
    db.destination.Execute(std::string("INSERT INTO CXTJ (FCXTJ_NAME) VALUES ('") + c.kept + "')");
    db.destination.Execute("DELETE FROM CXTJ WHERE FCXTJ_NAME = 'gone'");
    CopyTemplate(db.source, &db.destination);
    EXPECT_EQ(db.MessageTexts().size(), c.lastCopied == 249 ? 0u : 1u);
    db.destination.Execute("INSERT INTO CXTJ (FCXTJ_NAME) VALUES ('z')");
    std::vector<std::string> expected = {std::string(c.kept) + "|2", "q1|3", "q2|4"};
    for (int i = 100; i <= c.lastCopied; ++i)
      expected.push_back("q" + std::to_string(i) + "|" + std::to_string(i - 95));
    expected.push_back("z|" + std::to_string(c.lastCopied - 94));
    const auto name = [](const std::string& row) { return row.substr(0, row.find('|')); };
    std::sort(expected.begin(), expected.end(),
              [&](const std::string& a, const std::string& b) { return name(a) < name(b); });
    EXPECT_EQ(db.Rows("select * from CXTJ order by FCXTJ_NAME", {"FCXTJ_NAME", "FAUTONO"}), expected);
  }
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

// The copy numbers a table's rows with the connection's triggers off; after it, whether
// it ends well or fails amid a numbered table, the triggers guard and number the
// table's rows again: a value of its own for the identity is refused, and rows inserted
// without one take the counter's next numbers one after the other.
TEST(TemplateCopy, TheIdentityTriggersRunAgainAfterTheCopy) {
  struct Case {
    const char* label;
    bool failing;  // the source fails at its 100th CXTJ row, after a batch was written
  };
  for (const Case& c : {Case{"copied", false}, Case{"failed", true}}) {
    SCOPED_TRACE(c.label);
    TemplateInstallation db;
    ASSERT_TRUE(RefuseSourceRows(db.source, 99));
    AddNumberedCxtj(db, [](int i) { return std::to_string(i - 100); });
    gRefusing = c.failing;
    try {
      CopyTemplate(db.source, &db.destination);
      EXPECT_FALSE(c.failing);
    } catch (const std::exception& error) {
      EXPECT_TRUE(c.failing) << error.what();
    }
    int triggersRun = 0;
    sqlite3_db_config(db.destination.Handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &triggersRun);
    EXPECT_EQ(triggersRun, 1);
    EXPECT_ANY_THROW(db.destination.Execute("INSERT INTO CXTJ (FCXTJ_NAME, FAUTONO) VALUES ('own', 900)"));
    const int rows = static_cast<int>(db.Rows("select * from CXTJ", {"FCXTJ_NAME"}).size());
    EXPECT_EQ(rows, c.failing ? 0 : 152);
    db.destination.Execute("INSERT INTO CXTJ (FCXTJ_NAME) VALUES ('y')");
    db.destination.Execute("INSERT INTO CXTJ (FCXTJ_NAME) VALUES ('z')");
    EXPECT_EQ(db.Rows("select * from CXTJ where FCXTJ_NAME in ('y', 'z') order by FCXTJ_NAME", {"FCXTJ_NAME", "FAUTONO"}),
              (std::vector<std::string>{"y|" + std::to_string(rows + 1), "z|" + std::to_string(rows + 2)}));
  }
}

// A row refused is asked about with the destination as the program keeps it, its
// triggers running: while the question is on the screen the copy writes nothing, and
// whatever else writes to the file is numbered as always.
TEST(TemplateCopy, ARefusedRowIsAskedAboutWithTheTriggersRunning) {
  class TriggerWatch : public platform::ScriptedDialogService {
   public:
    explicit TriggerWatch(sqlite3* db) : db_(db) {}
    platform::MessageAnswer MessageBox(const platform::MessageRequest& request) override {
      int run = -1;
      sqlite3_db_config(db_, SQLITE_DBCONFIG_ENABLE_TRIGGER, -1, &run);
      triggersRun.push_back(run);
      return platform::ScriptedDialogService::MessageBox(request);
    }
    std::vector<int> triggersRun;

   private:
    sqlite3* db_;
  };
  TemplateInstallation db;
  AddNumberedCxtj(db, [](int) { return std::string("1"); });
  db.destination.Execute("INSERT INTO CXTJ (FCXTJ_NAME) VALUES ('q150')");
  TriggerWatch watch(db.destination.Handle());
  platform::ScopedDialogService use(watch);
  CopyTemplate(db.source, &db.destination);
  EXPECT_EQ(watch.triggersRun, std::vector<int>{1});
}

}  // namespace
}  // namespace shell

namespace shell {
namespace {

int64_t TempStore(TADOConnection& connection) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(connection.Handle(), "PRAGMA temp_store", -1, &statement, nullptr) != SQLITE_OK) return -1;
  const int64_t value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : -1;
  sqlite3_finalize(statement);
  return value;
}

// The copy keeps the destination's statement journals in memory while it writes; after
// it the connection has the setting it had, and a temporary table of its own is still
// there with its rows.
TEST(TemplateCopy, TheDestinationKeepsItsTemporaryStorage) {
  struct Case {
    const char* label;
    bool temporaryTable;
  };
  for (const Case& c : {Case{"plain", false}, Case{"with a temporary table", true}}) {
    SCOPED_TRACE(c.label);
    TemplateInstallation db;
    if (c.temporaryTable) {
      ASSERT_EQ(sqlite3_exec(db.destination.Handle(), "CREATE TEMP TABLE kept (a); INSERT INTO kept VALUES (7)",
                             nullptr, nullptr, nullptr),
                SQLITE_OK);
    }
    const int64_t before = TempStore(db.destination);
    CopyTemplate(db.source, &db.destination);
    EXPECT_EQ(TempStore(db.destination), before);
    EXPECT_EQ(db.Rows("select * from CXTJ order by FCXTJ_NAME", {"FCXTJ_NAME"}),
              (std::vector<std::string>{"q1", "q2"}));
    if (c.temporaryTable) {
      EXPECT_EQ(db.Rows("select * from kept", {"a"}), (std::vector<std::string>{"7"}));
    }
  }
}

}  // namespace
}  // namespace shell
