// A remote cursor's life on the server: making and freeing the server cursor, opening
// and closing, cloning and refreshing, and the open and field replies that statements
// hand to their result cursors.

#include "engine/base/EngineErrors.h"
#include "engine/expr/ExpressionImage.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TIndexFile.h"

namespace korvel {
namespace {

// Servers from these versions send the table block of an open reply only to the
// first user of the table object, and the saved expressions of computed fields.
constexpr int64_t kRetainCountServerVersion = 30600;
constexpr int64_t kOpenCountServerVersion = 30500;
constexpr int64_t kComputedFieldsServerVersion = 30800;

[[noreturn]] void RaiseBadReply() { RaiseErrorWithContext(KORVEL_UNCOMPRESS, ErrorContext{}); }

}  // namespace

void TDataCursor::CreateRemote() {
  BeginRemoteRequest(REQUEST_CREATECURSOR);
  RemoteRequest().WriteNumber<uint32_t>(directory_.ServerHandle());
  remoteId_ = RunRemoteRequest().ReadNumber<uint32_t>();
}

// A statement's result cursor belongs to its statement on the server.
void TDataCursor::FreeRemote() noexcept {
  // The server frees what a session leaves behind when it ends.
  SendRemoteCursorEnd(REQUEST_FREECURSOR);
}

// Closing and freeing never fail for the caller: a lost answer leaves nothing the
// server keeps beyond the session.
void TDataCursor::SendRemoteCursorEnd(uint16_t code) noexcept {
  if (statementResult_) return;
  try {
    BeginRemoteRequest(code);
    WriteRemoteId();
    RunRemoteRequest();
  } catch (...) {
  }
}

void TDataCursor::OpenRemote(bool openedOnServer) {
  if (!openedOnServer) {
    BeginRemoteRequest(REQUEST_OPENCURSOR);
    TRemoteFrame& request = RemoteRequest();
    WriteRemoteId();
    request.WriteText(tableName_);
    request.WriteNumber<uint8_t>(exclusive_ ? 1 : 0);
    request.WriteNumber<uint8_t>(readOnly_ ? 1 : 0);
    request.WriteNumber<uint8_t>(inMemory_ ? 1 : 0);
    RunRemoteRequest();
  }
  ReadOpenFields(Session().Reply(), statementSource_ ? kRecordOrderIndex : kPrimaryIndex);
}

// The server sends the table's header block only when the client's table object has
// none yet, which each server generation tells by its own count.
bool TDataCursor::TableBlockFollows() const {
  const int64_t version = Session().ServerVersion();
  if (version >= kRetainCountServerVersion) {
    return statementResult_ != statementSource_ || table_->RetainCount() == 1;
  }
  if (version >= kOpenCountServerVersion) return table_->OpenCount() == 1;
  return true;
}

void TDataCursor::ReadOpenFields(TRemoteFrame& reply, uint8_t openedIndex) {
  if (TableBlockFollows()) table_->ReadOpenReply(reply);
  if (table_->ReadOnly()) readOnly_ = true;
  if (table_->ReadOnlyAttribute()) readOnlyAttribute_ = readOnly_ = true;
  recordOrder_.SetLanguage(DataFile().LanguageId(), DataFile().SortId());
  physicalRecordSize_ = DataFile().RecordSize();
  recordBufferSize_ = physicalRecordSize_;
  LoadFieldDescs();
  ResizeBuffer(recordBufferSize_, 64, record_);
  rangeActive_ = false;
  rangeStart_.assign(kKeyBufferSize, 0x00);
  rangeEnd_.assign(kKeyBufferSize, 0xFF);
  bitmapNavigation_ = false;
  // The state's key has the width of the order the server opened in.
  SelectRemoteIndex(openedIndex);
  ReadStateReply(reply);
  SelectRemoteIndex(reply.ReadNumber<uint8_t>());
}

// An index number of a reply: one the table has, or record order.
void TDataCursor::SelectRemoteIndex(uint8_t number) {
  if (number != kRecordOrderIndex && number > GetSecondaryIndexCount() && number != kDeletedIndex &&
      number != kTextIndex) {
    RaiseBadReply();
  }
  SelectIndex(number);
  if (IsRecordOrder()) bitmapNavigation_ = true;
}

void TDataCursor::CloseRemote() noexcept {
  // The server's cursor closes with its session at the latest.
  SendRemoteCursorEnd(REQUEST_CLOSECURSOR);
}

// The server makes the clone's cursor, opens it and answers with its open fields; the
// clone is then placed on this cursor's record.
std::unique_ptr<TDataCursor> TDataCursor::CloneRemote() {
  auto clone = std::make_unique<TDataCursor>(directory_, true);
  CopyOptionsTo(*clone);
  BeginRemoteRequest(REQUEST_CLONECURSOR);
  WriteRemoteState();
  TRemoteFrame& reply = RunRemoteRequest();
  clone->remoteId_ = reply.ReadNumber<uint32_t>();
  TDataTable* table = nullptr;
  clone->CheckResult(directory_.OpenTable(tableName_, exclusive_, clone->exclusiveShare_, inMemory_, temporary_,
                                          statementSource_, statementResult_, table));
  clone->table_ = table;
  clone->open_ = true;
  // The server's clone is in the source's order already.
  clone->ReadOpenFields(reply, GetIndexNumber());
  clone->SetFieldDescs(fields_, ComputedExpressions());
  // Then on this cursor's record, as a local clone is; a failure frees the clone.
  clone->SetToCursor(*this);
  return clone;
}

void TDataCursor::RefreshRemote() {
  BeginRemoteRequest(REQUEST_REFRESH);
  WriteRemoteState();
  ReadStateReply(RunRemoteRequest());
}

void TDataCursor::ReadOpenReply(TRemoteFrame& reply) {
  remoteId_ = reply.ReadNumber<uint32_t>();
  tableName_ = reply.ReadText();
  exclusive_ = reply.ReadNumber<uint8_t>() != 0;
  inMemory_ = reply.ReadNumber<uint8_t>() != 0;
  temporary_ = reply.ReadNumber<uint8_t>() != 0;
  statementResult_ = reply.ReadNumber<uint8_t>() != 0;
  statementSource_ = reply.ReadNumber<uint8_t>() != 0;
}

void TDataCursor::ReadFieldDescsReply(TRemoteFrame& reply) {
  const uint16_t count = reply.ReadNumber<uint16_t>();
  if (count > kMaxFields || size_t{count} * (4 + kFieldDescriptorSize) > reply.Remaining()) RaiseBadReply();
  const bool withExpressions = Session().ServerVersion() >= kComputedFieldsServerVersion;
  std::vector<TFieldDescriptor> descriptors;
  std::vector<ExpressionHolder> trees;
  uint8_t image[kFieldDescriptorSize];
  for (uint16_t i = 0; i < count; ++i) {
    reply.ReadFixed(image, sizeof image);
    descriptors.push_back(TFieldDescriptor::LoadFromImage(image));
    TExpToken* tree = nullptr;
    if (withExpressions && descriptors.back().Computed != 0) {
      const uint32_t length = reply.ReadNumber<uint32_t>();
      const std::string_view bytes = reply.ReadBytes();
      if (bytes.size() != length) RaiseBadReply();
      LoadExpression(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), tree);
    }
    trees.emplace_back(tree);
  }
  std::vector<const TExpToken*> expressions;
  for (const ExpressionHolder& tree : trees) expressions.push_back(tree.get());
  SetFieldDescs(descriptors, expressions);
}

}  // namespace korvel
