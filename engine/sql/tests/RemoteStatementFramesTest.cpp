// Every request of a remote statement byte for byte, in every server band and on both
// transports, against frames written out by hand: create, prepare, the parameters on
// their own or with the execute, a blob parameter, free, and the answer to a progress
// callback. Then a SELECT's result read from hand-written replies in each band, live
// or not: opened with the prepare or with the execute, its database, open fields,
// table block, state and field list.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/FieldTypes.h"
#include "engine/sql/tests/RemoteStatementFixture.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/tests/GoldenFrame.h"
#include "engine/sql/StatementKinds.h"
#include "engine/storage/tests/RemoteGoldenRequests.h"
#include "engine/storage/tests/ScriptedCursorFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

using Bytes = std::vector<uint8_t>;

// The database "Sales" open remotely (server handle 1) and the statement the fixture
// frees when the server stops (server handle 1, the first the server gives out).
struct StatementContext {
  TDataDirectory* remote = nullptr;
  std::unique_ptr<TQueryStatement>* statement = nullptr;
  std::map<std::string, Bytes> parts;

  TQueryStatement& Make() {
    *statement = std::make_unique<TQueryStatement>(*remote);
    return **statement;
  }
};

using StatementRow = GoldenRequest<StatementContext>;

// A parameter's 768-byte descriptor image: field number 1 at byte 0, the type at byte
// 84, the size at byte 88, offset 0 and everything else zero.
Bytes ParamDescriptor(uint8_t type, uint8_t size) {
  Bytes image(768, 0);
  image[0] = 1;
  image[84] = type;
  image[88] = size;
  return image;
}

// Parameter 1: the integer 42 at offset 0.
struct IntegerParam {
  std::vector<TFieldDescriptor> descriptors;
  Bytes values = {1, 42, 0, 0, 0};
  IntegerParam() {
    TFieldDescriptor descriptor;
    descriptor.FieldNo = 1;
    descriptor.FieldType = edtInteger;
    descriptor.PhysicalSize = 4;
    descriptors.push_back(descriptor);
  }
};

const char* const kDeleteText = "DELETE FROM People WHERE Age < ?";

// Prepares the DELETE and executes it with the integer 42, or with no parameters.
void ExecuteDelete(StatementContext& c, bool withParam, bool withProgress) {
  TQueryStatement& statement = c.Make();
  if (withProgress) statement.SetProgressHandler([](int32_t, bool&) {});
  statement.Prepare(kDeleteText);
  TDataCursor* cursor = nullptr;
  const IntegerParam param;
  try {
    statement.Execute(cursor, withParam ? 1 : 0, param.descriptors, param.values);
  } catch (const EKORVELEngineError&) {
    // Without its parameter the server may refuse the DELETE: what was sent counts.
  }
}

const char* const kIntegerBlock = R"(
  02000000 0100               -- one parameter
  00030000 {integer}          -- its descriptor: integer, size 4
  05000000 01 2a000000        -- present, 42
)";

std::vector<StatementRow> StatementRows() {
  const std::vector<int64_t> all = kRemoteBands;
  return {
      {"CreateStmt", all, REQUEST_CREATESTMT, [](StatementContext& c) { c.Make(); },
       "12000000 4c00 08000000 -- total 18, REQUEST_CREATESTMT, body 8\n 04000000 01000000 -- database handle 1"},
      {"PrepareStmt", all, REQUEST_PREPARESTMT,
       [](StatementContext& c) {
         TQueryStatement& statement = c.Make();
         statement.RequestLive = 1;
         statement.MaxRowCount = 7;
         statement.Prepare(kDeleteText);
       },
       R"(
         4b000000 4d00 41000000      -- total 75, REQUEST_PREPARESTMT, body 65
         04000000 01000000           -- statement handle 1
         04000000 20000000           -- text length 32
         20000000 44454c455445 20 46524f4d 20 50656f706c65 20 5748455245 20 416765 20 3c 20 3f
                                     -- "DELETE FROM People WHERE Age < ?"
         01000000 01                 -- live result wanted
         04000000 07000000           -- at most 7 rows
       )"},
      {"SetStmtParams", BandsBefore(30900), REQUEST_SETSTMTPARAMS,
       [](StatementContext& c) { ExecuteDelete(c, true, false); },
       std::string("25030000 4e00 1b030000 -- total 805, REQUEST_SETSTMTPARAMS, body 795\n"
                   "04000000 01000000 -- statement handle 1") +
           kIntegerBlock},
      {"SetStmtParamsWithoutParams", BandsBefore(30900), REQUEST_SETSTMTPARAMS,
       [](StatementContext& c) { ExecuteDelete(c, false, false); },
       R"(
         18000000 4e00 0e000000      -- total 24, body 14: sent also without parameters
         04000000 01000000
         02000000 0000               -- no parameters
       )"},
      {"ExecuteStmtAfterItsParams", BandsBefore(30900), REQUEST_EXECUTESTMT,
       [](StatementContext& c) { ExecuteDelete(c, true, true); },
       R"(
         17000000 4f00 0d000000      -- total 23, REQUEST_EXECUTESTMT, body 13
         04000000 01000000           -- statement handle 1
         01000000 01                 -- progress wanted
       )"},
      {"ExecuteStmtWithParams", BandsFrom(30900), REQUEST_EXECUTESTMT,
       [](StatementContext& c) { ExecuteDelete(c, true, false); },
       std::string("2a030000 4f00 20030000 -- total 810, REQUEST_EXECUTESTMT, body 800\n"
                   "04000000 01000000 -- statement handle 1") +
           kIntegerBlock + "01000000 00 -- no progress wanted"},
      {"ExecuteStmtWithoutParams", BandsFrom(30900), REQUEST_EXECUTESTMT,
       [](StatementContext& c) { ExecuteDelete(c, false, true); },
       R"(
         1d000000 4f00 13000000      -- total 29, body 19
         04000000 01000000
         02000000 0000               -- no parameters
         01000000 01                 -- progress wanted
       )"},
      {"ExecuteStmtWithBlobParam", BandsFrom(30900), REQUEST_EXECUTESTMT,
       [](StatementContext& c) {
         TQueryStatement& statement = c.Make();
         statement.Prepare("UPDATE People SET Name = ? WHERE Age = 0");
         const uint32_t handle = statement.AddBlobValue("xyz");
         TFieldDescriptor descriptor;
         descriptor.FieldNo = 1;
         descriptor.FieldType = edtBlob;
         descriptor.PhysicalSize = 8;
         const Bytes values = {1, 3, 0, 0, 0, static_cast<uint8_t>(handle), 0, 0, 0};
         TDataCursor* cursor = nullptr;
         try {
           statement.Execute(cursor, 1, std::vector<TFieldDescriptor>{descriptor}, values);
         } catch (const EKORVELEngineError&) {
           // The server may refuse a memo for a string column: what was sent counts.
         }
       },
       R"(
         35030000 4f00 2b030000      -- total 821, REQUEST_EXECUTESTMT, body 811
         04000000 01000000           -- statement handle 1
         02000000 0100               -- one parameter
         00030000 {blob}             -- its descriptor: blob, size 8
         09000000 01 03000000 01000000   -- present, length 3, blob value 1
         03000000 78797a             -- the blob's bytes "xyz"
         01000000 00                 -- no progress wanted
       )"},
      {"FreeStmt", all, REQUEST_FREESTMT, [](StatementContext& c) { c.Make(); },
       "12000000 5000 08000000 -- total 18, REQUEST_FREESTMT, body 8\n 04000000 01000000 -- statement handle 1"},
      {"ProgressCallbackAnswer", all, REQUEST_CALLBACKRESPONSE,
       [](StatementContext& c) {
         TQueryStatement& statement = c.Make();
         // The run stops at half way: the last answer is the cleared flag.
         statement.SetProgressHandler([](int32_t percent, bool& continueRun) { continueRun = percent < 50; });
         statement.Prepare("UPDATE People SET Age = Age + 1000");
         TDataCursor* cursor = nullptr;
         statement.Execute(cursor, 0, {}, {});
       },
       "0f000000 4b00 05000000 -- total 15, REQUEST_CALLBACKRESPONSE, body 5\n 01000000 00 -- stop"},
  };
}

class RemoteStatementFramesTest : public RemoteStatementFixture, public ::testing::WithParamInterface<StatementRow> {};

}  // namespace

TEST_P(RemoteStatementFramesTest, RequestMatchesItsFrame) {
  const StatementRow& row = GetParam();
  for (int64_t band : row.bands) {
    for (bool lan : {true, false}) {
      SCOPED_TRACE(std::to_string(band) + (lan ? " LAN" : " Internet"));
      StartServer(band, "", lan);
      StatementContext context{remote, &remoteStatement,
                               {{"integer", ParamDescriptor(edtInteger, 4)}, {"blob", ParamDescriptor(edtBlob, 8)}}};
      row.send(context);
      StopServer();
      ExpectGoldenFrame(server->LastMessage(row.code), GoldenHex(row.hex, context.parts), lan);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Requests, RemoteStatementFramesTest, ::testing::ValuesIn(StatementRows()),
                         GoldenRequestName());

namespace {

// A result's state: position 2 of 3 records, on Num 2.
const char* const kResultState = R"(
  04000000 02000000 04000000 02000000 04000000 03000000   -- position 2, slot 2, 3 records
  04000000 03000000 04000000 03000000                     -- slot count, last auto-increment
  08000000 00000000b72a2541 04000000 03000000             -- last update, table record count
  05000000 0180000002 01000000 00 01000000 00             -- key Num 2, at beginning, at end
)";

// The same result after a run: position 1 of 4 records, on Num 1.
const char* const kRerunState = R"(
  04000000 01000000 04000000 01000000 04000000 04000000
  04000000 04000000 04000000 04000000
  08000000 00000000b72a2541 04000000 04000000
  05000000 0180000001 01000000 00 01000000 00
)";

struct ResultCase {
  int64_t band;
  bool live;
  bool allColumns;
  bool lan;
};

void PrintTo(const ResultCase& c, std::ostream* out) {
  *out << c.band << (c.live ? " live" : "") << (c.lan ? " LAN" : " Internet");
}

class RemoteResultRepliesTest : public ScriptedCursorFixture, public ::testing::WithParamInterface<ResultCase> {
 protected:
  void SetUp() override {
    ScriptedCursorFixture::SetUp();
    TakeImages(NameNumberParams(false));
  }
  void TearDown() override {
    statement.reset();
    ScriptedCursorFixture::TearDown();
  }

  // The result as the server opened it: its database when live (from 30600), its open
  // fields, the table block, the state and index, and its fields when live.
  std::string ResultHex(const ResultCase& c) const {
    std::string hex;
    if (c.live && c.band >= 30600) hex += "04000000 4c697665 -- database \"Live\"\n";
    hex += R"(
      04000000 0b000000       -- result cursor 11
      06000000 526573756c74   -- "Result"
      01000000 01             -- exclusive
      01000000 00             -- in memory
      01000000 01             -- temporary
      01000000 01             -- a statement's result
      01000000 00             -- not a statement's source
    )";
    if (c.band >= 30800) hex += "01000000 00 -- not read-only\n";
    hex += "01000000 00 -- no read-only attribute\n" + TableBlockHex(2) + kResultState + "01000000 00 -- index 0\n";
    if (c.live && !(c.allColumns && c.band >= 30600)) {
      hex += "02000000 0200 -- two fields\n 00030000 {field1}\n 00030000 {field2}\n";
    }
    return hex;
  }

  std::unique_ptr<TQueryStatement> statement;
};

}  // namespace

TEST_P(RemoteResultRepliesTest, SelectResultIsReadFromItsBandsReplies) {
  const ResultCase& c = GetParam();
  const bool withPrepare = c.band >= 30900;
  std::string prepare = "01000000 01 -- SELECT\n";
  prepare += c.live ? "01000000 01 -- live\n" : "01000000 00 -- not live\n";
  prepare += "01000000 00 -- not the source\n";
  if (c.band >= 30600) prepare += c.allColumns ? "01000000 01 -- all columns\n" : "01000000 00\n";
  if (withPrepare) prepare += ResultHex(c);
  std::string execute = "08000000 000000000000e03f -- 0.5 seconds\n 04000000 03000000 -- 3 rows\n";
  execute += withPrepare ? std::string(kRerunState) : ResultHex(c);

  std::vector<std::vector<ScriptedMessage>> script = {{Reply("04000000 03000000 -- database handle 3")},
                                                      {Reply("04000000 09000000 -- statement handle 9")},
                                                      {Reply(prepare)}};
  // Before 30900 the parameters go first, on their own.
  if (!withPrepare) script.push_back({Reply("")});
  script.push_back({Reply(execute)});
  server = std::make_unique<ScriptedRemoteServer>(c.band, std::move(script));
  session = LoggedInSession(server->Port(), c.lan);
  sales = session->OpenDirectory("Sales", "", false);
  statement = std::make_unique<TQueryStatement>(*sales);
  statement->Prepare("SELECT * FROM People");
  EXPECT_EQ(statement->Kind, skSelect);
  EXPECT_EQ(statement->ResultCursor != nullptr, withPrepare);
  TDataCursor* result = nullptr;
  statement->Execute(result, 0, {}, {});
  ASSERT_NE(result, nullptr);
  EXPECT_DOUBLE_EQ(statement->ExecutionTime, 0.5);
  EXPECT_EQ(statement->RowsAffected, 3);
  EXPECT_EQ(statement->ResultDatabaseName, c.live && c.band >= 30600 ? "Live" : "Remote_Query");
  EXPECT_EQ(result->RemoteId(), 11u);
  EXPECT_EQ(result->TableName(), "Result");
  EXPECT_TRUE(result->StatementResult());
  EXPECT_TRUE(result->Temporary());
  EXPECT_EQ(result->GetFieldCount(), 2);
  // Reused, the cursor took the execute's state; opened anew, the one of its open.
  EXPECT_EQ(result->GetRecordCount(), withPrepare ? 4 : 3);
  EXPECT_EQ(result->GetRecNo(), withPrepare ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(Replies, RemoteResultRepliesTest,
                         ::testing::Values(ResultCase{30300, false, false, true}, ResultCase{30400, true, false, false},
                                           ResultCase{30600, true, false, true}, ResultCase{30800, false, false, false},
                                           ResultCase{30900, false, false, true}, ResultCase{31000, true, false, false},
                                           ResultCase{31100, true, true, true}, ResultCase{31100, true, true, false}));
