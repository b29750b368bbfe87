// The test server's cursor requests of opening, creation, search and positioning: each
// runs on the session's local cursor for the client's one, positioned from the
// client's state first, and answers with that cursor's new state. The local cursor's
// password handler and index progress hook call the client back.

#include "engine/base/EngineErrors.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataHeader.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TIndexFile.h"
#include "engine/storage/TOpenTableBlobFile.h"
#include "engine/storage/TOpenTableDataFile.h"
#include "engine/storage/TOpenTableIndexFile.h"
#include "engine/storage/TTableCreateParams.h"
#include "engine/storage/tests/RemoteServerHandlers.h"

namespace korvel::test {
namespace {

// The first byte of a callback body is its kind and the cursor id follows. The password question
// waits for an answer; the progress report adds a percentage and waits for none.
constexpr uint8_t kPasswordCallback = 0;
constexpr uint8_t kIndexProgressCallback = 4;

// Finds the id by comparing addresses over the session's cursors; 0 means that the session does
// not hold this cursor.
uint32_t CursorIdOf(ServerSession& session, const TDataCursor& cursor) {
  for (const auto& [id, held] : session.cursors) {
    if (held.get() == &cursor) return id;
  }
  return 0;
}

// The local cursor asks the client for passwords and reports index builds to it.
void ConnectCallbacks(ServerSession& session, TDataCursor& cursor, uint32_t id) {
  // The handler outlives the request that installs it. It therefore captures the id by value and
  // looks up the session's current request when it is called, never the one that was being served
  // here.
  cursor.SetPasswordHandler(&session, [id](void* owner, TDataCursor&) {
    ReplyBody body;
    body.Number<uint8_t>(kPasswordCallback);
    body.Number<uint32_t>(id);
    TRemoteFrame answer = static_cast<ServerSession*>(owner)->current->CallBack(body);
    // A nonzero first byte of the answer becomes true for the cursor that asked.
    return answer.ReadNumber<uint8_t>() != 0;
  });
  cursor.SetIndexProgressHook(&session, [id](void* owner, int32_t percent) {
    ReplyBody body;
    body.Number<uint8_t>(kIndexProgressCallback);
    body.Number<uint32_t>(id);
    body.Number<int32_t>(percent);
    static_cast<ServerSession*>(owner)->current->Notify(body);
  });
}

// The server generations send the table block only to the client's first user of its
// table object; the server's own table object counts the same opens.
bool TableBlockFollows(const ServerRequest& served, const TDataCursor& cursor) {
  // Version 0 counts as 30300 and so falls through to the last return: such a server sends the
  // block with each open.
  const int64_t version = served.options.serverVersion == 0 ? 30300 : served.options.serverVersion;
  if (version >= 30600) {
    // This runs after the open, so a count of 1 means that this cursor is the table's only user. A
    // second plain open of the same table finds 2 and gets no block, while a cursor whose
    // statement result differs from its source gets one whatever the count.
    return cursor.StatementResult() != cursor.StatementSource() || cursor.Table()->RetainCount() == 1;
  }
  if (version >= 30500) return cursor.Table()->OpenCount() == 1;
  return true;
}

// The order of the fields is the wire format: the read-only flag from 30800 on, the read-only
// attribute, the data header, one field for each descriptor, the index file's header page and the
// blob file's header. The casts to the TOpenTable types are unchecked, so the cursor must be open
// on a table with files of those types.
void WriteTableBlock(ServerRequest& served, TDataCursor& cursor) {
  ReplyBody& out = served.Out();
  TDataTable& table = *cursor.Table();
  if (served.options.serverVersion >= 30800) out.Number<uint8_t>(table.ReadOnly() ? 1 : 0);
  out.Number<uint8_t>(table.ReadOnlyAttribute() ? 1 : 0);
  TDataFile& data = static_cast<TOpenTableDataFile&>(table.DataFile()).File();
  uint8_t header[kDataHeaderSize];
  data.Header().SaveToImage(header);
  out.Field(header, sizeof header);
  uint8_t descriptor[kFieldDescriptorSize];
  for (const TFieldDescriptor& field : data.Descriptors()) {
    field.SaveToImage(descriptor);
    out.Field(descriptor, sizeof descriptor);
  }
  out.Field(static_cast<TOpenTableIndexFile&>(table.IndexFile()).File().Header.Image(), kIndexPageSize);
  const auto& blob = static_cast<TOpenTableBlobFile&>(table.BlobFile()).File().Header().bytes();
  out.Field(blob.data(), blob.size());
}


// The buffer has the full kKeyBufferSize and only its first keySize bytes come from the request;
// the rest stays zero. keySize must not exceed the buffer.
std::vector<uint8_t> ReadKey(TRemoteFrame& request, size_t keySize) {
  std::vector<uint8_t> key(kKeyBufferSize, 0);
  request.ReadFixed(key.data(), keySize);
  return key;
}

TIndexDescriptor ReadIndexImage(TRemoteFrame& request) {
  uint8_t image[kIndexDescriptorSize];
  request.ReadFixed(image, sizeof image);
  return ReadIndexDescriptor(image);
}

// --- Life cycle ---

void CreateCursor(ServerRequest& served) {
  TDataDirectory& directory = served.ReadDirectory();
  ServerSession& session = served.session;
  // Ids only count up within a session, so a freed id is not given out again. The cursor is still
  // closed here and gets its callbacks when it is opened.
  const uint32_t id = session.nextCursorId++;
  session.cursors[id] = std::make_unique<TDataCursor>(directory);
  served.Out().Number<uint32_t>(id);
}

void FreeCursor(ServerRequest& served) {
  const uint32_t id = served.request.ReadNumber<uint32_t>();
  // Erasing the map entry destroys the cursor, since the session owns it. An id the session does
  // not hold erases nothing and raises no error.
  served.session.cursors.erase(id);
}

void OpenCursor(ServerRequest& served) {
  TDataCursor& cursor = served.ReadCursor();
  TRemoteFrame& request = served.request;
  cursor.SetTableName(request.ReadText());
  cursor.SetExclusive(request.ReadNumber<uint8_t>() != 0);
  cursor.SetReadOnly(request.ReadNumber<uint8_t>() != 0);
  cursor.SetInMemory(request.ReadNumber<uint8_t>() != 0);
  // The callbacks must be in place before Open: a password question that comes up while the table
  // opens could not reach the client otherwise.
  ConnectCallbacks(served.session, cursor, CursorIdOf(served.session, cursor));
  cursor.Open();
  WriteOpenFields(served, cursor);
}

// The closed cursor stays in the session under its id, so a later request can open it again;
// FreeCursor is what removes it.
void CloseCursor(ServerRequest& served) { served.ReadCursor().Close(1); }

void CloneCursor(ServerRequest& served) {
  TDataCursor& source = served.ReadPositionedCursor();
  ServerSession& session = served.session;
  std::unique_ptr<TDataCursor> clone = source.Clone();
  const uint32_t id = session.nextCursorId++;
  // The clone moves into the session first and is used through the reference from then on, because
  // the local pointer is empty after the move.
  TDataCursor& held = *(session.cursors[id] = std::move(clone));
  // The clone gets callbacks with its own id, so the client can tell its questions from those of
  // the source cursor.
  ConnectCallbacks(session, held, id);
  served.Out().Number<uint32_t>(id);
  WriteOpenFields(served, held);
}

void Refresh(ServerRequest& served) {
  TDataCursor& cursor = served.ReadPositionedCursor();
  cursor.Refresh();
  served.WriteState(cursor);
}

void SuppressAutoInc(ServerRequest& served) {
  TDataCursor& cursor = served.ReadCursor();
  cursor.SetSuppressAutoInc(served.request.ReadNumber<uint8_t>() != 0);
}

void TextIndexParams(ServerRequest& served) {
  TDataCursor& cursor = served.ReadCursor();
  const TLanguageStringList& words = cursor.GetStopWords();
  ReplyBody& out = served.Out();
  // The count goes first so that the client knows how many word fields to take before the two
  // character sets.
  out.Number<uint32_t>(static_cast<uint32_t>(words.Count()));
  for (int i = 0; i < words.Count(); ++i) out.Field(words.Strings(i));
  out.Field(CharSetToString(cursor.GetSpaceChars()));
  out.Field(CharSetToString(cursor.GetIncludeChars()));
}

// --- Tables ---

void CreateTable(ServerRequest& served) {
  TDataCursor& cursor = served.ReadCursor();
  TRemoteFrame& request = served.request;
  TTableCreateParams params;
  cursor.SetTableName(request.ReadText());
  cursor.SetInMemory(request.ReadNumber<uint8_t>() != 0);
  cursor.SetTemporary(request.ReadNumber<uint8_t>() != 0);
  // The cursor is exclusive just for the creation; both ways out of the call below set it back.
  cursor.SetExclusive(true);
  params.LanguageId = request.ReadNumber<uint16_t>();
  params.SortId = request.ReadNumber<uint16_t>();
  params.UserMajor = request.ReadNumber<uint16_t>();
  params.UserMinor = request.ReadNumber<uint16_t>();
  params.Encrypted = request.ReadNumber<uint8_t>() != 0;
  params.Password = request.ReadText();
  params.Description = request.ReadText();
  params.BlobBlockSize = request.ReadNumber<uint16_t>();
  const uint16_t fieldCount = request.ReadNumber<uint16_t>();
  uint8_t image[kFieldDescriptorSize];
  for (uint16_t i = 0; i < fieldCount; ++i) {
    request.ReadFixed(image, sizeof image);
    params.Fields.push_back(TFieldDescriptor::LoadFromImage(image));
  }
  params.SecondaryCount = request.ReadNumber<uint8_t>();
  // The count is checked before the loop uses it as an index into params.Indexes.
  if (params.SecondaryCount > kMaxSecondaryIndexes) RaiseInvalidRequest();
  // The loop includes the count itself, since slot 0 is sent too: with a SecondaryCount of 2,
  // three images fill slots 0, 1 and 2.
  for (int i = 0; i <= params.SecondaryCount; ++i) params.Indexes[i] = ReadIndexImage(request);
  // A client of an older server sends none of these fields. Reading them anyway would take the
  // bytes of the two flags that follow.
  if (served.options.serverVersion >= 30400) {
    params.Indexes[kTextIndex] = ReadIndexImage(request);
    const int32_t words = request.ReadNumber<int32_t>();
    // A negative count means that no stop word list was given, 0 that the list is empty. With -1
    // HasStopWords is false and the loop below does not run.
    params.HasStopWords = words >= 0;
    for (int32_t i = 0; i < words; ++i) params.StopWords.push_back(request.ReadText());
    params.SpaceChars = StringToCharSet(request.ReadText(256));
    params.IncludeChars = StringToCharSet(request.ReadText(256));
  }
  params.RecordOrderPrimary = request.ReadNumber<uint8_t>() != 0;
  params.Overwrite = request.ReadNumber<uint8_t>() != 0;
  try {
    cursor.CreateTable(params);
  } catch (...) {
    // A failed creation must not leave the cursor exclusive for the session's next request on it;
    // the error itself goes on to the caller.
    cursor.SetExclusive(false);
    throw;
  }
  cursor.SetExclusive(false);
}

// The table a closed cursor names: deleted, renamed or its header read.
TDataCursor& NamedTableCursor(ServerRequest& served) {
  TDataCursor& cursor = served.ReadCursor();
  cursor.SetTableName(served.request.ReadText());
  cursor.SetInMemory(served.request.ReadNumber<uint8_t>() != 0);
  return cursor;
}

void DeleteTable(ServerRequest& served) { NamedTableCursor(served).DeleteTable(); }

void RenameTable(ServerRequest& served) {
  // This takes the old name and the in-memory flag from the request, which leaves the new name as
  // the next field to read.
  TDataCursor& cursor = NamedTableCursor(served);
  cursor.RenameTable(served.request.ReadText());
}

void GetDataHeader(ServerRequest& served) {
  uint8_t image[kDataHeaderSize];
  NamedTableCursor(served).GetDataHeader().SaveToImage(image);
  served.Out().Field(image, sizeof image);
}

void EmptyTable(ServerRequest& served) {
  TDataCursor& cursor = served.ReadCursor();
  cursor.EmptyTable();
  served.WriteState(cursor);
}

// --- Search and ranges ---

void Find(ServerRequest& served) {
  TDataCursor& cursor = served.ReadPositionedCursor();
  TRemoteFrame& request = served.request;
  // The key travels without regard to the buffer's size: the cursor's key size tells how many
  // bytes to take, so the cursor must be known before the key is read.
  std::vector<uint8_t> key = ReadKey(request, cursor.GetKeySize());
  const int32_t fieldCount = request.ReadNumber<int32_t>();
  const bool nearest = request.ReadNumber<uint8_t>() != 0;
  const uint8_t partialLength = request.ReadNumber<uint8_t>();
  const bool recordWanted = request.ReadNumber<uint8_t>() != 0;
  std::vector<uint8_t> record(cursor.RecordBufferSize(), 0);
  const bool found =
      cursor.Find(true, key.data(), recordWanted ? record.data() : nullptr, partialLength, nearest, fieldCount);
  served.Out().Number<uint8_t>(found ? 1 : 0);
  served.WriteState(cursor);
  // The record follows whenever it was asked for, also when nothing was found; it then holds zeros
  // unless Find wrote to it.
  if (recordWanted) served.Out().Field(record.data(), record.size());
}

void SetRange(ServerRequest& served) {
  TDataCursor& cursor = served.ReadPositionedCursor();
  TRemoteFrame& request = served.request;
  std::vector<uint8_t> keys[2];
  int32_t counts[2] = {};
  for (int i = 0; i < 2; ++i) {
    const std::string_view bytes = request.ReadBytes();
    // An empty key leaves its vector empty, which becomes a null pointer in the call below. A
    // range with a lower key only thus passes keys[0] and nullptr, each with its own field count.
    if (!bytes.empty()) {
      // A key that is given must have exactly the cursor's key size; it is then padded with zeros
      // to the full key buffer.
      if (bytes.size() != cursor.GetKeySize()) RaiseInvalidRequest();
      keys[i].assign(kKeyBufferSize, 0);
      std::copy(bytes.begin(), bytes.end(), keys[i].begin());
    }
    counts[i] = request.ReadNumber<int32_t>();
  }
  cursor.SetRange(true, keys[0].empty() ? nullptr : keys[0].data(), counts[0],
                  keys[1].empty() ? nullptr : keys[1].data(), counts[1]);
  served.WriteState(cursor);
}

void ResetRange(ServerRequest& served) {
  TDataCursor& cursor = served.ReadPositionedCursor();
  cursor.ResetRange();
  served.WriteState(cursor);
}

// --- Indexes ---

void SetIndexName(ServerRequest& served) {
  TDataCursor& cursor = served.ReadPositionedCursor();
  cursor.SetIndexName(served.request.ReadText());
  // The number is taken after the switch, so it names the index the cursor now uses.
  served.Out().Number<uint8_t>(cursor.GetIndexNumber());
  served.WriteState(cursor);
}

void AddIndex(ServerRequest& served) {
  TDataCursor& cursor = served.ReadPositionedCursor();
  // The descriptor is read in a statement of its own because C++ leaves the order in which
  // arguments are evaluated open, and the byte after it must be read second.
  const TIndexDescriptor descriptor = ReadIndexImage(served.request);
  cursor.AddIndex(descriptor, served.request.ReadNumber<uint8_t>());
  served.WriteState(cursor);
}

void DeleteIndex(ServerRequest& served) {
  TDataCursor& cursor = served.ReadPositionedCursor();
  // Read before the call for the same reason as in AddIndex: the name comes before the flag in the
  // request.
  const std::string name = served.request.ReadText();
  cursor.DeleteIndex(name, served.request.ReadNumber<uint8_t>() != 0);
  // The client learns the index number as it stands after the deletion.
  served.Out().Number<uint8_t>(cursor.GetIndexNumber());
  served.WriteState(cursor);
}

// --- Positioning ---

void SetToBegin(ServerRequest& served) {
  // No client state is read or applied here, because the target does not depend on where the
  // cursor stood. SetToEnd and SetToRecNo do the same.
  TDataCursor& cursor = served.ReadCursor();
  cursor.SetToBegin();
  served.WriteState(cursor);
}

void SetToEnd(ServerRequest& served) {
  TDataCursor& cursor = served.ReadCursor();
  cursor.SetToEnd();
  served.WriteState(cursor);
}

void SetToRecNo(ServerRequest& served) {
  TDataCursor& cursor = served.ReadCursor();
  cursor.SetToRecNo(served.request.ReadNumber<int32_t>());
  served.WriteState(cursor);
}

// Constructing this object at program start registers the handlers, so a new handler needs its
// line here to be reached.
const ServerHandlerRegistration registration{
    {REQUEST_CREATECURSOR, CreateCursor},
    {REQUEST_FREECURSOR, FreeCursor},
    {REQUEST_OPENCURSOR, OpenCursor},
    {REQUEST_CLOSECURSOR, CloseCursor},
    {REQUEST_CLONECURSOR, CloneCursor},
    {REQUEST_REFRESH, Refresh},
    {REQUEST_SUPPRESSAUTOINC, SuppressAutoInc},
    {REQUEST_TEXTINDEXPARAMS, TextIndexParams},
    {REQUEST_CREATETABLE, CreateTable},
    {REQUEST_DELETETABLE, DeleteTable},
    {REQUEST_RENAMETABLE, RenameTable},
    {REQUEST_GETDATAHEADER, GetDataHeader},
    {REQUEST_EMPTYTABLE, EmptyTable},
    {REQUEST_FIND, Find},
    {REQUEST_SETRANGE, SetRange},
    {REQUEST_RESETRANGE, ResetRange},
    {REQUEST_SETINDEXNAME, SetIndexName},
    {REQUEST_ADDSECONDARYINDEX, AddIndex},
    {REQUEST_DELETEINDEX, DeleteIndex},
    {REQUEST_SETTOBEGIN, SetToBegin},
    {REQUEST_SETTOEND, SetToEnd},
    {REQUEST_SETTORECNO, SetToRecNo},
};

}  // namespace

// Shared by opening and cloning, and outside the unnamed namespace so that other files can link to
// it. The cursor must be open already, since the choice of the table block reads its table's
// counts. The block, when sent, comes before the state and the index number.
void WriteOpenFields(ServerRequest& served, TDataCursor& cursor) {
  if (TableBlockFollows(served, cursor)) WriteTableBlock(served, cursor);
  served.WriteState(cursor);
  served.Out().Number<uint8_t>(cursor.GetIndexNumber());
}

}  // namespace korvel::test
