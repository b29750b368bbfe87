// The test server's requests of records, locks, filters, blobs and restructure: each
// runs on the session's local cursor, positioned from the client's state where the
// request carries it, and answers as the client expects. Blobs: servers before 31100
// keep every open blob and take each blob operation as a request; later servers send
// a blob's data when it opens and take the changed data with the post.

#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/base/ByteImage.h"
#include "engine/base/EngineErrors.h"
#include "engine/expr/ExpressionImage.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TTableRestructureParams.h"
#include "engine/storage/tests/RemoteCannedReplies.h"
#include "engine/storage/tests/RemoteServerHandlers.h"
#include "engine/storage/tests/RemoteTestServerFilterImage.h"

namespace korvel::test {
namespace {

// From this version on OpenBlob reads no cursor state, posts carry a blob block and filter options
// have a third flag.
constexpr int64_t kLocalBlobServerVersion = 31100;
// Filters for a server below this version arrive in the older expression image, and a restructure
// request has no text index part.
constexpr int64_t kArgumentImageServerVersion = 30400;
// Below this version a cancel request is refused as invalid.
constexpr int64_t kCancelRecordServerVersion = 30900;
constexpr uint16_t kCallbackResult = 11284;

// Filters by the handle the client knows them by.
std::mutex g_filterLock;
// The map is shared by the sessions of the process and guarded by g_filterLock. It holds plain
// pointers for lookup and does not delete the filters.
std::map<uint32_t, TFilter*> g_filters;
// Handles start at 1 because 0 in a request stands for all filters.
uint32_t g_nextFilter = 1;

// Hand-written replies by code, taken in order.
std::mutex g_cannedLock;
// A queue for each request code, guarded by g_cannedLock.
std::map<uint16_t, std::deque<std::string>> g_canned;

bool TakeCannedReply(uint16_t code, std::string& body) {
  std::lock_guard<std::mutex> guard(g_cannedLock);
  auto found = g_canned.find(code);
  // A queue that has been used up stays in the map, so a missing and an empty one both mean that
  // there is no reply. The body is left untouched then.
  if (found == g_canned.end() || found->second.empty()) return false;
  body = std::move(found->second.front());
  found->second.pop_front();
  return true;
}

// A handler that a hand-written reply may stand in for.
template <ServerHandler run>
void OrCanned(ServerRequest& served) {
  // The hand-written text becomes the reply body as it is. The handler does not run, so the
  // request's fields stay unread and the local cursor keeps its state.
  if (TakeCannedReply(served.request.Code(), served.Out().bytes)) return;
  run(served);
}

// Decides which fields a request and its reply carry, so reading and writing must both ask it.
bool LocalBlobs(const ServerRequest& served) { return served.options.serverVersion >= kLocalBlobServerVersion; }
// Each call takes one byte from the request, so calls must stand in the order of the wire and in
// separate statements. A nonzero byte counts as true.
bool Flag(ServerRequest& served) { return served.request.ReadNumber<uint8_t>() != 0; }

// A record field: exactly the cursor's record-buffer size, or empty for "no buffer".
bool ReadRecord(ServerRequest& served, TDataCursor& cursor, std::vector<uint8_t>& record) {
  const std::string_view bytes = served.request.ReadBytes();
  // The buffer gets its full size, filled with zeros, even when the client sent none. Callers that
  // ignore the result can therefore still pass record.data().
  record.assign(cursor.RecordBufferSize(), 0);
  if (bytes.empty()) return false;
  // Any other length is refused before the copy, which would otherwise run past the buffer or
  // leave part of it unset.
  if (bytes.size() != record.size()) RaiseErrorWithContext(KORVEL_UNCOMPRESS, ErrorContext{});
  std::memcpy(record.data(), bytes.data(), bytes.size());
  return true;
}

// The id under which the session keeps the cursor.
uint32_t CursorIdOf(const ServerSession& session, const TDataCursor& cursor) {
  for (const auto& [id, kept] : session.cursors) {
    if (kept.get() == &cursor) return id;
  }
  // 0 stands for a cursor that the session does not hold.
  return 0;
}

void WriteRecord(ServerRequest& served, const std::vector<uint8_t>& record) { served.Out().Field(record.data(), record.size()); }

// --- Records ---

void GetCurrentRecord(ServerRequest& served) {
  TDataCursor& cursor = served.ReadPositionedCursor();
  std::vector<uint8_t> record;
  // Whether the client sent a buffer decides two things: whether the cursor gets one to fill and
  // whether a record ends the reply.
  const bool given = ReadRecord(served, cursor, record);
  const bool lockForEdit = Flag(served);
  const int32_t result = cursor.GetCurrentRecord(given ? record.data() : nullptr, lockForEdit);
  // The engine's result travels as a number in the body instead of being raised, so the state
  // still reaches the client when the result is not 0.
  served.Out().Number<uint16_t>(static_cast<uint16_t>(result));
  served.WriteState(cursor);
  if (given) WriteRecord(served, record);
}

// A blob open in the server's record buffer: its size and data.
void WriteOpenBlob(ServerRequest& served, TDataCursor& cursor, int field, std::vector<uint8_t>& record) {
  int32_t size = 0;
  cursor.CheckResult(cursor.GetBlobSize(field, record.data(), false, size));
  served.Out().Number<uint32_t>(static_cast<uint32_t>(size));
  // An empty blob is just its size of 0, with no data field after it. TakeBlobPostBlock reads the
  // client's blobs by the same rule.
  if (size == 0) return;
  std::string data(static_cast<size_t>(size), '\0');
  int32_t read = 0;
  // Reads the whole blob in one call from offset 0, into a buffer of exactly the size just
  // reported.
  cursor.CheckResult(cursor.GetBlob(field, record.data(), false, read, size, reinterpret_cast<uint8_t*>(data.data()), 0));
  served.Out().Field(data);
}

void CloneCurrentRecord(ServerRequest& served) {
  TDataCursor& cursor = served.ReadPositionedCursor();
  std::vector<uint8_t> record(cursor.RecordBufferSize(), 0);
  const int32_t result = cursor.CloneCurrentRecord(record.data());
  served.Out().Number<uint16_t>(static_cast<uint16_t>(result));
  served.WriteState(cursor);
  WriteRecord(served, record);
  // For older servers the reply ends with the record; the blobs are then read by requests of their
  // own.
  if (!LocalBlobs(served)) return;
  for (int n = 1; n <= cursor.GetFieldCount(); ++n) {
    const TFieldDescriptor& field = cursor.GetFieldDesc(n);
    // A blob field whose first byte in the record is 0 is skipped. No field number is sent, so the
    // client has to walk the fields in the same order with the same test to match the data to
    // them.
    if (field.FieldType == edtBlob && record[field.Offset] != 0) WriteOpenBlob(served, cursor, n, record);
  }
}

// Answers with a result, a state and a record for each step, with no count in front. The first
// nonzero result is still sent and ends the reply: if 5 records are asked for and the third step
// fails, three groups go out and the last carries the failure.
void ReadNeighbours(ServerRequest& served, bool forward) {
  TDataCursor& cursor = served.ReadPositionedCursor();
  const uint32_t count = served.request.ReadNumber<uint32_t>();
  // One buffer serves the whole loop, so a failing step sends the previous record again unless the
  // cursor overwrote it.
  std::vector<uint8_t> record(cursor.RecordBufferSize(), 0);
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t result = forward ? cursor.GetNextRecord(record.data()) : cursor.GetPriorRecord(record.data());
    served.Out().Number<uint16_t>(static_cast<uint16_t>(result));
    served.WriteState(cursor);
    WriteRecord(served, record);
    if (result != 0) break;
  }
}

void GetNextRecord(ServerRequest& served) { ReadNeighbours(served, true); }
void GetPriorRecord(ServerRequest& served) { ReadNeighbours(served, false); }

void ReadRecordBlock(ServerRequest& served) {
  TDataCursor& cursor = served.ReadPositionedCursor();
  // The cap bounds the memory that one request can ask for: a count of 10000 becomes 4096.
  int32_t count = static_cast<int32_t>(std::min<uint32_t>(served.request.ReadNumber<uint32_t>(), 4096));
  std::vector<uint8_t> records(size_t(count) * cursor.RecordBufferSize(), 0);
  const int32_t result = cursor.ReadRecordBlock(count, records.data());
  served.Out().Number<uint16_t>(static_cast<uint16_t>(result));
  served.WriteState(cursor);
  // Count and data length both come from the variable as it stands after the call, so they agree
  // with each other in the reply.
  served.Out().Number<uint32_t>(static_cast<uint32_t>(count));
  served.Out().Field(records.data(), size_t(count) * cursor.RecordBufferSize());
}

// The blob post block: each changed blob, named by the handle the record's field
// holds, takes the data the client sent.
void TakeBlobPostBlock(ServerRequest& served, TDataCursor& cursor, std::vector<uint8_t>& record) {
  // Older servers get no such block, and reading a count here would run into bytes that were never
  // sent.
  if (!LocalBlobs(served)) return;
  const uint32_t count = served.request.ReadNumber<uint32_t>();
  for (uint32_t i = 0; i < count; ++i) {
    const int32_t handle = served.request.ReadNumber<int32_t>();
    const uint32_t size = served.request.ReadNumber<uint32_t>();
    // A size of 0 has no data field after it, so none may be read.
    const std::string_view data = size == 0 ? std::string_view() : served.request.ReadBytes();
    if (data.size() != size) RaiseErrorWithContext(KORVEL_UNCOMPRESS, ErrorContext{});
    int field = 0;
    for (int n = 1; n <= cursor.GetFieldCount() && field == 0; ++n) {
      const TFieldDescriptor& descriptor = cursor.GetFieldDesc(n);
      // The number after the field's first byte is the negated handle while the blob is open:
      // handle 7 belongs to the blob field that holds -7. The search stops at the first match, and
      // field 0 means there was none.
      if (descriptor.FieldType == edtBlob && GetI32(record.data() + descriptor.Offset + 1) == -handle) field = n;
    }
    if (field == 0) RaiseErrorWithContext(KORVEL_INVALIDBLOBHANDLE, ErrorContext{.table = cursor.TableName()});
    // Emptying the blob first keeps no tail of the old data: when 30 bytes replace 100, the blob
    // ends up with 30.
    cursor.CheckResult(cursor.TruncateBlob(field, record.data(), false, 0));
    cursor.CheckResult(
        cursor.PutBlob(field, record.data(), false, static_cast<int32_t>(size), reinterpret_cast<const uint8_t*>(data.data()), 0));
  }
}

// An append or modify with its blob post block.
void PostRecord(ServerRequest& served, bool modify) {
  TDataCursor& cursor = served.ReadPositionedCursor();
  std::vector<uint8_t> record;
  ReadRecord(served, cursor, record);
  // Only a modify request carries this flag. The && keeps an append from reading it, which would
  // take the reposition flag in its place.
  const bool releaseLock = modify && Flag(served);
  const bool reposition = Flag(served);
  // The new data must be in the cursor's open blobs before the record is posted, and the block is
  // the last part of the request.
  TakeBlobPostBlock(served, cursor, record);
  if (modify) {
    cursor.ModifyRecord(record.data(), releaseLock, reposition);
  } else {
    cursor.AppendRecord(record.data(), reposition);
  }
  served.WriteState(cursor);
}

void AppendRecord(ServerRequest& served) { PostRecord(served, false); }
void ModifyRecord(ServerRequest& served) { PostRecord(served, true); }

void CancelRecord(ServerRequest& served) {
  // Refused before the cursor is read, the way a server without this request would answer.
  if (served.options.serverVersion < kCancelRecordServerVersion) RaiseInvalidRequest();
  served.ReadCursor().CancelRecord();
}

void DeleteRecord(ServerRequest& served) {
  TDataCursor& cursor = served.ReadPositionedCursor();
  std::vector<uint8_t> record;
  const bool given = ReadRecord(served, cursor, record);
  const bool reposition = Flag(served);
  // Without a record from the client the cursor gets a null pointer rather than the zeroed buffer,
  // which it could not tell from a real record.
  cursor.DeleteRecord(given ? record.data() : nullptr, reposition);
  served.WriteState(cursor);
}

void SetToBookmark(ServerRequest& served) {
  TDataCursor& cursor = served.ReadCursor();
  const std::string_view key = served.request.ReadBytes();
  // The key must fit the cursor's key size exactly; it is refused before the cursor moves.
  if (key.size() != cursor.GetKeySize()) RaiseErrorWithContext(KORVEL_UNCOMPRESS, ErrorContext{});
  const bool acceptNearest = Flag(served);
  Flag(served);  // the client's read lock is no lock of this server
  const bool found = cursor.SetToBookmark(std::vector<uint8_t>(key.begin(), key.end()), acceptNearest, false);
  served.Out().Number<uint8_t>(found ? 1 : 0);
  served.WriteState(cursor);
}

// --- Other cursors, flushing and unlocking ---

void SetToCursor(ServerRequest& served) {
  // The order of the two reads matters: the first cursor in the request is the one that moves, the
  // second gives the position. The reply carries the state of the first alone.
  TDataCursor& cursor = served.ReadPositionedCursor();
  TDataCursor& other = served.ReadPositionedCursor();
  const int32_t result = cursor.SetToCursor(other);
  served.Out().Number<uint16_t>(static_cast<uint16_t>(result));
  served.WriteState(cursor);
}

void FlushBuffers(ServerRequest& served) {
  TDataCursor& cursor = served.ReadCursor();
  // The flags arrive in the order of the assignments below, so these lines cannot be rearranged.
  TWriteFlush flush;
  flush.SharedPath = Flag(served);
  flush.ToDisk = Flag(served);
  flush.DataChanged = Flag(served);
  flush.IndexChanged = Flag(served);
  flush.BlobChanged = Flag(served);
  cursor.FlushBuffers(flush);
}

void UnlockRecord(ServerRequest& served) {
  TDataCursor& cursor = served.ReadPositionedCursor();
  // The reply stays empty: unlocking sends no cursor state back.
  cursor.UnlockRecord(served.request.ReadNumber<int32_t>());
}

// --- Filters ---

uint32_t Remember(TFilter* filter) {
  // Storing the filter and advancing the counter happen under one lock, so two sessions cannot get
  // the same handle. Handles are not reused, so a dropped one raises an error later instead of
  // finding another filter.
  std::lock_guard<std::mutex> guard(g_filterLock);
  g_filters[g_nextFilter] = filter;
  return g_nextFilter++;
}

// The filter of a handle (nullptr for 0: all of them); the handle is forgotten when
// the filter is dropped.
TFilter* FilterOf(uint32_t handle, bool drop) {
  if (handle == 0) return nullptr;
  std::lock_guard<std::mutex> guard(g_filterLock);
  auto found = g_filters.find(handle);
  // A handle that was never given out or has been dropped ends here, before the cursor is touched.
  if (found == g_filters.end()) RaiseErrorWithContext(KORVEL_NOSUCHFILTER, ErrorContext{});
  TFilter* filter = found->second;
  // Lookup and removal share one lock, so of two drops of the same handle only one gets the
  // filter.
  if (drop) g_filters.erase(found);
  return filter;
}

TFilterOptions ReadFilterOptions(ServerRequest& served) {
  TFilterOptions options;
  options.RunAfterOthers = Flag(served);
  options.UseEstimates = Flag(served);
  // An older client does not send this flag, and CountKeys then keeps its default.
  if (LocalBlobs(served)) options.CountKeys = Flag(served);
  return options;
}

void AddExpressionFilter(ServerRequest& served) {
  TDataCursor& cursor = served.ReadCursor();
  const uint32_t size = served.request.ReadNumber<uint32_t>();
  const std::string_view image = served.request.ReadBytes();
  // The size is sent both as a number and as the length of the field, and the two must agree.
  if (image.size() != size) RaiseErrorWithContext(KORVEL_UNCOMPRESS, ErrorContext{});
  Flag(served);  // the server's copy of the tree is its own
  const TFilterOptions options = ReadFilterOptions(served);
  // The tree belongs to the caller of ReadFilterImage, so the holder takes it at once and frees it
  // if a later step raises an error. The move then hands it to the cursor.
  ExpressionHolder tree(ReadFilterImage(image, served.options.serverVersion < kArgumentImageServerVersion));
  TFilter* filter = cursor.AddFilter(std::move(tree), options);
  served.Out().Number<uint32_t>(Remember(filter));
  // The level is asked of the filter after it was added, when the cursor has had the chance to set
  // it.
  served.Out().Number<uint8_t>(filter->OptimizationLevel());
}

// Asks the client's first callback filter about a record, through the request the
// session is serving.
bool AskClientFilter(void* owner, TDataCursor& cursor, const uint8_t* record, int32_t slot) {
  const ServerSession& session = *static_cast<ServerSession*>(owner);
  // With no request being served there is no connection to ask over, so the answer is false.
  if (session.current == nullptr) return false;
  ReplyBody body;
  // Kind 1 is the filter question: the cursor id, the whole record buffer and the slot follow, and
  // a nonzero first byte in the answer means true.
  body.Number<uint8_t>(1);
  body.Number<uint32_t>(CursorIdOf(session, cursor));
  body.Field(record, cursor.RecordBufferSize());
  body.Number<int32_t>(slot);
  return session.current->CallBack(body).ReadNumber<uint8_t>() != 0;
}

void AddCallbackFilter(ServerRequest& served) {
  TDataCursor& cursor = served.ReadCursor();
  TFilterOptions options = ReadFilterOptions(served);
  // This pointer comes back as the owner in AskClientFilter, which casts it to a ServerSession, so
  // nothing else may be put here.
  options.CallbackOwner = &served.session;
  served.Out().Number<uint32_t>(Remember(cursor.AddFilter(TFilter::TCallback(AskClientFilter), options)));
}

// One body for the three requests. A drop also forgets the handle during the lookup, before the
// cursor drops the filter. Handle 0 gives a null filter, which is passed on to the cursor as it
// is.
void ChangeFilter(ServerRequest& served, uint16_t code) {
  TDataCursor& cursor = served.ReadPositionedCursor();
  TFilter* filter = FilterOf(served.request.ReadNumber<uint32_t>(), code == REQUEST_DROPFILTER);
  if (code == REQUEST_DROPFILTER) cursor.DropFilter(filter);
  if (code == REQUEST_ACTIVATEFILTER) cursor.ActivateFilter(filter);
  if (code == REQUEST_DEACTIVATEFILTER) cursor.DeactivateFilter(filter);
  served.WriteState(cursor);
}

void DropFilter(ServerRequest& served) { ChangeFilter(served, REQUEST_DROPFILTER); }
void ActivateFilter(ServerRequest& served) { ChangeFilter(served, REQUEST_ACTIVATEFILTER); }
void DeactivateFilter(ServerRequest& served) { ChangeFilter(served, REQUEST_DEACTIVATEFILTER); }

// --- Blobs ---

struct BlobAddress {
  // Most blob requests start with these two after the cursor: the field's number and the record
  // buffer that holds the blob's handle or stored place.
  int field = 0;
  std::vector<uint8_t> record;
};

BlobAddress ReadBlobAddress(ServerRequest& served, TDataCursor& cursor) {
  BlobAddress address;
  address.field = served.request.ReadNumber<uint16_t>();
  // Whether a record was sent is not passed on; without one the buffer is zeros and the blob field
  // reads as 0.
  ReadRecord(served, cursor, address.record);
  return address;
}

void OpenBlob(ServerRequest& served) {
  const bool local = LocalBlobs(served);
  // A client of an older server sends its cursor state with the request. A newer one does not, and
  // trying to read it would take the field number and record instead.
  TDataCursor& cursor = local ? served.ReadCursor() : served.ReadPositionedCursor();
  BlobAddress blob = ReadBlobAddress(served, cursor);
  const uint8_t mode = served.request.ReadNumber<uint8_t>();
  const bool tableNumbering = Flag(served);
  const bool freeAfterPost = Flag(served);
  // The number counts either the table's own fields or the cursor's, as the client's flag says,
  // and the offset must come from the matching descriptor.
  const TFieldDescriptor field =
      tableNumbering ? cursor.GetTableFieldDesc(blob.field) : cursor.GetFieldDesc(blob.field);
  // Must be read before the blob is opened, because the open gets the record buffer and can change
  // the number in it. A positive number marks a blob that already has stored data; open ones are
  // negative, as in TakeBlobPostBlock.
  const bool heldBlob = GetI32(blob.record.data() + field.Offset + 1) > 0;
  const int32_t result = cursor.OpenBlob(blob.field, blob.record.data(), false, nullptr, freeAfterPost, tableNumbering, mode);
  served.Out().Number<uint16_t>(static_cast<uint16_t>(result));
  // A newer server's failed open is answered by the result alone. An older one still sends the
  // record and the state.
  if (local && result != 0) return;
  WriteRecord(served, blob.record);
  if (!local) {
    served.WriteState(cursor);
  } else if (heldBlob) {
    // A newer server sends the data with the open. For a blob without stored data the reply ends
    // after the record, so the client needs the same test on the record it sent.
    WriteOpenBlob(served, cursor, blob.field, blob.record);
  }
}

void FreeBlob(ServerRequest& served) {
  TDataCursor& cursor = served.ReadCursor();
  BlobAddress blob = ReadBlobAddress(served, cursor);
  const bool tableNumbering = Flag(served);
  const uint8_t option = served.request.ReadNumber<uint8_t>();
  served.Out().Number<uint16_t>(static_cast<uint16_t>(cursor.FreeBlob(blob.field, blob.record.data(), option, tableNumbering)));
  // Only an older server returns the record here, as the client then depends on the server's view
  // of the field.
  if (!LocalBlobs(served)) WriteRecord(served, blob.record);
}

void FreeAllBlobs(ServerRequest& served) {
  TDataCursor& cursor = served.ReadCursor();
  cursor.FreeAllBlobs(Flag(served));
}

void GetBlob(ServerRequest& served) {
  TDataCursor& cursor = served.ReadCursor();
  BlobAddress blob = ReadBlobAddress(served, cursor);
  const int32_t offset = served.request.ReadNumber<int32_t>();
  // The cap of 16777216 bytes bounds the buffer for one reply; a client that wants more has to ask
  // again with a higher offset.
  const int32_t count = std::min(served.request.ReadNumber<int32_t>(), int32_t{1} << 24);
  const bool tableNumbering = Flag(served);
  // A negative count gives an empty buffer instead of a huge size after the cast.
  std::vector<uint8_t> data(static_cast<size_t>(std::max(count, 0)));
  int32_t read = 0;
  const int32_t result = cursor.GetBlob(blob.field, blob.record.data(), tableNumbering, read, count, data.data(), offset);
  served.Out().Number<uint16_t>(static_cast<uint16_t>(result));
  served.Out().Number<uint32_t>(static_cast<uint32_t>(read));
  // Sends the bytes really read, which can be fewer than asked for near the end of the blob.
  served.Out().Field(data.data(), static_cast<size_t>(read));
}

void PutBlob(ServerRequest& served) {
  TDataCursor& cursor = served.ReadCursor();
  BlobAddress blob = ReadBlobAddress(served, cursor);
  const int32_t offset = served.request.ReadNumber<int32_t>();
  const uint32_t count = served.request.ReadNumber<uint32_t>();
  const std::string_view data = served.request.ReadBytes();
  // Count and data must agree, because the count is what tells PutBlob how many bytes to take from
  // the pointer.
  if (data.size() != count) RaiseErrorWithContext(KORVEL_UNCOMPRESS, ErrorContext{});
  const bool tableNumbering = Flag(served);
  const int32_t result = cursor.PutBlob(blob.field, blob.record.data(), tableNumbering, static_cast<int32_t>(count),
                                        reinterpret_cast<const uint8_t*>(data.data()), offset);
  served.Out().Number<uint16_t>(static_cast<uint16_t>(result));
  // Writing can change the blob's field in the record buffer, so the client gets the buffer back.
  // TruncateBlob does the same.
  WriteRecord(served, blob.record);
}

void TruncateBlob(ServerRequest& served) {
  TDataCursor& cursor = served.ReadCursor();
  BlobAddress blob = ReadBlobAddress(served, cursor);
  // The size is read before the flag, as it is sent; it is the length the blob is to keep.
  const int32_t size = served.request.ReadNumber<int32_t>();
  const bool tableNumbering = Flag(served);
  served.Out().Number<uint16_t>(static_cast<uint16_t>(cursor.TruncateBlob(blob.field, blob.record.data(), tableNumbering, size)));
  WriteRecord(served, blob.record);
}

void GetBlobSize(ServerRequest& served) {
  TDataCursor& cursor = served.ReadCursor();
  BlobAddress blob = ReadBlobAddress(served, cursor);
  const bool tableNumbering = Flag(served);
  // Starts at 0 because the size is sent whatever the result, so the reply has the same form after
  // a failure.
  int32_t size = 0;
  served.Out().Number<uint16_t>(static_cast<uint16_t>(cursor.GetBlobSize(blob.field, blob.record.data(), tableNumbering, size)));
  served.Out().Number<int32_t>(size);
}

// --- Restructure ---

std::string CharSetOf(ServerRequest& served, CharSet256& set) {
  const std::string text = served.request.ReadText(256);
  // The loop variable must be unsigned: as a signed char a byte such as 0xE9 would be -23 instead
  // of 233 and no valid position in the set.
  for (unsigned char c : text) set.set(c);
  return text;
}

// Reads the request from the table name to its last field, setting name and in-memory on the
// cursor along the way. The order of the statements is the wire format.
TTableRestructureParams ReadRestructure(ServerRequest& served, TDataCursor& cursor) {
  TRemoteFrame& request = served.request;
  TTableRestructureParams params;
  TTableCreateParams& definition = params.Definition;
  cursor.SetTableName(request.ReadText());
  cursor.SetInMemory(Flag(served));
  definition.LanguageId = request.ReadNumber<uint16_t>();
  definition.SortId = request.ReadNumber<uint16_t>();
  definition.UserMinor = request.ReadNumber<uint16_t>();
  definition.UserMajor = request.ReadNumber<uint16_t>();
  definition.Encrypted = Flag(served);
  definition.Password = request.ReadText();
  definition.Description = request.ReadText();
  definition.BlobBlockSize = request.ReadNumber<uint16_t>();
  const uint16_t fields = request.ReadNumber<uint16_t>();
  // The limit is checked before any descriptor is read, so a wrong count cannot drive the loop.
  if (fields > 1024) RaiseInvalidRequest();
  uint8_t image[kFieldDescriptorSize];
  for (uint16_t i = 0; i < fields; ++i) {
    request.ReadFixed(image, sizeof image);
    definition.Fields.push_back(TFieldDescriptor::LoadFromImage(image));
  }
  definition.SecondaryCount = request.ReadNumber<uint8_t>();
  // Keeps the index positions in the loop below within bounds. The loop runs one step more than
  // the count, as slot 0 comes in addition to the secondary indexes.
  if (definition.SecondaryCount > 30) RaiseInvalidRequest();
  uint8_t index[kIndexDescriptorSize];
  for (size_t i = 0; i <= definition.SecondaryCount; ++i) {
    request.ReadFixed(index, sizeof index);
    definition.Indexes[i] = ReadIndexDescriptor(index);
  }
  if (served.options.serverVersion >= kArgumentImageServerVersion) {
    request.ReadFixed(index, sizeof index);
    definition.Indexes[kTextIndex] = ReadIndexDescriptor(index);
    const int32_t words = request.ReadNumber<int32_t>();
    // Only an upper limit is needed: a negative count is legal and means that no stop word list
    // was sent, so HasStopWords is false and no word is read.
    if (words > 65536) RaiseInvalidRequest();
    definition.HasStopWords = words >= 0;
    for (int32_t i = 0; i < words; ++i) definition.StopWords.push_back(request.ReadText());
    CharSetOf(served, definition.SpaceChars);
    CharSetOf(served, definition.IncludeChars);
  }
  definition.RecordOrderPrimary = Flag(served);
  params.LastAutoInc = request.ReadNumber<int32_t>();
  params.NoBackup = Flag(served);
  params.ServerOptions[0] = request.ReadNumber<uint8_t>();
  params.ServerOptions[1] = request.ReadNumber<uint8_t>();
  return params;
}

// The restructure's hooks call the client back: its progress (kind 7, no answer)
// and each loss (kind 8, answered with the two flags).
void CallRestructureHooks(ServerRequest& served, TDataCursor& cursor) {
  // The hooks stay on the cursor after this request has ended, so they hold the session and not
  // the served request, and find the current request when they run. The owner is therefore null
  // and unused.
  ServerSession* session = &served.session;
  const uint32_t id = CursorIdOf(served.session, cursor);
  cursor.SetRestructureProgressHook(nullptr, [session, id](void*, int32_t percent) {
    ReplyBody body;
    body.Number<uint8_t>(7);
    body.Number<uint32_t>(id);
    body.Number<int32_t>(percent);
    session->current->Notify(body);
  });
  cursor.SetDataLostHook(nullptr, [session, id](void*, int32_t cause, std::string_view context, bool& continueOn,
                                                bool& stopAsking) {
    ReplyBody body;
    body.Number<uint8_t>(8);
    body.Number<uint32_t>(id);
    body.Number<uint8_t>(static_cast<uint8_t>(cause));
    body.Field(context);
    body.Number<uint8_t>(continueOn ? 1 : 0);
    body.Number<uint8_t>(stopAsking ? 1 : 0);
    TRemoteFrame answer = session->current->CallBack(body);
    // The answer replaces both flags in the order they were sent, so the client has to return both
    // even if it changes just one.
    continueOn = answer.ReadNumber<uint8_t>() != 0;
    stopAsking = answer.ReadNumber<uint8_t>() != 0;
  });
}

void RestructureTable(ServerRequest& served) {
  TDataCursor& cursor = served.ReadCursor();
  const TTableRestructureParams params = ReadRestructure(served, cursor);
  // The client checked that its cursor is exclusive.
  cursor.SetExclusive(true);
  // The hooks are set anew for each restructure and must be there before it starts, or its first
  // reports would be missed.
  CallRestructureHooks(served, cursor);
  try {
    cursor.RestructureTable(params);
  } catch (...) {
    // The cursor gives up being exclusive on failure too, so the session can go on using it; the
    // client still gets the error.
    cursor.SetExclusive(false);
    throw;
  }
  cursor.SetExclusive(false);
}

// The handler is a template argument, so each OrCanned instance is a plain function that fits the
// table. A handler entered without it would ignore hand-written replies.
const ServerHandlerRegistration registration{
    {REQUEST_GETCURRECORD, OrCanned<GetCurrentRecord>},
    {REQUEST_CLONECURRECORD, OrCanned<CloneCurrentRecord>},
    {REQUEST_GETNEXTRECORD, OrCanned<GetNextRecord>},
    {REQUEST_GETPRIORRECORD, OrCanned<GetPriorRecord>},
    {REQUEST_READRECORDBLOCK, OrCanned<ReadRecordBlock>},
    {REQUEST_APPENDRECORD, OrCanned<AppendRecord>},
    {REQUEST_MODIFYRECORD, OrCanned<ModifyRecord>},
    {REQUEST_CANCELRECORD, OrCanned<CancelRecord>},
    {REQUEST_DELETERECORD, OrCanned<DeleteRecord>},
    {REQUEST_SETTOBOOKMARK, OrCanned<SetToBookmark>},
    {REQUEST_SETTOCURSOR, OrCanned<SetToCursor>},
    {REQUEST_FLUSHBUFFERS, OrCanned<FlushBuffers>},
    {REQUEST_WRITEUNLOCKRECORD, OrCanned<UnlockRecord>},
    {REQUEST_ADDEXPRFILTER, OrCanned<AddExpressionFilter>},
    {REQUEST_ADDCALLBACKFILTER, OrCanned<AddCallbackFilter>},
    {REQUEST_DROPFILTER, OrCanned<DropFilter>},
    {REQUEST_ACTIVATEFILTER, OrCanned<ActivateFilter>},
    {REQUEST_DEACTIVATEFILTER, OrCanned<DeactivateFilter>},
    {REQUEST_OPENBLOB, OrCanned<OpenBlob>},
    {REQUEST_FREEBLOB, OrCanned<FreeBlob>},
    {REQUEST_FREEALLBLOBS, OrCanned<FreeAllBlobs>},
    {REQUEST_GETBLOB, OrCanned<GetBlob>},
    {REQUEST_PUTBLOB, OrCanned<PutBlob>},
    {REQUEST_TRUNCATEBLOB, OrCanned<TruncateBlob>},
    {REQUEST_GETBLOBSIZE, OrCanned<GetBlobSize>},
    {REQUEST_RESTRUCTURETABLE, OrCanned<RestructureTable>},
};

}  // namespace

// Queues a reply body for one request with this code. Two calls answer the next two such requests
// in that order, and the third reaches the real handler again.
void CannedReply(uint16_t code, std::string body) {
  std::lock_guard<std::mutex> guard(g_cannedLock);
  g_canned[code].push_back(std::move(body));
}

// The queues belong to the process and not to a server object, so a reply left over from one test
// would answer a request of the next unless it is cleared.
void ClearCannedReplies() {
  std::lock_guard<std::mutex> guard(g_cannedLock);
  g_canned.clear();
}

}  // namespace korvel::test
