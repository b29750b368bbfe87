#pragma once
// A remote session logged in to the test server, with a database folder "Sales" that
// the tests fill with tables, opened as a remote directory.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TTableCreateParams.h"
#include "engine/storage/tests/CursorFixture.h"
#include "engine/storage/tests/RemoteTestServer.h"
#include "platform/tests/TempTestFolder.h"

namespace korvel::test {

// A small table's definition: Name and Num, the primary index on Num, ByName.
inline TTableCreateParams SmallDefinition() {
  TTableCreateParams params;
  params.Fields = LayFields({StringField("Name", kNameSize), IntegerField("Num")});
  params.Indexes[0] = IndexOn(params.Fields, "", {2}, true);
  params.SecondaryCount = 1;
  params.Indexes[1] = IndexOn(params.Fields, "ByName", {1}, false);
  return params;
}

class RemoteCursorFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeEngine();
    ::mkdir(folder.Linux("Sales").c_str(), 0755);
  }
  void TearDown() override {
    if (session != nullptr && directory != nullptr) session->CloseDirectory(directory, true);
    FreeSession(session);
    server.reset();
    FinalizeEngine();
  }

  // Starts the server and logs in; the directory "Sales" is then open.
  void Connect(ServerOptions options = {}, bool lan = true) {
    options.dataFolder = folder.Path();
    server = std::make_unique<RemoteTestServer>(options);
    session = CreateSession();
    session->SetRemote(true);
    session->SetRemotePort(server->Port());
    session->SetRemoteTimeoutMilliseconds(2000);
    session->SetLANTransport(lan);
    session->SetRemoteLogin("admin", "secret");
    session->Connect();
    session->Login();
    directory = session->OpenDirectory("Sales", "", false);
  }

  // The table People in "Sales" (primary index on Num, ByName on Name), with the
  // records n1 to n<count>, appended in descending order.
  void MakePeopleTable(int count, bool encrypted = false) {
    TDataSession* local = CreateSession();
    TDataDirectory* sales = local->OpenDirectory("Sales", folder.Win("Sales"), false);
    TTableDefinition definition = PeopleDefinition();
    definition.SecondaryIndexes.push_back(IndexOn(definition.Fields, "ByName", {1}, false));
    definition.Encrypted = encrypted;
    if (encrypted) definition.Password = "pw";
    TDataTable* table = nullptr;
    ASSERT_EQ(sales->CreateTable("People", false, false, definition, table), 0);
    ASSERT_EQ(sales->CloseTable(table, false, true, false), 0);
    if (!encrypted) {
      TDataCursor cursor(*sales);
      cursor.SetTableName("People");
      cursor.Open();
      for (int32_t n = count; n >= 1; --n) AppendNumbered(cursor, n);
    }
    FreeSession(local);
  }

  // A remote cursor open on People.
  std::unique_ptr<TDataCursor> OpenPeople(bool exclusive = false) {
    auto cursor = std::make_unique<TDataCursor>(*directory);
    cursor->SetTableName("People");
    cursor->SetExclusive(exclusive);
    cursor->Open();
    return cursor;
  }

  // The fields of a request as it arrived (an uncompressed body).
  static std::vector<std::string> Fields(const std::vector<uint8_t>& message) {
    std::vector<std::string> fields;
    size_t at = 10;
    while (at + 4 <= message.size()) {
      uint32_t length = 0;
      std::memcpy(&length, message.data() + at, 4);
      fields.emplace_back(reinterpret_cast<const char*>(message.data()) + at + 4, length);
      at += 4 + length;
    }
    return fields;
  }

  platform::TempTestFolder folder;
  std::unique_ptr<RemoteTestServer> server;
  TDataSession* session = nullptr;
  TDataDirectory* directory = nullptr;
};

}  // namespace korvel::test
