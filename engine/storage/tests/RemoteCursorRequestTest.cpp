// The remote cursor's requests byte for byte per server generation, its replies read
// from hand-written bytes, the callbacks of a request, and lost replies: resent only
// when a second run changes nothing.

#include <gtest/gtest.h>

#include "engine/base/EngineErrors.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TTableCreateParams.h"
#include "engine/storage/tests/RemoteCursorFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

using RemoteCursorRequestTest = RemoteCursorFixture;

// Builds a std::string rather than a byte vector so the result compares directly with what Fields
// returns, and embedded zero bytes survive because the length comes from the range.
std::string Bytes(std::initializer_list<uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); }

// Least significant byte first, whatever the host's own order: U32(42) gives the bytes 2A 00 00
// 00.
std::string U32(uint32_t value) {
  return Bytes({static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                static_cast<uint8_t>(value >> 24)});
}

// A received message made of these fields, read from its first field.
TRemoteFrame Received(uint16_t code, const std::vector<std::string>& fields) {
  // Each field is preceded by its length in four bytes, so an empty field still takes four bytes
  // of the body.
  std::string body;
  for (const std::string& field : fields) body += U32(static_cast<uint32_t>(field.size())) + field;
  // The total counts the whole message, its own four bytes included: 4 for the total, 2 for the
  // code and 4 for the body length make 10. A single U32 field has a body of 8 and a total of 18.
  const uint32_t total = static_cast<uint32_t>(10 + body.size());
  std::string message = U32(total) + Bytes({static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8)}) +
                        U32(static_cast<uint32_t>(body.size())) + body;
  TRemoteFrame frame;
  std::memcpy(frame.Reserve(message.size()), message.data(), message.size());
  // This check doesn't stop the test, so a frame that didn't decode is still returned and the
  // later checks run on it.
  EXPECT_TRUE(frame.Decode(false));
  return frame;
}

}  // namespace

// Absolute moves send the id and at most a record number, while Refresh also sends the current key
// and position flags, because its result depends on where the client stands.
TEST_F(RemoteCursorRequestTest, PositioningSendsTheIdOrTheWholeState) {
  MakePeopleTable(5);
  Connect();
  std::unique_ptr<TDataCursor> cursor = OpenPeople();
  const std::string id = U32(cursor->RemoteId());
  // The open request carries the same id that the cursor reports afterwards, so every later
  // request can be matched against it.
  EXPECT_EQ(Fields(server->LastMessage(REQUEST_OPENCURSOR)),
            (std::vector<std::string>{id, "People", Bytes({0}), Bytes({0}), Bytes({0})}));
  cursor->SetToRecNo(2);
  EXPECT_EQ(Fields(server->LastMessage(REQUEST_SETTORECNO)), (std::vector<std::string>{id, U32(2)}));
  cursor->SetToBegin();
  EXPECT_EQ(Fields(server->LastMessage(REQUEST_SETTOBEGIN)), (std::vector<std::string>{id}));
  // The id alone: 10 bytes of header, 4 of field length and 4 of id.
  EXPECT_EQ(server->LastMessage(REQUEST_SETTOBEGIN).size(), 18u);
  cursor->SetToRecNo(3);
  // Taken before Refresh, since the request must carry the key of the place the cursor held when
  // the call was made.
  const std::vector<uint8_t> key = cursor->RemoteCurrentKey();
  ASSERT_EQ(key.size(), cursor->GetKeySize());
  cursor->Refresh();
  // The primary key of record 3 (Num 3): null flag and the integer's key bytes.
  EXPECT_EQ(Fields(server->LastMessage(REQUEST_REFRESH)),
            (std::vector<std::string>{id, std::string(key.begin(), key.end()), Bytes({0}), Bytes({0})}));
  // A first key byte of 1 marks the value as present. The record buffer in the next test uses the
  // same mark for Num.
  EXPECT_EQ(key[0], 1);
  cursor->SetToEnd();
  cursor->Refresh();
  // Only the move to the end turns the last field from 0 to 1; the refresh from record 3 sent 0
  // there.
  EXPECT_EQ(Fields(server->LastMessage(REQUEST_REFRESH)).back(), Bytes({1}));
  EXPECT_EQ(cursor->LastRequestHeader().code, REQUEST_REFRESH);
}

// Find is given a record and SetRange a finished key, yet both put the same key bytes in field 4:
// the client builds the key itself when it gets a record.
TEST_F(RemoteCursorRequestTest, FindAndRangeCarryTheirKeysAndCounts) {
  MakePeopleTable(5);
  Connect();
  std::unique_ptr<TDataCursor> cursor = OpenPeople();
  std::vector<uint8_t> record(cursor->RecordBufferSize(), 0);
  const int32_t number = 4;
  // Num's null flag comes first and its four integer bytes directly after, hence offsets +2 and
  // +3. With the flag left at 0 the value would not count as set.
  record[9 + kNameSize + 2] = 1;
  std::memcpy(record.data() + 9 + kNameSize + 3, &number, 4);
  std::vector<uint8_t> key(kKeyBufferSize, 0);
  cursor->BuildKey(record.data(), key.data());
  // The buffer has the maximum key size, but only the first GetKeySize() bytes belong to this
  // index and travel.
  const std::string wireKey(key.begin(), key.begin() + cursor->GetKeySize());
  std::vector<uint8_t> found(cursor->RecordBufferSize(), 0);
  EXPECT_TRUE(cursor->Find(false, record.data(), found.data(), 0, false, 1));
  std::vector<std::string> fields = Fields(server->LastMessage(REQUEST_FIND));
  ASSERT_EQ(fields.size(), 9u);
  EXPECT_EQ(fields[4], wireKey);
  EXPECT_EQ(std::vector<std::string>(fields.begin() + 5, fields.end()),
            (std::vector<std::string>{U32(1), Bytes({0}), Bytes({0}), Bytes({1})}));
  // The record came back: its Num field is the one searched for.
  EXPECT_EQ(std::memcmp(found.data() + 9 + kNameSize + 2, record.data() + 9 + kNameSize + 2, 5), 0);
  // Find also moves the cursor: among five records numbered from 1, Num 4 is record 4.
  EXPECT_EQ(cursor->GetRecNo(), 4);

  // With a start key of 4 and no end key the range runs to the last record, leaving Num 4 and 5,
  // which is the count of 2 checked below.
  cursor->SetRange(true, key.data(), 1, nullptr, 0);
  fields = Fields(server->LastMessage(REQUEST_SETRANGE));
  ASSERT_EQ(fields.size(), 8u);
  EXPECT_EQ(fields[4], wireKey);
  EXPECT_EQ(fields[5], U32(1));
  EXPECT_EQ(fields[6], "");  // no end key: an empty field
  EXPECT_TRUE(cursor->RangeActive());
  EXPECT_EQ(cursor->GetRecordCount(), 2);
  cursor->ResetRange();
  EXPECT_FALSE(cursor->RangeActive());
  EXPECT_EQ(cursor->GetRecordCount(), 5);
}

// Runs the same create against a server on each side of the 30400 boundary. The newer layout puts
// four more fields before the two closing flags, so those flags move from positions 18 and 19 to
// 22 and 23 and are checked from the back.
TEST_F(RemoteCursorRequestTest, CreateTableCarriesTheTextIndexFromServer30400) {
  struct Case {
    int64_t serverVersion;
    size_t fields;
  };
  for (const Case& band : {Case{30300, 20}, Case{30400, 24}}) {
    SCOPED_TRACE(band.serverVersion);
    Connect({.serverVersion = band.serverVersion});
    {
      TDataCursor cursor(*directory);
      // The name differs per pass, Made30300 and then Made30400, because the request goes out
      // without overwrite.
      cursor.SetTableName("Made" + std::to_string(band.serverVersion));
      cursor.SetExclusive(true);
      cursor.CreateTable(SmallDefinition());
      const std::vector<std::string> fields = Fields(server->LastMessage(REQUEST_CREATETABLE));
      ASSERT_EQ(fields.size(), band.fields);
      EXPECT_EQ(fields[12], Bytes({2, 0}));  // field count
      EXPECT_EQ(fields[13].size(), 768u);
      EXPECT_EQ(fields[15], Bytes({1}));  // secondary count
      EXPECT_EQ(fields[16].size(), 120u);
      EXPECT_EQ(fields[17].size(), 120u);
      if (band.serverVersion >= 30400) {
        EXPECT_EQ(fields[18].size(), 120u);               // text index descriptor
        EXPECT_EQ(fields[19], U32(0xFFFFFFFFu));          // no stop-word list given
      }
      EXPECT_EQ(fields[fields.size() - 2], Bytes({1}));  // record-order primary allowed
      EXPECT_EQ(fields.back(), Bytes({0}));              // no overwrite
      cursor.SetExclusive(false);
      cursor.Open();
      // Counted before the call, so only requests caused by GetStopWords enter the difference.
      // Both servers yield 22 words, but the older one is never asked for them.
      const int textRequests = server->CountReceived(REQUEST_TEXTINDEXPARAMS);
      EXPECT_EQ(cursor.GetStopWords().Count(), 22);
      EXPECT_EQ(server->CountReceived(REQUEST_TEXTINDEXPARAMS) - textRequests, band.serverVersion >= 30400 ? 1 : 0);
    }
    // The cursor's block has ended by now, so it is gone before its directory closes. The pointers
    // are cleared because the objects behind them no longer exist, and the next pass connects
    // anew.
    session->CloseDirectory(directory, false);
    directory = nullptr;
    FreeSession(session);
    session = nullptr;
  }
}

// Reads one sound block first, then blocks that differ from it in a single respect, so each
// refusal can be traced to that one change.
TEST_F(RemoteCursorRequestTest, ATableBlockALocalOpenWouldRefuseIsNotRead) {
  MakePeopleTable(3);
  Connect();
  std::unique_ptr<TDataCursor> cursor = OpenPeople();
  TDataTable& table = *cursor->Table();
  // A sound block, as the server sent it (a later open reads it again).
  uint8_t header[kDataHeaderSize];
  cursor->GetDataHeader().SaveToImage(header);
  uint8_t descriptor[kFieldDescriptorSize];
  std::vector<std::string> descriptors;
  for (int n = 1; n <= cursor->GetFieldCount(); ++n) {
    cursor->GetTableFieldDesc(n).SaveToImage(descriptor);
    descriptors.emplace_back(reinterpret_cast<char*>(descriptor), sizeof descriptor);
  }
  const std::string page(reinterpret_cast<const char*>(IndexFileOf(*cursor).Header.Image()), 4096);
  // Field order matters here: two flag bytes, the data header, one field per descriptor, the
  // 4096-byte index header page and a closing block of 512 zero bytes.
  auto block = [&](const std::string& headerBytes, const std::vector<std::string>& fields) {
    std::vector<std::string> all = {Bytes({0}), Bytes({0}), headerBytes};
    all.insert(all.end(), fields.begin(), fields.end());
    all.push_back(page);
    all.push_back(std::string(512, '\0'));
    return Received(0, all);
  };
  const std::string sound(reinterpret_cast<char*>(header), sizeof header);
  TRemoteFrame reply = block(sound, descriptors);
  table.ReadOpenReply(reply);
  // Nothing left over means the reader took exactly the fields the block holds, so the layout
  // built above agrees with the one it expects.
  EXPECT_EQ(reply.Remaining(), 0u);

  std::string tooManyFields = sound;
  tooManyFields[23] = static_cast<char>(0xFF);  // field count 65535 + ...
  tooManyFields[24] = static_cast<char>(0xFF);
  std::string wrongRecordSize = sound;
  // One more than the real size, so the header contradicts the descriptors that follow it although
  // each part is well formed by itself.
  wrongRecordSize[21] = static_cast<char>(wrongRecordSize[21] + 1);
  std::string oldVersion = sound;
  oldVersion[8] = 4;
  for (const std::string& bad : {tooManyFields, wrongRecordSize, oldVersion}) {
    TRemoteFrame broken = block(bad, descriptors);
    EXPECT_EQ(RaisedCode([&] { table.ReadOpenReply(broken); }), KORVEL_UNCOMPRESS);
  }
  // Here the header is sound and the second descriptor is one byte short. Its length prefix
  // shrinks with it, so the frame still decodes and the refusal has to come from checking the
  // descriptor's size.
  TRemoteFrame shortDescriptor = block(sound, {descriptors[0], descriptors[1].substr(1)});
  EXPECT_EQ(RaisedCode([&] { table.ReadOpenReply(shortDescriptor); }), KORVEL_UNCOMPRESS);
}

TEST_F(RemoteCursorRequestTest, StatementRepliesNameTheResultCursorAndItsFields) {
  MakePeopleTable(1);
  Connect();
  std::unique_ptr<TDataCursor> source = OpenPeople();
  TDataCursor result(*directory, true);
  // After id and name come the flags in the order exclusive, in memory, temporary, statement
  // result, statement source. The values 1 0 1 1 0 give the checks below both set and cleared
  // flags.
  TRemoteFrame open = Received(0, {U32(42), "Result", Bytes({1}), Bytes({0}), Bytes({1}), Bytes({1}), Bytes({0})});
  result.ReadOpenReply(open);
  EXPECT_EQ(result.RemoteId(), 42u);
  EXPECT_EQ(result.TableName(), "Result");
  EXPECT_TRUE(result.Exclusive());
  EXPECT_FALSE(result.InMemory());
  EXPECT_TRUE(result.Temporary());
  EXPECT_TRUE(result.StatementResult());
  EXPECT_FALSE(result.StatementSource());

  uint8_t image[kFieldDescriptorSize];
  // The reply starts with the field count in two bytes, low byte first, followed by one descriptor
  // per field.
  std::vector<std::string> fields = {Bytes({2, 0})};
  for (int n = 1; n <= 2; ++n) {
    source->GetTableFieldDesc(n).SaveToImage(image);
    fields.emplace_back(reinterpret_cast<char*>(image), sizeof image);
  }
  TRemoteFrame descs = Received(0, fields);
  result.ReadFieldDescsReply(descs);
  EXPECT_EQ(result.GetFieldCount(), 2);
  EXPECT_EQ(result.GetFieldDesc(2).Name, "Num");
  // Announces 65535 fields and supplies none, so the count must be refused rather than believed.
  TRemoteFrame tooMany = Received(0, {Bytes({0xFF, 0xFF})});
  EXPECT_EQ(RaisedCode([&] { result.ReadFieldDescsReply(tooMany); }), KORVEL_UNCOMPRESS);
}

// The copy has its own reading position: each read or skip uses up one field, and one more after
// the last raises an error instead of running on.
TEST_F(RemoteCursorRequestTest, TheReplyCopyReadsFieldsInOrderAndNotPastItsEnd) {
  MakePeopleTable(3);
  Connect();
  std::unique_ptr<TDataCursor> cursor = OpenPeople();
  cursor->SetToRecNo(2);
  cursor->KeepReplyCopy();
  TRemoteFrame& copy = cursor->ReplyCopy();
  EXPECT_EQ(copy.ReadNumber<int32_t>(), 2);  // the state's position
  copy.SkipField();
  EXPECT_EQ(copy.ReadNumber<int32_t>(), 3);  // record count
  while (copy.Remaining() > 0) copy.SkipField();
  EXPECT_EQ(RaisedCode([&] { copy.SkipField(); }), KORVEL_UNCOMPRESS);
  // A later request's reply leaves the copy alone.
  cursor->SetToEnd();
  // Had the new reply replaced the copy, there would be unread fields again.
  EXPECT_EQ(copy.Remaining(), 0u);
}

// The server asks back in the middle of an open. Without a handler the client still answers, once,
// and the open fails for lack of rights; with one, the handler can supply the password before the
// answer goes out.
TEST_F(RemoteCursorRequestTest, ThePasswordCallbackAsksTheHandlerOrAnswersNo) {
  MakePeopleTable(0, true);
  Connect();
  TDataCursor refused(*directory);
  refused.SetTableName("People");
  EXPECT_EQ(RaisedCode([&] { refused.Open(); }), KORVEL_NOTSUFFTABLERIGHTS);
  EXPECT_EQ(server->CountRun(REQUEST_CALLBACKRESPONSE), 1);

  TDataCursor allowed(*directory);
  allowed.SetTableName("People");
  int asked = 0;
  // The first argument is the pointer registered with the handler, here the counter, which is how
  // the test knows it was asked exactly once.
  allowed.SetPasswordHandler(&asked, [this](void* owner, TDataCursor&) {
    ++*static_cast<int*>(owner);
    // The server serves this request while it awaits the callback's answer.
    session->AddPassword("pw");
    return true;
  });
  allowed.Open();
  EXPECT_TRUE(allowed.IsOpen());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(server->CountRun(REQUEST_ADDPASSWORD), 1);
}

TEST_F(RemoteCursorRequestTest, IndexBuildProgressReachesTheHook) {
  MakePeopleTable(40);
  Connect();
  std::unique_ptr<TDataCursor> cursor = OpenPeople(true);
  std::vector<int32_t> reported;
  // The hook captures nothing and reaches the vector through the owner pointer, so the vector has
  // to outlive the AddIndex call.
  cursor->SetIndexProgressHook(&reported, [](void* owner, int32_t percent) {
    static_cast<std::vector<int32_t>*>(owner)->push_back(percent);
  });
  cursor->AddIndex(IndexOn(cursor->FieldDescs(), "ByNum", {2}, false), 0);
  EXPECT_FALSE(reported.empty());
  // Two, because the new index joins one secondary index the table already has.
  EXPECT_EQ(cursor->GetSecondaryIndexCount(), 2);
  cursor->SetIndexName("ByNum");
  EXPECT_EQ(cursor->GetIndexName(), "ByNum");
  EXPECT_EQ(cursor->GetRecordCount(), 40);
}

// In both halves the server does the work and then drops the connection, so the client can't tell
// whether its request ran. Refresh may simply run twice; emptying a table may not, and the loss is
// passed on to the caller.
TEST_F(RemoteCursorRequestTest, ALostReplyIsResentOnlyForARequestThatChangesNothing) {
  MakePeopleTable(5);
  Connect();
  std::unique_ptr<TDataCursor> cursor = OpenPeople(true);
  cursor->SetToRecNo(3);

  server->InjectFault(REQUEST_REFRESH, ServerFault::CloseAfterRunning);
  cursor->Refresh();
  // Two runs: the one whose answer was lost and the resend, which restores the same place at
  // record 3.
  EXPECT_EQ(server->CountRun(REQUEST_REFRESH), 2);
  EXPECT_EQ(cursor->GetRecNo(), 3);

  server->InjectFault(REQUEST_EMPTYTABLE, ServerFault::CloseAfterRunning);
  EXPECT_EQ(RaisedCode([&] { cursor->EmptyTable(); }), KORVEL_REMOTECOMMLOST);
  // Waits for the run to be counted, since the client's error alone doesn't say how far the
  // server's bookkeeping has come.
  EXPECT_TRUE(server->WaitRun(REQUEST_EMPTYTABLE, 1));
  EXPECT_EQ(server->CountReceived(REQUEST_EMPTYTABLE), 1);
  EXPECT_EQ(cursor->GetRecNo(), 3);  // the client cursor as before
  // The next request reconnects and sees the emptied table.
  cursor->Refresh();
  EXPECT_EQ(cursor->GetRecordCount(), 0);
}

// A statement result sends no close or free of its own, even with a remote id set. An ordinary
// clone sends both when destroyed.
TEST_F(RemoteCursorRequestTest, AStatementResultCursorNeitherClosesNorFreesOnTheServer) {
  MakePeopleTable(1);
  Connect();
  {
    TDataCursor result(*directory, true);
    result.SetStatementResult(true);
    result.SetRemoteId(9);
    result.Close();
  }
  EXPECT_EQ(server->CountReceived(REQUEST_CLOSECURSOR), 0);
  EXPECT_EQ(server->CountReceived(REQUEST_FREECURSOR), 0);
  std::unique_ptr<TDataCursor> cursor = OpenPeople();
  std::unique_ptr<TDataCursor> clone = cursor->Clone();
  EXPECT_EQ(server->CountReceived(REQUEST_OPENCURSOR), 1);  // the clone's open came with its clone reply
  EXPECT_NE(clone->RemoteId(), cursor->RemoteId());
  // The source cursor is still open, so the single close and single free counted next belong to
  // the clone.
  clone.reset();
  EXPECT_EQ(server->CountReceived(REQUEST_CLOSECURSOR), 1);
  EXPECT_EQ(server->CountReceived(REQUEST_FREECURSOR), 1);
}
