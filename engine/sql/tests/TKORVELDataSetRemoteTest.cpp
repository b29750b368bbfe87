// A dataset over a remote cursor, against the test server: the framework's buffer
// fills ask the server for as many records per request as the dataset has buffers,
// and a cancel frees the blobs of the cancelled record only, where the server's blobs
// live in the cursor's own buffers.

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/sql/tests/DataSetFixture.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/tests/RemoteCursorFixture.h"
#include "platform/dataset/TDataSource.h"

namespace korvel::test {
namespace {

using namespace platform;

class RemoteDataSetTest : public RemoteCursorFixture {
 protected:
  // The read-ahead count of the last request with this code: its last field.
  uint32_t ReadAheadAsked(uint16_t code) {
    const std::vector<std::string> fields = Fields(server->LastMessage(code));
    uint32_t count = 0;
    if (!fields.empty() && fields.back().size() == 4) std::memcpy(&count, fields.back().data(), 4);
    return count;
  }

  // The table Notes in "Sales": Name, Num (primary index), a memo Note; records 1 to
  // `count`, each with the note "note <n>".
  void MakeNotesTable(int count) {
    TDataSession* local = CreateSession();
    TDataDirectory* sales = local->OpenDirectory("Sales", folder.Win("Sales"), false);
    TTableDefinition definition = PeopleDefinition();
    TFieldDescriptor memo;
    memo.Name = "Note";
    memo.FieldType = edtBlob;
    memo.SubType = edsMemo;
    definition.Fields.push_back(memo);
    definition.Fields = LayFields(definition.Fields);
    TDataTable* table = nullptr;
    ASSERT_EQ(sales->CreateTable("Notes", false, false, definition, table), 0);
    ASSERT_EQ(sales->CloseTable(table, false, true, false), 0);
    {
      TestDataSet filler(*sales, "Notes");
      filler.Open();
      for (int n = 1; n <= count; ++n) {
        filler.Append();
        filler.FieldByName("Num")->SetAsInteger(n);
        filler.FieldByName("Note")->SetAsString("note " + std::to_string(n));
        filler.Post();
      }
    }
    FreeSession(local);
  }
};

TEST_F(RemoteDataSetTest, BufferFillsAskForAsManyRecordsAsTheDataSetHasBuffers) {
  MakePeopleTable(30);
  Connect();
  TestDataSet dataSet(*directory, "People");
  TDataSource source;
  source.SetDataSet(&dataSet);
  TDataLink grid;
  grid.SetBufferCount(10);
  grid.SetDataSource(&source);
  dataSet.Open();
  ASSERT_EQ(dataSet.BufferCount(), 10);
  EXPECT_EQ(grid.RecordCount(), 10);
  EXPECT_EQ(ReadAheadAsked(REQUEST_GETNEXTRECORD), 10u);
  // The ten records in one request.
  EXPECT_EQ(server->CountReceived(REQUEST_GETNEXTRECORD), 1);
  EXPECT_EQ(dataSet.Handle()->RemoteReadAhead(), 1);
  dataSet.Last();
  EXPECT_EQ(dataSet.FieldByName("Num")->AsInteger(), 30);
  EXPECT_EQ(ReadAheadAsked(REQUEST_GETPRIORRECORD), 10u);
  EXPECT_EQ(server->CountReceived(REQUEST_GETPRIORRECORD), 2);
  EXPECT_EQ(dataSet.Handle()->RemoteReadAhead(), 1);
}

// A cancel frees the changed blobs of the cancelled record. Where the server's blobs
// live in the cursor's own buffers (31100 and later), another record's changed blob
// stays open; a local cursor lets every changed blob go.
TEST_F(RemoteDataSetTest, ACancelFreesTheBlobsOfItsOwnRecord) {
  struct Case {
    const char* what;
    bool remote;
    int64_t serverVersion;
    size_t openAfterCancel;
  };
  const Case cases[] = {
      {"server 32400", true, 32400, 1},
      {"local", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeNotesTable(2);
    TDataSession* local = nullptr;
    TDataDirectory* where = nullptr;
    if (c.remote) {
      Connect({.serverVersion = c.serverVersion});
      where = directory;
    } else {
      local = CreateSession();
      where = local->OpenDirectory("Sales", folder.Win("Sales"), false);
    }
    {
      TestDataSet dataSet(*where, "Notes");
      dataSet.Open();
      TDataCursor& cursor = *dataSet.Handle();
      // The second record's note changed in a buffer of its own, to be freed after
      // its post as a dataset's blobs are.
      dataSet.Next();
      std::vector<uint8_t> other(dataSet.GetActiveRecBuf(), dataSet.GetActiveRecBuf() + cursor.RecordBufferSize());
      const std::string text = "other";
      ASSERT_EQ(cursor.OpenBlob(3, other.data(), false, nullptr, true, false, 2), 0);
      ASSERT_EQ(cursor.PutBlob(3, other.data(), false, static_cast<int32_t>(text.size()),
                               reinterpret_cast<const uint8_t*>(text.data()), 0),
                0);
      ASSERT_EQ(cursor.OpenBlobCount(), 1u);
      dataSet.First();
      dataSet.Edit();
      dataSet.FieldByName("Note")->SetAsString("changed");
      EXPECT_EQ(cursor.OpenBlobCount(), 2u);
      dataSet.Cancel();
      EXPECT_EQ(cursor.OpenBlobCount(), c.openAfterCancel);
      EXPECT_EQ(dataSet.FieldByName("Note")->AsString(), "note 1");
      cursor.FreeAllBlobs(true);
    }
    if (c.remote) {
      session->CloseDirectory(directory, true);
      FreeSession(session);
      session = nullptr;
      directory = nullptr;
      server.reset();
    } else {
      FreeSession(local);
    }
    std::filesystem::remove_all(folder.Linux("Sales"));
    std::filesystem::create_directory(folder.Linux("Sales"));
  }
}

// A memo set as text on a server that keeps the blobs itself (before 31100) empties
// the blob and writes the text, two requests as a write stream makes them; an empty
// text only empties it. The posted text is what the record holds then.
TEST_F(RemoteDataSetTest, AMemoSetAsTextOnAServerKeepingTheBlobsEmptiesItAndWritesTheText) {
  MakeNotesTable(1);
  Connect({.serverVersion = 31000});
  TestDataSet dataSet(*directory, "Notes");
  dataSet.Open();
  dataSet.Edit();
  const int truncates = server->CountReceived(REQUEST_TRUNCATEBLOB);
  const int puts = server->CountReceived(REQUEST_PUTBLOB);
  dataSet.FieldByName("Note")->SetAsString("changed");
  EXPECT_EQ(server->CountReceived(REQUEST_TRUNCATEBLOB), truncates + 1);
  EXPECT_EQ(server->CountReceived(REQUEST_PUTBLOB), puts + 1);
  EXPECT_EQ(dataSet.FieldByName("Note")->AsString(), "changed");
  dataSet.FieldByName("Note")->SetAsString("");
  EXPECT_EQ(server->CountReceived(REQUEST_TRUNCATEBLOB), truncates + 2);
  EXPECT_EQ(server->CountReceived(REQUEST_PUTBLOB), puts + 1);
  EXPECT_TRUE(dataSet.FieldByName("Note")->IsNull());
  dataSet.FieldByName("Note")->SetAsString("posted");
  dataSet.Post();
  dataSet.Close();
  dataSet.Open();
  EXPECT_EQ(dataSet.FieldByName("Note")->AsString(), "posted");
}

}  // namespace
}  // namespace korvel::test
