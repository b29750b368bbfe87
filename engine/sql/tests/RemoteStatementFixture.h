#pragma once
// Remote statement tests: the engine server program on a copy of the test folder (its
// database "Sales"), a client session logged in to it, and the same statements run
// remotely and locally with what they gave (rows, the result's records and columns, or
// the error code) and the tables they left.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/base/EKORVELEngineError.h"
#include "engine/sql/tests/QueryFixture.h"
#include "engine/sql/tests/RemoteServerProcess.h"
#include "engine/storage/TDataSession.h"
#include "platform/tests/TempTestFolder.h"

namespace korvel::test {

inline constexpr int64_t kBands[] = {30300, 30400, 30600, 30800, 30900, 31000, 31100};

// Parameter values as the dataset layer hands them over: descriptors and a buffer of
// slots (presence byte, value).
struct ParamValues {
  std::vector<TFieldDescriptor> descriptors;
  std::vector<uint8_t> buffer;

  ParamValues& Integer(int32_t value) {
    TFieldDescriptor descriptor;
    descriptor.FieldNo = static_cast<uint16_t>(descriptors.size() + 1);
    descriptor.FieldType = edtInteger;
    descriptor.PhysicalSize = 4;
    descriptor.Offset = static_cast<uint16_t>(buffer.size());
    descriptors.push_back(descriptor);
    buffer.push_back(1);
    for (int i = 0; i < 4; ++i) buffer.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
    return *this;
  }
  ParamValues& Text(const std::string& value, uint8_t size) {
    TFieldDescriptor descriptor;
    descriptor.FieldNo = static_cast<uint16_t>(descriptors.size() + 1);
    descriptor.FieldType = edtString;
    descriptor.PhysicalSize = size;
    descriptor.Offset = static_cast<uint16_t>(buffer.size());
    descriptors.push_back(descriptor);
    buffer.push_back(1);
    std::string slot = value;
    slot.resize(size, '\0');
    buffer.insert(buffer.end(), slot.begin(), slot.end());
    return *this;
  }
  uint16_t Count() const { return static_cast<uint16_t>(descriptors.size()); }
};

// What one statement gave: rows affected, the result's record count, columns and
// records, or the error code.
struct Outcome {
  uint16_t error = 0;
  int32_t rows = 0;
  int32_t records = -1;
  std::vector<std::string> columns;
  std::vector<std::string> resultRows;

  bool operator==(const Outcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  out << "error " << outcome.error << " rows " << outcome.rows << " records " << outcome.records << " columns";
  for (const std::string& column : outcome.columns) out << " " << column;
  for (const std::string& row : outcome.resultRows) out << "\n  " << row;
  return out;
}

class RemoteStatementFixture : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    MakeTable("People", {TypedField("Name", edtString, 20), TypedField("Age", edtInteger)});
    std::vector<Row> rows;
    for (int i = 1; i <= 60; ++i) rows.push_back({std::string("P") + std::to_string(i), int64_t{i}});
    Insert("People", rows);
  }
  void TearDown() override {
    StopServer();
    QueryTest::TearDown();
  }

  // The server on a copy of the test folder as its database "Sales", and a client
  // session logged in with that database open.
  void StartServer(int64_t version, const std::string& fault = "", bool lan = true) {
    StartServerConnected(version, fault, lan);
    client->Login();
    remote = client->OpenDirectory("Sales", "", false);
  }
  // The same up to the client's connection: it is not logged in yet.
  void StartServerConnected(int64_t version, const std::string& fault, bool lan) {
    StopServer();
    serverRoot = std::make_unique<platform::TempTestFolder>();
    const std::string sales = serverRoot->Linux("Sales");
    std::filesystem::copy(folder.Path(), sales, std::filesystem::copy_options::recursive);
    server = std::make_unique<RemoteServerProcess>(
        RemoteServerArgs{.dataFolder = serverRoot->Path(), .serverVersion = version, .fault = fault});
    ASSERT_GT(server->Port(), 0);
    client = CreateSession();
    client->SetRemote(true);
    client->SetRemotePort(server->Port());
    client->SetLANTransport(lan);
    client->SetRemoteTimeoutMilliseconds(clientTimeoutMs);
    client->SetRemoteLogin("admin", "secret");
    client->Connect();
  }
  // Frees the remote statement, logs out and ends the server; its counts stay.
  void StopServer() {
    remoteStatement.reset();
    if (client != nullptr) {
      client->Logout();
      FreeSession(client);
      client = nullptr;
    }
    if (server != nullptr) server->Stop();
  }

  // Runs `text` with the parameters on a statement of `database`.
  Outcome RunOn(TDataDirectory& database, std::unique_ptr<TQueryStatement>& statement, const std::string& text,
                const ParamValues& params = {}, bool live = false) {
    Outcome outcome;
    try {
      statement = std::make_unique<TQueryStatement>(database);
      statement->RequestLive = live ? 1 : 0;
      statement->SetProgressHandler(progress);
      statement->SetPasswordHandler(password);
      statement->Prepare(text);
      TDataCursor* cursor = nullptr;
      statement->Execute(cursor, params.Count(), params.descriptors, params.buffer);
      outcome.rows = statement->RowsAffected;
      if (cursor != nullptr) {
        outcome.records = cursor->GetRecordCount();
        outcome.columns = ColumnNames(*cursor);
        outcome.resultRows = Rows(*cursor);
      }
    } catch (const EKORVELEngineError& e) {
      outcome.error = e.ErrorCode;
    }
    return outcome;
  }
  Outcome Local(const std::string& text, const ParamValues& params = {}, bool live = false) {
    return RunOn(*directory, statement, text, params, live);
  }
  Outcome Remote(const std::string& text, const ParamValues& params = {}, bool live = false) {
    return RunOn(*remote, remoteStatement, text, params, live);
  }

  // The rows of a table of the server's folder, read after it stopped.
  std::vector<std::string> ServerTable(const std::string& name) {
    TDataDirectory* back = session->OpenDirectory("Back", serverRoot->Win("Sales"), false);
    TDataCursor cursor(*back);
    cursor.SetTableName(name);
    cursor.Open();
    std::vector<std::string> rows = Rows(cursor);
    cursor.Close();
    session->CloseDirectory(back, false);
    return rows;
  }
  std::vector<std::string> LocalTable(const std::string& name) {
    TDataCursor cursor(*directory);
    cursor.SetTableName(name);
    cursor.Open();
    std::vector<std::string> rows = Rows(cursor);
    cursor.Close();
    return rows;
  }

  // The client's time-out, in which a server that stops in the middle of a reply is
  // given up.
  int clientTimeoutMs = 5000;
  std::unique_ptr<platform::TempTestFolder> serverRoot;
  std::unique_ptr<RemoteServerProcess> server;
  TDataSession* client = nullptr;
  TDataDirectory* remote = nullptr;
  std::unique_ptr<TQueryStatement> remoteStatement;
  TQueryStatement::TProgressHandler progress;
  TQueryStatement::TPasswordHandler password;
};

}  // namespace korvel::test
