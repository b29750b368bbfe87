// The remote cursor's records, locks, filters, blobs and restructure against the test
// server: the requests byte for byte per server band, replies written by hand, and
// filters an older server's image cannot say. (What the requests do is compared with a
// local cursor by the remote differential workload of the statement tests.)

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/base/EngineCompress.h"
#include "engine/expr/ExpressionImage.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/tests/RecordsFixture.h"
#include "engine/storage/tests/RemoteCannedReplies.h"
#include "engine/storage/tests/RemoteCursorFixture.h"
#include "engine/storage/tests/RemoteCursorWorkload.h"

using namespace korvel;
using namespace korvel::test;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kName = 1, kNum = 2, kNotes = 3;

// The fields of a request as the tables list them, each framed by its u32 length.
struct Frame {
  Bytes body;
  Frame& U8(uint8_t v) { return Raw({v}); }
  Frame& U16(uint16_t v) { return Raw({static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); }
  Frame& U32(uint32_t v) {
    return Raw({static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                static_cast<uint8_t>(v >> 24)});
  }
  Frame& Raw(const Bytes& bytes) {
    U32Length(bytes.size());
    body.insert(body.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Frame& Text(const std::string& text) { return Raw(Bytes(text.begin(), text.end())); }
  void U32Length(size_t n) {
    for (int i = 0; i < 4; ++i) body.push_back(static_cast<uint8_t>(n >> (8 * i)));
  }
  // The whole message: total, code, body length, then the fields.
  Bytes Message(uint16_t code) const {
    const size_t total = 10 + body.size();
    Bytes message = {static_cast<uint8_t>(total),      static_cast<uint8_t>(total >> 8),
                     static_cast<uint8_t>(total >> 16), static_cast<uint8_t>(total >> 24),
                     static_cast<uint8_t>(code),       static_cast<uint8_t>(code >> 8),
                     static_cast<uint8_t>(body.size()), static_cast<uint8_t>(body.size() >> 8),
                     static_cast<uint8_t>(body.size() >> 16), static_cast<uint8_t>(body.size() >> 24)};
    message.insert(message.end(), body.begin(), body.end());
    return message;
  }
};

class RemoteRecordsTest : public RemoteCursorFixture {
 protected:
  void SetUp() override {
    RemoteCursorFixture::SetUp();
    TDataSession* maker = CreateSession();
    MakeStaffTable(*maker->OpenDirectory("Make", folder.Win("Sales"), false));
    FreeSession(maker);
    std::filesystem::copy(folder.Linux("Sales"), folder.Linux("Pristine"));
  }

  std::unique_ptr<TDataCursor> OpenStaff(TDataDirectory& on, bool exclusive = false) {
    auto cursor = std::make_unique<TDataCursor>(on);
    cursor->SetTableName("Staff");
    cursor->SetExclusive(exclusive);
    cursor->Open();
    return cursor;
  }

  // A fresh server of that band over the table as it was made, logged in.
  void Restart(int64_t version, bool lan) {
    if (directory != nullptr) session->CloseDirectory(directory, true);
    directory = nullptr;
    FreeSession(session);
    session = nullptr;
    server.reset();
    std::filesystem::remove_all(folder.Linux("Sales"));
    std::filesystem::copy(folder.Linux("Pristine"), folder.Linux("Sales"));
    ServerOptions options;
    options.serverVersion = version;
    Connect(options, lan);
  }

  // The message the server received last with this code, its body inflated.
  Bytes Received(uint16_t code) {
    Bytes sent = server->LastMessage(code);
    if (sent.size() < 10 || session->LANTransport()) return sent;
    const TFrameHeader header = ReadFrameHeader(sent.data());
    const ByteBuffer body = DecompressBuffer(sent.data() + 10, header.bodyLength);
    Frame plain;
    plain.body.assign(body.begin(), body.end());
    return plain.Message(code);
  }
};

}  // namespace

namespace {

// A state reply as the tables give it: position, physical record number, record
// count, slot count, last auto-increment value, last update, table record count,
// current key, at beginning, at end.
Frame& StateReply(Frame& fields, int32_t position, int32_t slot, int32_t count, const Bytes& key, bool atBeginning,
                   bool atEnd) {
  fields.U32(static_cast<uint32_t>(position)).U32(static_cast<uint32_t>(slot)).U32(static_cast<uint32_t>(count));
  fields.U32(5).U32(5).Raw(Bytes(8, 0)).U32(static_cast<uint32_t>(count));
  return fields.Raw(key).U8(atBeginning ? 1 : 0).U8(atEnd ? 1 : 0);
}

std::string Text(const Frame& fields) { return std::string(fields.body.begin(), fields.body.end()); }

Bytes NumberKey(int32_t n) {
  // The key of a unique integer index: the null flag, then the number with its sign
  // bit turned so that the bytes sort as the numbers do, most significant first.
  const uint32_t flipped = static_cast<uint32_t>(n) ^ 0x80000000u;
  return {1, static_cast<uint8_t>(flipped >> 24), static_cast<uint8_t>(flipped >> 16), static_cast<uint8_t>(flipped >> 8),
          static_cast<uint8_t>(flipped)};
}

}  // namespace

TEST_F(RemoteRecordsTest, ReadAheadServesRecordsFromOneReply) {
  Restart(31100, true);
  std::unique_ptr<TDataCursor> cursor = OpenStaff(*directory);
  cursor->SetRemoteReadAhead(10);
  const uint16_t size = cursor->RecordBufferSize();
  // Two records and the end of the view, written by hand.
  Frame reply;
  for (int32_t n : {7, 8}) {
    Bytes record(size, 0);
    record[9 + 12] = 1;
    PutI32(record.data() + 9 + 13, n);
    reply.U16(0);
    StateReply(reply, n - 6, n, 2, NumberKey(n), false, false).Raw(record);
  }
  reply.U16(KORVEL_EOF);
  StateReply(reply, 0, 0, 2, Bytes(5, 0), false, true).Raw(Bytes(size, 0));
  CannedReply(REQUEST_GETNEXTRECORD, Text(reply));
  CannedReply(REQUEST_GETNEXTRECORD, Text(reply));

  RecordBuffer record(*cursor);
  EXPECT_EQ(cursor->GetNextRecord(record.data()), 0);
  EXPECT_EQ(record.Int(kNum), 7);
  EXPECT_EQ(cursor->GetPhysicalRecordNo(), 7);
  EXPECT_EQ(cursor->GetNextRecord(record.data()), 0);
  EXPECT_EQ(record.Int(kNum), 8);
  EXPECT_EQ(cursor->GetBookmark(), NumberKey(8));
  EXPECT_EQ(cursor->GetNextRecord(record.data()), KORVEL_EOF);
  EXPECT_EQ(record.bytes, Bytes(size, 0));
  EXPECT_TRUE(cursor->AtEnd());
  EXPECT_EQ(server->CountReceived(REQUEST_GETNEXTRECORD), 1);
  const Bytes first = Received(REQUEST_GETNEXTRECORD);
  EXPECT_EQ(first, Frame().U32(cursor->RemoteId()).Raw(Bytes(5, 0)).U8(1).U8(1).U32(10).Message(REQUEST_GETNEXTRECORD));

  // The store used up, the next record is asked for again; so it is after a read in
  // between.
  EXPECT_EQ(cursor->GetNextRecord(record.data()), 0);
  EXPECT_EQ(server->CountReceived(REQUEST_GETNEXTRECORD), 2);
  cursor->GetCurrentRecord(record.data(), false);
  cursor->GetNextRecord(record.data());
  EXPECT_EQ(server->CountReceived(REQUEST_GETNEXTRECORD), 3);
  ClearCannedReplies();
}

TEST_F(RemoteRecordsTest, RepliesThatBreakTheirFieldsAreRefused) {
  Restart(31100, true);
  std::unique_ptr<TDataCursor> cursor = OpenStaff(*directory);
  const uint16_t size = cursor->RecordBufferSize();
  struct Case {
    const char* what;
    uint16_t code;
    Frame reply;
    std::function<void(TDataCursor&)> run;
  } cases[] = {
      {"a record one byte short", REQUEST_GETCURRECORD,
       [&] {
         Frame f;
         f.U16(0);
         StateReply(f, 1, 1, 1, NumberKey(1), false, false).Raw(Bytes(size - 1, 0));
         return f;
       }(),
       [&](TDataCursor& c) {
         RecordBuffer record(c);
         c.GetCurrentRecord(record.data(), false);
       }},
      {"a block of more records than asked for", REQUEST_READRECORDBLOCK,
       [&] {
         Frame f;
         f.U16(0);
         StateReply(f, 1, 1, 1, NumberKey(1), false, false).U32(3).Raw(Bytes(size * 3u, 0));
         return f;
       }(),
       [&](TDataCursor& c) {
         int32_t count = 2;
         std::vector<uint8_t> buffers(size * 3u);
         c.ReadRecordBlock(count, buffers.data());
       }},
      {"a state without its key", REQUEST_SETTOBOOKMARK,
       [&] {
         Frame f;
         f.U8(1).U32(1).U32(1).U32(1).U32(5).U32(5).Raw(Bytes(8, 0)).U32(1);
         return f;
       }(),
       [&](TDataCursor& c) { c.SetToBookmark(NumberKey(1), false, false); }},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    CannedReply(c.code, Text(c.reply));
    EXPECT_EQ(RaisedCode([&] { c.run(*cursor); }), KORVEL_UNCOMPRESS);
  }
  ClearCannedReplies();
}

TEST_F(RemoteRecordsTest, OldServersGetOnlyFiltersTheirImageCanSay) {
  Restart(30300, true);
  std::unique_ptr<TDataCursor> cursor = OpenStaff(*directory);
  for (const char* text : {"Num BETWEEN Num+1 AND 5", "Num IN (1, Num*2)"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(RaisedCode([&] { cursor->AddFilter(std::string(text), TFilterOptions{}); }), KORVEL_INVALIDFILTER);
  }
  // A caller's prepared tree (made by a local cursor of the table) is refused as it
  // is, and left as it was.
  TDataSession* local = CreateSession();
  {
    std::unique_ptr<TDataCursor> maker = OpenStaff(*local->OpenDirectory("Pristine", folder.Win("Pristine"), false));
    TFilter* made = maker->AddFilter(std::string("Num BETWEEN Num+1 AND 5"), TFilterOptions{});
    ExpressionHolder tree(CloneExpression(made->Expression()));
    ExpressionHolder copy(CloneExpression(made->Expression()));
    EXPECT_EQ(RaisedCode([&] { cursor->AddFilter(*tree, TFilterOptions{}); }), KORVEL_INVALIDFILTER);
    EXPECT_TRUE(SameExpression(tree.get(), copy.get()));
  }
  FreeSession(local);
  EXPECT_EQ(server->CountReceived(REQUEST_ADDEXPRFILTER), 0);
  EXPECT_TRUE(cursor->Filters().empty());

  // A filter it can say goes as the older image of a linked copy; the cursor's tree
  // keeps its argument lists.
  CannedReply(REQUEST_ADDEXPRFILTER, Text(Frame().U32(77).U8(2)));
  TFilter* filter = cursor->AddFilter(std::string("Num BETWEEN 1 AND 5"), TFilterOptions{});
  EXPECT_EQ(filter->RemoteHandle(), 77u);
  EXPECT_EQ(filter->OptimizationLevel(), 2);
  ASSERT_EQ(filter->Expression()->ArgumentCount(), 3);
  ExpressionHolder linked(CloneExpression(filter->Expression()));
  LinkArguments(linked.get());
  ByteBuffer image;
  SaveExpression(linked.get(), image);
  EXPECT_EQ(Received(REQUEST_ADDEXPRFILTER),
            Frame().U32(cursor->RemoteId()).U32(static_cast<uint32_t>(image.size())).Raw(Bytes(image.begin(), image.end()))
                .U8(1).U8(0).U8(0)
                .Message(REQUEST_ADDEXPRFILTER));
  ClearCannedReplies();
}

// A condition replaced on a remote cursor goes to the server as its filter dropped and
// the new one added. When the server refuses the new one, its old filter is gone
// already: the cursor forgets the filter too and shows every row, never the rows of a
// condition the server does not test.
TEST_F(RemoteRecordsTest, AReplacedConditionTheServerRefusesLeavesNoFilter) {
  Restart(32400, true);
  std::unique_ptr<TDataCursor> cursor = OpenStaff(*directory);
  for (int32_t n = 1; n <= 5; ++n) {
    RecordBuffer row(*cursor);
    row.SetText(kName, "p" + std::to_string(n));
    row.SetInt(kNum, n);
    cursor->AppendRecord(row.data(), false);
  }
  const auto count = [&] {
    cursor->SetToBegin();
    int32_t rows = 0;
    RecordBuffer row(*cursor);
    while (cursor->GetNextRecord(row.data()) == 0) ++rows;
    return rows;
  };
  TFilter* filter = cursor->AddFilter(std::string("Num > 2"), TFilterOptions{});
  TFilter* other = cursor->AddFilter(std::string("Num < 3"), TFilterOptions{});
  cursor->ActivateFilter(filter);
  EXPECT_EQ(count(), 3);
  cursor->ReplaceFilterExpression(CloneExpression(other->Expression()), filter);
  EXPECT_EQ(count(), 2);  // 1 and 2
  server->InjectFault(REQUEST_ADDEXPRFILTER, ServerFault::UnknownResult);
  EXPECT_EQ(RaisedCode([&] { cursor->ReplaceFilterExpression(CloneExpression(other->Expression()), filter); }),
            kUnknownResultCode);
  EXPECT_EQ(cursor->Filters().size(), 1u);
  EXPECT_EQ(RaisedCode([&] { cursor->DropFilter(filter); }), KORVEL_NOSUCHFILTER);
  EXPECT_EQ(count(), 5);
}

TEST_F(RemoteRecordsTest, RestructureCarriesTheTextIndexFromServer30400) {
  for (int64_t version : {30300, 30400, 31100}) {
    SCOPED_TRACE(version);
    Restart(version, version != 30400);
    WorkloadLog log;
    RestructureSteps(*directory, log);
    EXPECT_EQ(log.front(), "restructure raised 0");
    const std::vector<std::string> fields = Fields(Received(REQUEST_RESTRUCTURETABLE));
    // Cursor id, name, in-memory, language, sort, two versions, encryption, password,
    // description, block size, field count, 3 fields, index count, 2 indexes; from
    // 30400 the text index and its parameters; then the creation option, the last
    // auto-increment value, no backup and the two server options.
    EXPECT_EQ(fields.size(), (version >= 30400 ? 27u : 23u));
    EXPECT_EQ(fields[1], "Staff");
    EXPECT_EQ(fields[12].size(), 768u);
  }
}

TEST_F(RemoteRecordsTest, RequestsMatchTheirFramesInEveryBand) {
  for (int64_t version : {30800, 30900, 31000, 31100}) {
    for (bool lan : {true, false}) {
      SCOPED_TRACE(std::to_string(version) + (lan ? " LAN" : " Internet"));
      Restart(version, lan);
      std::unique_ptr<TDataCursor> cursor = OpenStaff(*directory);
      const uint32_t id = cursor->RemoteId();
      const bool localBlobs = version >= 31100;
      // The state of the cursor on the empty table, and on record 1 (slot 1).
      Frame emptyState = Frame().U32(id).Raw(Bytes(5, 0)).U8(1).U8(1);
      Frame onFirst = Frame().U32(id).Raw(NumberKey(1)).U8(0).U8(0);
      Frame beforeFirst = Frame().U32(id).Raw(NumberKey(1)).U8(1).U8(0);

      RecordBuffer record(*cursor);
      record.SetText(kName, "ab");
      record.SetInt(kNum, 1);
      const uint16_t notes = cursor->GetFieldDesc(kNotes).Offset;
      const Bytes unopened = record.bytes;
      ASSERT_EQ(cursor->OpenBlob(kNotes, record.data(), false, nullptr, false, false, 2), 0);
      const Bytes opened = record.bytes;
      ASSERT_EQ(cursor->PutBlob(kNotes, record.data(), false, 3, reinterpret_cast<const uint8_t*>("xyz"), 0), 0);
      if (localBlobs) {
        EXPECT_EQ(server->CountReceived(REQUEST_PUTBLOB), 0);
        EXPECT_EQ(Received(REQUEST_OPENBLOB),
                  Frame().U32(id).U16(kNotes).Raw(unopened).U8(2).U8(0).U8(0).Message(REQUEST_OPENBLOB));
      } else {
        Frame put = Frame().U32(id).U16(kNotes).Raw(opened).U32(0).U32(3).Text("xyz").U8(0);
        EXPECT_EQ(Received(REQUEST_PUTBLOB), put.Message(REQUEST_PUTBLOB));
      }
      // The record as sent: an open blob of the cursor goes under the server's handle.
      Bytes sent = record.bytes;
      if (localBlobs) PutI32(sent.data() + notes + 1, -1);
      cursor->AppendRecord(record.data(), true);
      Frame append = emptyState;
      append.Raw(sent).U8(1);
      if (localBlobs) append.U32(1).U32(1).U32(3).Text("xyz");
      EXPECT_EQ(Received(REQUEST_APPENDRECORD), append.Message(REQUEST_APPENDRECORD));
      cursor->FreeRecordBlobs(record.data());

      ASSERT_EQ(cursor->GetCurrentRecord(record.data(), false), 0);
      const Bytes before = record.bytes;
      ASSERT_EQ(cursor->GetCurrentRecord(record.data(), true), 0);
      EXPECT_EQ(Received(REQUEST_GETCURRECORD),
                Frame(onFirst).Raw(before).U8(1).Message(REQUEST_GETCURRECORD));
      EXPECT_EQ(cursor->LockedRecord(), 1);
      cursor->CancelRecord();
      EXPECT_EQ(cursor->LockedRecord(), 0);
      if (version >= 30900) {
        EXPECT_EQ(Received(REQUEST_CANCELRECORD), Frame().U32(id).Message(REQUEST_CANCELRECORD));
      } else {
        EXPECT_EQ(server->CountReceived(REQUEST_CANCELRECORD), 0);
        EXPECT_EQ(Received(REQUEST_WRITEUNLOCKRECORD),
                  Frame(onFirst).U32(1).Message(REQUEST_WRITEUNLOCKRECORD));
      }

      EXPECT_TRUE(cursor->SetToBookmark(NumberKey(1), true, false));
      EXPECT_EQ(Received(REQUEST_SETTOBOOKMARK),
                Frame().U32(id).Raw(NumberKey(1)).U8(1).U8(0).Message(REQUEST_SETTOBOOKMARK));
      int32_t count = 4;
      std::vector<uint8_t> block(4u * cursor->RecordBufferSize());
      cursor->ReadRecordBlock(count, block.data());
      EXPECT_EQ(Received(REQUEST_READRECORDBLOCK), Frame(onFirst).U32(4).Message(REQUEST_READRECORDBLOCK));
      cursor->FlushBuffers({.DataChanged = true, .ToDisk = true});
      EXPECT_EQ(Received(REQUEST_FLUSHBUFFERS),
                Frame().U32(id).U8(0).U8(1).U8(1).U8(0).U8(0).Message(REQUEST_FLUSHBUFFERS));

      std::unique_ptr<TDataCursor> other = OpenStaff(*directory);
      other->SetToBegin();
      const Frame now = Frame().U32(id).Raw(cursor->GetBookmark()).U8(cursor->AtBeginning()).U8(cursor->AtEnd());
      EXPECT_EQ(cursor->SetToCursor(*other), 0);
      EXPECT_EQ(Received(REQUEST_SETTOCURSOR),
                Frame(now).U32(other->RemoteId()).Raw(NumberKey(1)).U8(1).U8(0).Message(REQUEST_SETTOCURSOR));

      TFilter* image = cursor->AddFilter(std::string("Num > 0"), TFilterOptions{});
      ByteBuffer newer;
      SaveExpressionWithArguments(image->Expression(), newer);
      Frame addImage = Frame().U32(id).U32(static_cast<uint32_t>(newer.size())).Raw(Bytes(newer.begin(), newer.end()));
      addImage.U8(1).U8(0).U8(0);
      if (localBlobs) addImage.U8(0);
      EXPECT_EQ(Received(REQUEST_ADDEXPRFILTER), addImage.Message(REQUEST_ADDEXPRFILTER));
      cursor->DropFilter(image);

      TFilter* filter = cursor->AddFilter(TFilter::TCallback(EvenNumberFilter), TFilterOptions{.RunAfterOthers = true});
      Frame add = Frame().U32(id).U8(1).U8(0);
      if (localBlobs) add.U8(0);
      EXPECT_EQ(Received(REQUEST_ADDCALLBACKFILTER), add.Message(REQUEST_ADDCALLBACKFILTER));
      cursor->SetToBegin();
      cursor->ActivateFilter(filter);
      EXPECT_EQ(Received(REQUEST_ACTIVATEFILTER),
                Frame(beforeFirst).U32(filter->RemoteHandle()).Message(REQUEST_ACTIVATEFILTER));
      // Record 1 does not pass: the view is empty now.
      cursor->DropFilter(nullptr);
      EXPECT_EQ(Received(REQUEST_DROPFILTER), Frame(emptyState).U32(0).Message(REQUEST_DROPFILTER));
    }
  }
}
