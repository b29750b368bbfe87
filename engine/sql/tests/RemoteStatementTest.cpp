// Remote statements against the engine server program: the requests byte for byte in
// two bands and both transports; transaction statements followed by the local
// database; a table password asked through the client; the result cursor reopened or
// reused by band, and released on free. (What statements give compared with a local
// run is the remote differential workload's part, broken replies the fault table's.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/EngineErrors.h"
#include "engine/sql/StatementKinds.h"
#include "engine/sql/tests/RemoteStatementFixture.h"
#include "engine/storage/RemoteFrame.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/tests/GoldenFrame.h"

using namespace korvel;
using namespace korvel::test;

namespace {

using Bytes = std::vector<uint8_t>;
using RemoteStatementTest = RemoteStatementFixture;

}  // namespace

TEST_F(RemoteStatementTest, RequestsMatchTheirFramesByteForByte) {
  const std::string text = "UPDATE People SET Age = ? WHERE Age < 0";
  // The integer parameter 42 as its descriptor image (number 1, type 6, size 4, offset 0)
  // and its slot.
  Bytes descriptor(768, 0);
  descriptor[0] = 1;
  descriptor[84] = 6;
  descriptor[88] = 4;
  const Bytes slot = {1, 42, 0, 0, 0};
  const Bytes handle = {1, 0, 0, 0};
  const Bytes create = GoldenMessage(REQUEST_CREATESTMT, {{1, 0, 0, 0}});
  Bytes prepareFields[] = {handle, {static_cast<uint8_t>(text.size()), 0, 0, 0}, Bytes(text.begin(), text.end()),
                           {0}, {0xFF, 0xFF, 0xFF, 0xFF}};
  const Bytes prepare = GoldenMessage(REQUEST_PREPARESTMT, {std::begin(prepareFields), std::end(prepareFields)});
  const Bytes params = GoldenMessage(REQUEST_SETSTMTPARAMS, {handle, {1, 0}, descriptor, slot});
  const Bytes executeWithParams = GoldenMessage(REQUEST_EXECUTESTMT, {handle, {1, 0}, descriptor, slot, {0}});
  const Bytes executeAlone = GoldenMessage(REQUEST_EXECUTESTMT, {handle, {0}});
  const Bytes free = GoldenMessage(REQUEST_FREESTMT, {handle});

  for (int64_t version : {int64_t{30800}, int64_t{30900}}) {
    for (bool lan : {true, false}) {
      SCOPED_TRACE(std::to_string(version) + (lan ? " LAN" : " Internet"));
      StartServer(version, "", lan);
      const ParamValues values = ParamValues().Integer(42);
      ASSERT_EQ(Remote(text, values), Outcome{});
      remoteStatement.reset();
      StopServer();

      struct Golden {
        uint16_t code;
        Bytes plain;
      } goldens[] = {{REQUEST_CREATESTMT, create},
                     {REQUEST_PREPARESTMT, prepare},
                     {REQUEST_SETSTMTPARAMS, params},
                     {REQUEST_EXECUTESTMT, version >= 30900 ? executeWithParams : executeAlone},
                     {REQUEST_FREESTMT, free}};
      // Parameters travel on their own before servers of 30900 only.
      EXPECT_EQ(server->CountReceived(REQUEST_SETSTMTPARAMS), version >= 30900 ? 0 : 1);
      for (const Golden& golden : goldens) {
        SCOPED_TRACE(golden.code);
        if (golden.code == REQUEST_SETSTMTPARAMS && version >= 30900) continue;
        ExpectGoldenFrame(server->LastMessage(golden.code), golden.plain, lan);
      }
    }
  }
}

TEST_F(RemoteStatementTest, TransactionStatementsAreFollowedByTheLocalDatabase) {
  StartServer(31100);
  EXPECT_EQ(Remote("START TRANSACTION"), Outcome{});
  EXPECT_TRUE(remote->InTransaction());
  EXPECT_EQ(Remote("UPDATE People SET Age = 0"), (Outcome{.rows = 60}));
  EXPECT_EQ(Remote("ROLLBACK"), Outcome{});
  EXPECT_FALSE(remote->InTransaction());
  EXPECT_EQ(Remote("START TRANSACTION"), Outcome{});
  EXPECT_EQ(Remote("DELETE FROM People WHERE Age > ?", ParamValues().Integer(10)), (Outcome{.rows = 50}));
  EXPECT_EQ(Remote("COMMIT"), Outcome{});
  EXPECT_FALSE(remote->InTransaction());
  // The server tells each further statement of a text as it comes to it.
  EXPECT_EQ(Remote("START TRANSACTION; UPDATE People SET Age = 0 WHERE Age < 5"), (Outcome{.rows = 4}));
  EXPECT_EQ(remoteStatement->Kind, skUpdate);
  EXPECT_TRUE(remote->InTransaction());
  EXPECT_EQ(Remote("ROLLBACK"), Outcome{});
  EXPECT_FALSE(remote->InTransaction());
  StopServer();
  EXPECT_EQ(ServerTable("People").size(), 10u);
}


TEST_F(RemoteStatementTest, ATablePasswordIsAskedThroughTheClient) {
  TTableDefinition definition;
  definition.Fields = LayFields({TypedField("Code", edtInteger)});
  definition.PrimaryIndex = TIndexDescriptor();
  definition.Encrypted = true;
  definition.Password = "pw";
  session->AddPassword("pw");
  TDataTable* table = nullptr;
  ASSERT_EQ(directory->CreateTable("Secret", false, false, definition, table), 0);
  ASSERT_EQ(directory->CloseTable(table, false, true, false), 0);
  Insert("Secret", {{int64_t{1}}, {int64_t{2}}});
  StartServer(31100);

  // Declined once (the rights error), then the handler gives the server the password (a request served
  // while the server awaits the callback's answer) and asks for a retry.
  const std::string text = "UPDATE Secret SET Code = Code + 10 WHERE Code > ?";
  int asked = 0;
  password = [&] { return ++asked == 0; };
  EXPECT_EQ(Remote(text, ParamValues().Integer(1)).error, KORVEL_NOTSUFFTABLERIGHTS);
  EXPECT_EQ(asked, 1);
  password = [&] {
    ++asked;
    client->AddPassword("pw");
    return true;
  };
  EXPECT_EQ(Remote(text, ParamValues().Integer(1)), Local(text, ParamValues().Integer(1)));
  EXPECT_EQ(asked, 2);
  StopServer();
  EXPECT_EQ(ServerTable("Secret"), LocalTable("Secret"));
}

TEST_F(RemoteStatementTest, AResultCursorIsReopenedAfterEachExecuteBeforeTheParametersBand) {
  for (int64_t version : {int64_t{30800}, int64_t{30900}}) {
    SCOPED_TRACE(version);
    StartServer(version);
    remoteStatement = std::make_unique<TQueryStatement>(*remote);
    remoteStatement->Prepare("SELECT Name FROM People WHERE Age > ?");
    TDataCursor* first = nullptr;
    TDataCursor* second = nullptr;
    ParamValues values = ParamValues().Integer(50);
    remoteStatement->Execute(first, values.Count(), values.descriptors, values.buffer);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetRecordCount(), 10);
    // A mark only this cursor object carries.
    first->SetPasswordHandler(nullptr, [](void*, TDataCursor&) { return true; });
    values = ParamValues().Integer(55);
    remoteStatement->Execute(second, values.Count(), values.descriptors, values.buffer);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetRecordCount(), 5);
    EXPECT_EQ(second->CallPasswordHandler(), version >= 30900);
  }
}


TEST_F(RemoteStatementTest, FreeingTheStatementReleasesItsResultWhateverTheServerAnswers) {
  StartServer(31100);
  ASSERT_EQ(Remote("SELECT Name FROM People WHERE Age > ?", ParamValues().Integer(50)).records, 10);
  TDataDirectory* results = remoteStatement->ResultDatabase;
  ASSERT_NE(results, nullptr);
  EXPECT_EQ(results->DatabaseName(), "Remote_Query");
  const uint16_t uses = results->UseCount();
  server->Stop();
  remoteStatement.reset();  // the server is gone: FREESTMT fails
  // The result's database use was given back all the same.
  TDataDirectory* again = client->OpenDirectory("Remote_Query", "", true);
  EXPECT_EQ(again->UseCount(), uses);
  client->CloseDirectory(again, true);
}

// The names of the result's rows, read forwards through the cursor.
static std::vector<std::string> ResultNames(TDataCursor& cursor) {
  std::vector<uint8_t> record(cursor.RecordBufferSize(), 0);
  std::vector<std::string> names;
  cursor.SetToBegin();
  while (cursor.GetNextRecord(record.data()) == 0) {
    std::vector<uint8_t> value(256, 0);
    bool isNull = false;
    cursor.GetFieldData(1, record.data(), isNull, value.data());
    names.push_back(isNull ? "<null>" : reinterpret_cast<const char*>(value.data()));
  }
  return names;
}

TEST_F(RemoteStatementTest, AResultsRowsAreReadFromTheServer) {
  const ParamValues params = ParamValues().Integer(52);
  const std::string text = "SELECT Name FROM People WHERE Age > ? ORDER BY Name";
  for (int64_t version : {int64_t{30800}, int64_t{30900}, int64_t{31100}}) {
    for (bool live : {false, true}) {
      SCOPED_TRACE(std::to_string(version) + (live ? " live" : ""));
      StartServer(version);
      const auto run = [&](TDataDirectory& database, std::unique_ptr<TQueryStatement>& held) {
        held = std::make_unique<TQueryStatement>(database);
        held->RequestLive = live ? 1 : 0;
        held->Prepare(text);
        TDataCursor* cursor = nullptr;
        held->Execute(cursor, params.Count(), params.descriptors, params.buffer);
        return cursor;
      };
      TDataCursor* localCursor = run(*directory, statement);
      TDataCursor* remoteCursor = run(*remote, remoteStatement);
      ASSERT_NE(localCursor, nullptr);
      ASSERT_NE(remoteCursor, nullptr);
      const std::vector<std::string> names = ResultNames(*localCursor);
      EXPECT_EQ(names.size(), 8u);
      EXPECT_EQ(ResultNames(*remoteCursor), names);
    }
  }
}
