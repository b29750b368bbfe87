// The test server's statement requests: each session keeps its statements by handle,
// each a local TQueryStatement on the session's database, whose result cursor the
// client then reads through the cursor requests under the statement's cursor id. The
// local statement's handlers and hooks become the server's callbacks: the table
// password (11), progress (12) and the next statement of a text (13).

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/EngineErrors.h"
#include "engine/base/FieldTypes.h"
#include "engine/expr/ExpressionImage.h"
#include "engine/sql/StatementKinds.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/tests/RemoteServerHandlers.h"

namespace korvel::test {
namespace {

constexpr int64_t kSelectsAllColumnsVersion = 30600;
constexpr int64_t kExecuteParamsVersion = 30900;

struct ServerStatement {
  std::unique_ptr<TQueryStatement> local;
  uint32_t resultId = 0;  // the cursor id its result goes by
};

// The statements of one session, by handle.
struct SessionStatements {
  std::map<uint32_t, ServerStatement> byHandle;
  uint32_t nextHandle = 1;
};

SessionStatements& Statements(ServerSession& session) {
  if (!session.statements) session.statements = std::make_shared<SessionStatements>();
  return *static_cast<SessionStatements*>(session.statements.get());
}

uint32_t ReadHandle(ServerRequest& served) { return served.request.ReadNumber<uint32_t>(); }

ServerStatement& FindStatement(ServerRequest& served, uint32_t handle) {
  SessionStatements& statements = Statements(served.session);
  auto found = statements.byHandle.find(handle);
  if (found == statements.byHandle.end()) RaiseErrorWithContext(KORVEL_REMOTEINVREQUEST, ErrorContext{});
  return found->second;
}

// A parameter block read back into descriptors laid one after the other, a value
// buffer and the statement's blob values.
struct ParamValues {
  uint16_t count = 0;
  std::vector<TFieldDescriptor> descriptors;
  std::vector<uint8_t> buffer;
};

ParamValues ReadParamBlock(ServerRequest& served, TQueryStatement& statement) {
  TRemoteFrame& request = served.request;
  ParamValues values;
  values.count = request.ReadNumber<uint16_t>();
  for (uint16_t i = 0; i < values.count; ++i) {
    uint8_t image[kFieldDescriptorSize];
    request.ReadFixed(image, sizeof image);
    values.descriptors.push_back(TFieldDescriptor::LoadFromImage(image));
  }
  statement.ClearBlobValues();
  for (TFieldDescriptor& descriptor : values.descriptors) {
    const std::string_view slot = request.ReadBytes();
    if (slot.size() != size_t{1} + descriptor.PhysicalSize) RaiseInvalidRequest();
    descriptor.Offset = static_cast<uint16_t>(values.buffer.size());
    values.buffer.insert(values.buffer.end(), slot.begin(), slot.end());
    if (descriptor.FieldType != edtBlob) continue;
    const std::string_view bytes = request.ReadBytes();
    if (slot[0] == 0) continue;
    if (descriptor.PhysicalSize < 8) RaiseInvalidRequest();
    // The slot names the server's own copy of the blob: its length and handle.
    const uint32_t handle = statement.AddBlobValue(std::string(bytes));
    const uint32_t words[2] = {static_cast<uint32_t>(bytes.size()), handle};
    std::memcpy(values.buffer.data() + descriptor.Offset + 1, words, sizeof words);
  }
  return values;
}

bool NewerThan(const ServerRequest& served, int64_t version) { return served.options.serverVersion >= version; }

// The field list of a live result, with each computed field's expression for servers
// from 30800.
void WriteFieldDescs(ServerRequest& served, TDataCursor& cursor) {
  ReplyBody& out = served.Out();
  const std::vector<TFieldDescriptor>& fields = cursor.FieldDescs();
  out.Number<uint16_t>(static_cast<uint16_t>(fields.size()));
  for (const TFieldDescriptor& field : fields) {
    uint8_t image[kFieldDescriptorSize];
    field.SaveToImage(image);
    out.Field(image, sizeof image);
    if (field.Computed == 0 || !NewerThan(served, 30800)) continue;
    ByteBuffer bytes;
    SaveExpression(const_cast<TExpToken*>(cursor.ComputedExpression(field)), bytes);
    out.Number<uint32_t>(static_cast<uint32_t>(bytes.size()));
    out.Field(bytes.data(), bytes.size());
  }
}

// The open fields of the statement's result, written into `out`: the database name of
// a live result, the cursor's open reply and open fields and, for a live result, its
// field list. The cursor goes by the statement's result id from now on.
void WriteResult(ServerRequest& served, ServerStatement& statement, ReplyBody& out) {
  TQueryStatement& local = *statement.local;
  TDataCursor* cursor = local.MasterQuery->ResultCursor;
  if (cursor == nullptr) RaiseInvalidRequest();
  ServerSession& session = served.session;
  if (statement.resultId == 0) statement.resultId = session.nextCursorId++;
  session.statementResults[statement.resultId] = cursor;
  // The cursor writers write the request's reply: a callback's body is put there meanwhile.
  std::swap(served.Out().bytes, out.bytes);
  ReplyBody& body = served.Out();
  if (NewerThan(served, kSelectsAllColumnsVersion) && local.LiveResult != 0) {
    body.Field(cursor->Directory().DatabaseName());
  }
  body.Number<uint32_t>(statement.resultId);
  body.Field(cursor->TableName());
  body.Number<uint8_t>(cursor->Exclusive() ? 1 : 0);
  body.Number<uint8_t>(cursor->InMemory() ? 1 : 0);
  body.Number<uint8_t>(cursor->Temporary() ? 1 : 0);
  body.Number<uint8_t>(cursor->StatementResult() ? 1 : 0);
  body.Number<uint8_t>(cursor->StatementSource() ? 1 : 0);
  WriteOpenFields(served, *cursor);
  if (local.LiveResult != 0 && !(local.SelectsAllColumns != 0 && NewerThan(served, kSelectsAllColumnsVersion))) {
    WriteFieldDescs(served, *cursor);
  }
  std::swap(served.Out().bytes, out.bytes);
}

void WriteFlags(ServerRequest& served, const TQueryStatement& local, ReplyBody& out) {
  out.Number<uint8_t>(local.Kind);
  out.Number<uint8_t>(local.LiveResult);
  out.Number<uint8_t>(local.ResultIsSource);
  if (NewerThan(served, kSelectsAllColumnsVersion)) out.Number<uint8_t>(local.SelectsAllColumns);
}

// The start of a callback of this statement.
ReplyBody Callback(uint16_t kind, uint32_t handle) {
  ReplyBody body;
  body.Number<uint16_t>(kind);
  body.Number<uint32_t>(handle);
  return body;
}

void AskPasswordsThroughTheClient(ServerRequest& served, TQueryStatement& local, uint32_t handle) {
  local.SetPasswordHandler([&served, handle] {
    return served.CallBack(Callback(11, handle)).ReadNumber<uint8_t>() != 0;
  });
}

void CreateStatement(ServerRequest& served) {
  TDataDirectory& database = served.ReadDirectory();
  SessionStatements& statements = Statements(served.session);
  const uint32_t handle = statements.nextHandle++;
  statements.byHandle[handle].local = std::make_unique<TQueryStatement>(database);
  served.Out().Number<uint32_t>(handle);
}

void PrepareStatement(ServerRequest& served) {
  TRemoteFrame& request = served.request;
  const uint32_t handle = ReadHandle(served);
  ServerStatement& statement = FindStatement(served, handle);
  const uint32_t length = request.ReadNumber<uint32_t>();
  const std::string_view text = request.ReadBytes();
  if (text.size() != length) RaiseInvalidRequest();
  TQueryStatement& local = *statement.local;
  local.RequestLive = request.ReadNumber<uint8_t>();
  local.SetMaxRowCount(request.ReadNumber<int32_t>());
  AskPasswordsThroughTheClient(served, local, handle);
  local.Prepare(text);
  ReplyBody& out = served.Out();
  WriteFlags(served, local, out);
  if (local.Kind == skSelect && NewerThan(served, kExecuteParamsVersion)) WriteResult(served, statement, out);
}

void SetStatementParams(ServerRequest& served) {
  TQueryStatement& local = *FindStatement(served, ReadHandle(served)).local;
  const ParamValues values = ReadParamBlock(served, local);
  local.SetParams(values.count, values.descriptors, values.buffer);
}

void ExecuteStatement(ServerRequest& served) {
  const uint32_t handle = ReadHandle(served);
  ServerStatement& statement = FindStatement(served, handle);
  TQueryStatement& local = *statement.local;
  ParamValues values;
  if (NewerThan(served, kExecuteParamsVersion)) values = ReadParamBlock(served, local);
  const bool progress = served.request.ReadNumber<uint8_t>() != 0;
  AskPasswordsThroughTheClient(served, local, handle);
  local.SetProgressHandler(nullptr);
  if (progress) {
    local.SetProgressHandler([&served, handle](int32_t percent, bool& continueRun) {
      ReplyBody body = Callback(12, handle);
      body.Number<int32_t>(percent);
      body.Number<uint8_t>(continueRun ? 1 : 0);
      continueRun = served.CallBack(body).ReadNumber<uint8_t>() != 0;
    });
  }
  // Each further statement of the text is told to the client as it is prepared.
  local.SetPreparedHook([&served, &statement, handle](uint8_t, bool, bool, bool) {
    TQueryStatement& current = *statement.local;
    ReplyBody body = Callback(13, handle);
    WriteFlags(served, current, body);
    if (current.Kind == skSelect && NewerThan(served, kExecuteParamsVersion)) WriteResult(served, statement, body);
    served.Notify(body);
  });
  TDataCursor* cursor = nullptr;
  try {
    local.Execute(cursor, values.count, values.descriptors, values.buffer);
  } catch (...) {
    local.SetPreparedHook(nullptr);
    throw;
  }
  local.SetPreparedHook(nullptr);
  ReplyBody& out = served.Out();
  out.Double(local.ExecutionTime);
  out.Number<int32_t>(local.RowsAffected);
  if (local.Kind != skSelect) return;
  if (NewerThan(served, kExecuteParamsVersion)) {
    served.session.statementResults[statement.resultId] = cursor;
    served.WriteState(*cursor);
  } else {
    WriteResult(served, statement, out);
  }
}

void FreeStatement(ServerRequest& served) {
  const uint32_t handle = ReadHandle(served);
  ServerStatement& statement = FindStatement(served, handle);
  served.session.statementResults.erase(statement.resultId);
  Statements(served.session).byHandle.erase(handle);
}

const ServerHandlerRegistration registration{
    {REQUEST_CREATESTMT, CreateStatement},     {REQUEST_PREPARESTMT, PrepareStatement},
    {REQUEST_SETSTMTPARAMS, SetStatementParams}, {REQUEST_EXECUTESTMT, ExecuteStatement},
    {REQUEST_FREESTMT, FreeStatement},
};

}  // namespace
}  // namespace korvel::test
