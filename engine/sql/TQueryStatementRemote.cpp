// TQueryStatement on a remote session: the statement requests (create, prepare,
// parameters, execute, free), the server's callbacks while one runs, and the result
// cursor and transaction state taken over from the replies.

#include <cstring>
#include <string>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "engine/sql/RemoteParamBlock.h"
#include "engine/sql/StatementKinds.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"

namespace korvel {
namespace {

// Server versions from which the protocol changed for statements.
constexpr int64_t kSelectsAllColumnsVersion = 30600;  // flag in prepare replies, result database name
constexpr int64_t kExecuteParamsVersion = 30900;      // parameters with EXECUTE, result cursor with prepare

// The callbacks a server makes while a statement runs.
enum TStatementCallback : uint16_t {
  scbPassword = 11,
  scbProgress = 12,
  scbPrepared = 13,
  scbStatus = 14,
};

const std::string& RemoteQueryDatabase() {
  static const std::string name = "Remote_Query";
  return name;
}

double ReadDouble(TRemoteFrame& reply) {
  uint8_t bytes[sizeof(double)];
  reply.ReadFixed(bytes, sizeof bytes);
  double value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace

bool TQueryStatement::IsRemote() const { return Database->Session().Remote(); }

int64_t TQueryStatement::ServerVersion() const { return Database->Session().ServerVersion(); }

bool TQueryStatement::ResultOpensWithPrepare() const {
  return Kind == skSelect && ServerVersion() >= kExecuteParamsVersion;
}

// --- One request --------------------------------------------------------------------------

TRemoteFrame& TQueryStatement::BeginRemoteRequest(uint16_t code) {
  TDataSession& session = Database->Session();
  session.BeginRequest(code);
  TRemoteFrame& request = session.Request();
  if (code == REQUEST_CREATESTMT) {
    request.WriteNumber<uint32_t>(Database->ServerHandle());
  } else {
    request.WriteNumber<uint32_t>(RemoteHandle);
  }
  return request;
}

TRemoteFrame& TQueryStatement::SendWithReconnect() {
  TDataSession& session = Database->Session();
  session.FinishRequest();
  session.Exchange([this] { ServeRemoteCallback(); });
  session.CheckReply();
  return session.Reply();
}

// The callback's fields are read before any handler runs: a handler may send requests
// of its own (a table password), which reuse the session's reply.
void TQueryStatement::ServeRemoteCallback() {
  TDataSession& session = Database->Session();
  TRemoteFrame& reply = session.Reply();
  const uint16_t kind = reply.ReadNumber<uint16_t>();
  if (reply.ReadNumber<uint32_t>() != RemoteHandle) {
    RaiseErrorWithContext(KORVEL_REMOTECALLBACKERR, ErrorContext{.server = session.GetServerName()});
  }
  switch (kind) {
    case scbPassword: {
      session.AnswerCallback(CallPasswordHandler());
      return;
    }
    case scbProgress: {
      const int32_t percent = reply.ReadNumber<int32_t>();
      bool continueRun = reply.ReadNumber<uint8_t>() != 0;
      if (ProgressHandler) ProgressHandler(percent, continueRun);
      session.AnswerCallback(continueRun);
      return;
    }
    case scbPrepared:
      // The server went on to the next statement of the text, so the one before has
      // run: a transaction statement is followed now, since no reply will tell of it.
      FollowTransactionStatement();
      ReadResultFlags(reply);
      if (ResultOpensWithPrepare()) ReplaceRemoteResult(reply);
      FollowTransactionStatement();
      return;
    case scbStatus: {
      const int32_t status = reply.ReadNumber<int32_t>();
      if (StatusHook) StatusHook(status);
      return;
    }
    default: return;
  }
}

void TQueryStatement::ReadResultFlags(TRemoteFrame& reply) {
  const uint8_t kind = reply.ReadNumber<uint8_t>();
  const uint8_t live = reply.ReadNumber<uint8_t>();
  const uint8_t isSource = reply.ReadNumber<uint8_t>();
  const uint8_t allColumns = ServerVersion() >= kSelectsAllColumnsVersion ? reply.ReadNumber<uint8_t>() : 0;
  Kind = kind;
  LiveResult = live;
  ResultIsSource = isSource;
  SelectsAllColumns = allColumns;
}

// --- The statement's life -----------------------------------------------------------------

void TQueryStatement::CreateRemote() {
  BeginRemoteRequest(REQUEST_CREATESTMT);
  RemoteHandle = SendWithReconnect().ReadNumber<uint32_t>();
}

// Each step may fail (no connection, a refusal): the first failure ends the steps
// silently, but the local result and its database go whatever happened.
void TQueryStatement::DestroyRemote() noexcept {
  try {
    BeginRemoteRequest(REQUEST_FREESTMT);
    SendWithReconnect();
  } catch (...) {
    // The server drops its statements with the session.
  }
  CloseRemoteResult();
}

void TQueryStatement::PrepareRemote(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  TRemoteFrame& request = BeginRemoteRequest(REQUEST_PREPARESTMT);
  request.WriteNumber<uint32_t>(static_cast<uint32_t>(text.size()));
  request.WriteText(text);
  request.WriteNumber<uint8_t>(RequestLive);
  request.WriteNumber<int32_t>(MaxRowCount);
  ReadResultFlags(SendWithReconnect());
  if (ResultOpensWithPrepare()) ReplaceRemoteResult(Database->Session().Reply());
}

void TQueryStatement::SetParamsRemote(uint16_t count, std::span<const TFieldDescriptor> descriptors,
                                      std::span<const uint8_t> values) {
  TRemoteFrame& request = BeginRemoteRequest(REQUEST_SETSTMTPARAMS);
  WriteRemoteParamBlock(request, count, descriptors, values, blobValues_);
  SendWithReconnect();
}

void TQueryStatement::ExecuteRemote(TDataCursor*& cursor, uint16_t count,
                                    std::span<const TFieldDescriptor> descriptors, std::span<const uint8_t> values) {
  const bool paramsWithExecute = ServerVersion() >= kExecuteParamsVersion;
  if (!paramsWithExecute) SetParamsRemote(count, descriptors, values);
  TRemoteFrame& request = BeginRemoteRequest(REQUEST_EXECUTESTMT);
  if (paramsWithExecute) WriteRemoteParamBlock(request, count, descriptors, values, blobValues_);
  request.WriteNumber<uint8_t>(ProgressHandler ? 1 : 0);
  TRemoteFrame& reply = SendWithReconnect();
  ExecutionTime = ReadDouble(reply);
  RowsAffected = reply.ReadNumber<int32_t>();
  if (Kind == skSelect) {
    if (paramsWithExecute && ResultCursor != nullptr) {
      ResultCursor->ReadStateReply(reply);
    } else {
      ReplaceRemoteResult(reply);
    }
    cursor = ResultCursor.get();
  }
  FollowTransactionStatement();
}

// The server ran the transaction statement; the local database only follows it.
void TQueryStatement::FollowTransactionStatement() {
  TDataDirectory& database = *Database;
  if (Kind == skStartTransaction && !database.InTransaction()) {
    database.StartTransaction(true);
  } else if (Kind == skRollback && database.InTransaction()) {
    database.Rollback(true);
  } else if (Kind == skCommit && database.InTransaction()) {
    database.Commit(true, false, true);
  }
}

// --- The result cursor --------------------------------------------------------------------

// The server opened the result: its open fields and, for a live result, its field list
// follow in the reply being read.
void TQueryStatement::OpenRemoteResult(TRemoteFrame& reply) {
  TDataSession& session = Database->Session();
  const bool named = ServerVersion() >= kSelectsAllColumnsVersion && LiveResult != 0;
  ResultDatabaseName = named ? reply.ReadText() : RemoteQueryDatabase();
  ResultDatabase = session.OpenDirectory(ResultDatabaseName, "", true);
  try {
    ResultCursor = std::make_unique<TDataCursor>(*ResultDatabase, true);
    ResultCursor->ReadOpenReply(reply);
    ResultCursor->Open();
    if (LiveResult == 0) return;
    if (SelectsAllColumns != 0 && ServerVersion() >= kSelectsAllColumnsVersion) {
      ResultCursor->SetFieldOrigins();
    } else {
      ResultCursor->ReadFieldDescsReply(reply);
    }
  } catch (...) {
    CloseRemoteResult();
    throw;
  }
}

void TQueryStatement::ReplaceRemoteResult(TRemoteFrame& reply) {
  CloseRemoteResult();
  OpenRemoteResult(reply);
}

void TQueryStatement::CloseRemoteResult() noexcept {
  ResultCursor.reset();
  if (ResultDatabase != nullptr) Database->Session().CloseDirectory(ResultDatabase, true);
  ResultDatabase = nullptr;
}

}  // namespace korvel
