// The remote cursor's exchange with the engine server: the request-side state, the
// state of a reply, the callbacks the server makes during a request, the reply copy
// and the remembered request header.

#include <algorithm>

#include "engine/base/EngineErrors.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"

namespace korvel {
namespace {

// Callback kinds of the server.
constexpr uint8_t kCallbackPassword = 0;
constexpr uint8_t kCallbackFilter = 1;
constexpr uint8_t kCallbackIndexProgress = 4;
constexpr uint8_t kCallbackRestructureProgress = 7;
constexpr uint8_t kCallbackDataLost = 8;

// The next three tests split the hook kinds into disjoint sets. A kind's set decides which setter
// accepts it and also which payload CallEventHook reads for it, so a new kind has to join exactly
// one of them.
bool IsValueHookKind(uint8_t kind) { return kind == 5 || kind == 6 || kind == 15 || kind == 16; }
bool IsTextValueHookKind(uint8_t kind) { return kind == 2 || kind == 9; }
bool IsTextHookKind(uint8_t kind) { return kind == 3 || kind == 10; }

// Requests after which no replies are left to read ahead: their header is not kept.
bool LeavesReadAheadHeader(uint16_t code) {
  switch (code) {
    case REQUEST_CLONECURSOR:
    case REQUEST_FLUSHBUFFERS:
    case REQUEST_FLUSHOSBUFFERS:
    case REQUEST_TABLEISLOCKED:
    case REQUEST_RECORDISLOCKED:
    case REQUEST_CALLBACKRESPONSE:
    case REQUEST_TEXTINDEXPARAMS:
      return false;
    default:
      break;
  }
  // These are comparisons on the numeric request codes, both ends included. A code numbered into
  // one of the three ranges loses its header here without being named, so renumbering the codes
  // changes the answer.
  const bool unlocksAndHeader = code >= REQUEST_WRITEUNLOCKTABLE && code <= REQUEST_GETDATAHEADER;
  const bool blobsAndFilters = code >= REQUEST_SUPPRESSAUTOINC && code <= REQUEST_ADDCALLBACKFILTER;
  const bool bufferTransfers = code >= REQUEST_BEGINBUFFERLOAD && code <= REQUEST_BEGINBUFFERSAVE;
  return !unlocksAndHeader && !blobsAndFilters && !bufferTransfers;
}

// The kind travels as a byte or as 16 bits: its field's length tells which.
uint8_t ReadCallbackKind(TRemoteFrame& reply) {
  const std::string_view bytes = reply.ReadBytes();
  if (bytes.size() == 1) return static_cast<uint8_t>(bytes[0]);
  if (bytes.size() == 2) {
    const uint16_t kind = static_cast<uint8_t>(bytes[0]) | static_cast<uint16_t>(static_cast<uint8_t>(bytes[1]) << 8);
    // Clamped, not cut to the low byte: the bytes 04 01 make 260, which cut would be 4 and pass
    // for index progress. As 0xFF it matches none of the kinds handled here.
    return kind > 0xFF ? 0xFF : static_cast<uint8_t>(kind);
  }
  RaiseErrorWithContext(KORVEL_UNCOMPRESS, ErrorContext{});
}

}  // namespace

TDataSession& TDataCursor::Session() const { return directory_.Session(); }

// --- Hooks of server callbacks ---

void TDataCursor::SetValueHook(uint8_t kind, void* userData, TProgressHook hook) {
  // A kind of another set is ignored without an error. The test also keeps the index into
  // eventHooks_ to the kinds listed above.
  if (!IsValueHookKind(kind)) return;
  eventHooks_[kind].userData = userData;
  eventHooks_[kind].value = std::move(hook);
}

void TDataCursor::SetTextValueHook(uint8_t kind, void* userData, TTextValueHook hook) {
  if (!IsTextValueHookKind(kind)) return;
  eventHooks_[kind].userData = userData;
  eventHooks_[kind].textValue = std::move(hook);
}

void TDataCursor::SetTextHook(uint8_t kind, void* userData, TTextHook hook) {
  if (!IsTextHookKind(kind)) return;
  eventHooks_[kind].userData = userData;
  eventHooks_[kind].text = std::move(hook);
}

// --- Requests ---

void TDataCursor::BeginRemoteRequest(uint16_t code) { Session().BeginRequest(code); }

// The frame belongs to the session, not to the cursor, and callback answers are written through it
// too.
TRemoteFrame& TDataCursor::RemoteRequest() { return Session().Request(); }

void TDataCursor::WriteRemoteId() { RemoteRequest().WriteNumber<uint32_t>(remoteId_); }

void TDataCursor::WriteRemoteState() {
  TRemoteFrame& request = RemoteRequest();
  request.WriteNumber<uint32_t>(remoteId_);
  // The key goes out at the width of the current order: a shorter one is filled with zeros, and
  // one left from a wider order loses its tail.
  remoteKey_.resize(GetKeySize(), 0);
  request.WriteField(remoteKey_.data(), remoteKey_.size());
  request.WriteNumber<uint8_t>(atBeginning_ ? 1 : 0);
  request.WriteNumber<uint8_t>(atEnd_ ? 1 : 0);
}

// Sends the request begun earlier and serves the callbacks that arrive before the final reply. The
// reference returned is to the session's own reply frame, so read it before the next request or
// keep it with KeepReplyCopy.
TRemoteFrame& TDataCursor::RunRemoteRequest() {
  TDataSession& session = Session();
  session.FinishRequest();
  // Copied before the exchange, because a callback served during it may write its answer through
  // the same request frame.
  const TFrameHeader header = session.Request().Header();
  session.Exchange([this] { ServeRemoteCallback(); });
  // Stands before CheckReply, so the header is remembered even when that raises for the reply.
  if (LeavesReadAheadHeader(header.code)) lastRequestHeader_ = header;
  session.CheckReply();
  return session.Reply();
}

// The fields are read in the server's order, with the table's counts in the middle. The key is
// taken at the width of the selected index, so a caller whose order changes must select the index
// first, as ReadOpenFields does.
void TDataCursor::ReadStateReply(TRemoteFrame& reply) {
  position_ = reply.ReadNumber<int32_t>();
  physicalRecordNo_ = reply.ReadNumber<int32_t>();
  remoteRecordCount_ = reply.ReadNumber<int32_t>();
  table_->ReadCountsReply(reply);
  remoteKey_.resize(GetKeySize(), 0);
  reply.ReadFixed(remoteKey_.data(), remoteKey_.size());
  atBeginning_ = reply.ReadNumber<uint8_t>() != 0;
  atEnd_ = reply.ReadNumber<uint8_t>() != 0;
}

void TDataCursor::KeepReplyCopy() {
  replyCopy_ = Session().Reply();
  replyCopy_.Rewind();
}

// --- Server callbacks ---

void TDataCursor::ServeRemoteCallback() {
  TDataSession& session = Session();
  TRemoteFrame& reply = session.Reply();
  const uint8_t kind = ReadCallbackKind(reply);
  // The hooks and filters used below are this cursor's own, so a callback naming another cursor
  // ends the request with an error.
  if (reply.ReadNumber<uint32_t>() != remoteId_) {
    RaiseErrorWithContext(KORVEL_REMOTECALLBACKERR, ErrorContext{.server = session.GetServerName()});
  }
  // Password, filter and data-lost callbacks send an answer back; the kinds left to CallEventHook
  // only notify and send none.
  switch (kind) {
    case kCallbackPassword: session.AnswerCallback(CallPasswordHandler()); return;
    case kCallbackFilter: AnswerFilterCallback(reply); return;
    case kCallbackDataLost: AnswerDataLostCallback(reply); return;
    default: CallEventHook(kind, reply); return;
  }
}

void TDataCursor::AnswerFilterCallback(TRemoteFrame& reply) {
  std::vector<uint8_t> record(recordBufferSize_, 0);
  reply.ReadFixed(record.data(), record.size());
  const int32_t value = reply.ReadNumber<int32_t>();
  // The callback names no filter, so the first callback filter in the list decides.
  const auto withCallback = std::find_if(filters_.begin(), filters_.end(),
                                         [](const std::unique_ptr<TFilter>& filter) { return filter->IsCallback(); });
  // Without a callback filter the answer is still sent, as false.
  bool answer = false;
  if (withCallback != filters_.end()) {
    TFilter& filter = **withCallback;
    answer = filter.Callback()(filter.CallbackOwner(), *this, record.data(), value);
  }
  Session().AnswerCallback(answer);
}

void TDataCursor::AnswerDataLostCallback(TRemoteFrame& reply) {
  const uint8_t cause = reply.ReadNumber<uint8_t>();
  const std::string context = reply.ReadText();
  // The server's two flags are the defaults: with no hook set they go back unchanged.
  bool continueOn = reply.ReadNumber<uint8_t>() != 0;
  bool stopAsking = reply.ReadNumber<uint8_t>() != 0;
  if (dataLostHook_) dataLostHook_(dataLostUserData_, cause, context, continueOn, stopAsking);
  TDataSession& session = Session();
  session.BeginCallbackAnswer();
  session.Request().WriteNumber<uint8_t>(continueOn ? 1 : 0);
  session.Request().WriteNumber<uint8_t>(stopAsking ? 1 : 0);
  session.SendCallbackAnswer();
}

void TDataCursor::CallEventHook(uint8_t kind, TRemoteFrame& reply) {
  if (kind == kCallbackIndexProgress || kind == kCallbackRestructureProgress) {
    const int32_t percent = reply.ReadNumber<int32_t>();
    const TProgressHook& hook = kind == kCallbackIndexProgress ? indexProgressHook_ : restructureProgressHook_;
    void* userData = kind == kCallbackIndexProgress ? indexProgressUserData_ : restructureProgressUserData_;
    if (hook) hook(userData, percent);
    return;
  }
  // The kind comes from the server, so it is checked against the table's size before it indexes
  // eventHooks_.
  if (kind >= kEventHookKinds) return;
  const TEventHook& hook = eventHooks_[kind];
  if (IsValueHookKind(kind)) {
    const int32_t value = reply.ReadNumber<int32_t>();
    if (hook.value) hook.value(hook.userData, value);
  } else if (IsTextValueHookKind(kind)) {
    const std::string text = reply.ReadText();
    const int32_t value = reply.ReadNumber<int32_t>();
    if (hook.textValue) hook.textValue(hook.userData, text, value);
  } else if (IsTextHookKind(kind)) {
    const std::string text = reply.ReadText();
    if (hook.text) hook.text(hook.userData, text);
  }
}

}  // namespace korvel
