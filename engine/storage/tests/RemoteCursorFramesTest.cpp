// Every request of a remote cursor's life, table requests, search and positioning,
// and the answers to the server's callbacks, byte for byte in every server band and on
// both transports, against frames written out by hand. Then the replies of these
// requests, written by hand and served by a scripted server: the open reply of each
// band with its table block and state, a second open and a clone without the block,
// search, index, full-text parameter and data header replies, and a state whose key
// has the wrong width.

#include <gtest/gtest.h>


#include <memory>
#include <string>
#include <vector>

#include "engine/storage/TDataCursor.h"
#include "engine/storage/TTableCreateParams.h"
#include "engine/storage/tests/CursorFixture.h"
#include "engine/storage/tests/RaisedCode.h"
#include "engine/storage/tests/RemoteGoldenRequests.h"
#include "engine/storage/tests/ScriptedCursorFixture.h"

using namespace korvel;
using namespace korvel::test;
using korvel::testing::RaisedCode;

namespace {

using Bytes = std::vector<uint8_t>;

// A logged-in session with "Sales" open (server handle 1) and a cursor open on People
// (server cursor 1; records Num 1 to 3, primary index on Num, ByName on Name).
struct CursorContext : RemoteFrameContext {
  // Made in Opened as the first cursor of the session and released in Closing; a row may close it,
  // reopen it or destroy it in between.
  std::unique_ptr<TDataCursor> cursor;
};

using Row = GoldenRequest<CursorContext>;

// The People record with that Num and no name.
Bytes NumRecord(TDataCursor& cursor, int32_t num) {
  // The field bytes start at offset 9 of the record buffer. The null pointer passed for the name
  // leaves Name null, which does no harm where the key is built from Num alone.
  Bytes record(cursor.RecordBufferSize(), 0);
  const std::vector<uint8_t> fields = NameNumber(nullptr, kNameSize, &num);
  std::copy(fields.begin(), fields.end(), record.begin() + 9);
  return record;
}

// A key buffer of the primary index holding that Num.
Bytes NumKey(TDataCursor& cursor, int32_t num) {
  // BuildKey uses the index the cursor is on, so this is called while the primary index is active.
  // Num 2 gives 01 80 00 00 02: the flag, then the value big-endian with its sign bit turned, so
  // that comparing bytes orders keys like numbers. The buffer is larger than the key, and only the
  // key's 5 bytes travel.
  Bytes key(kKeyBufferSize, 0);
  const Bytes record = NumRecord(cursor, num);
  cursor.BuildKey(record.data(), key.data());
  return key;
}

// Brings the cursor back in exclusive mode for the requests that change the table. Closing does
// not free the server cursor, so the frames still name cursor 1. The place is lost, so a row that
// needs Num 2 positions after this call.
void ReopenExclusive(CursorContext& c) {
  c.cursor->Close();
  c.cursor->SetExclusive(true);
  c.cursor->Open();
}

// The table "Made": Name and Num, primary index on Num, ByName; every option that
// travels set to something other than its default.
TTableCreateParams MadeDefinition() {
  // The frames spell these values out: the versions 2 and 5 appear as 0200 and 0500, the
  // description as 64. A change here needs the same change in kCreateHead or kCreateTextIndex, and
  // new lengths in the two creation headers.
  TTableCreateParams params = NameNumberParams(true);
  params.UserMajor = 2;
  params.UserMinor = 5;
  params.Description = "d";
  params.HasStopWords = true;
  params.StopWords = {"a", "an"};
  params.SpaceChars.set(' ');
  params.SpaceChars.set(',');
  params.IncludeChars.set('-');
  return params;
}

// The image comes from the descriptor's own SaveToImage, so the creation frames fix the place and
// the 768-byte length of an image, not its inner layout.
Bytes FieldImage(const TFieldDescriptor& field) {
  Bytes image(kFieldDescriptorSize);
  field.SaveToImage(image.data());
  return image;
}

// Gives the 120 bytes of a descriptor, written in the frames as length 78000000; it serves both
// the creation frames and the one that adds an index.
Bytes IndexImage(const TIndexDescriptor& index) {
  Bytes image(kIndexDescriptorSize);
  WriteIndexDescriptor(index, image.data());
  return image;
}

// Creates "Made" through a second cursor (server cursor 2); the descriptor images the
// frame names are those of the definition.
void CreateMade(CursorContext& c) {
  const TTableCreateParams params = MadeDefinition();
  // The keys of parts must match the names in braces in the frame texts: field1 here fills
  // {field1} in kCreateHead.
  c.parts["field1"] = FieldImage(params.Fields[0]);
  c.parts["field2"] = FieldImage(params.Fields[1]);
  c.parts["index0"] = IndexImage(params.Indexes[0]);
  c.parts["index1"] = IndexImage(params.Indexes[1]);
  // Only the frame for bands from 30400 names this image; the older frame has no place for it.
  c.parts["textIndex"] = IndexImage(params.Indexes[kTextIndex]);
  // A cursor of its own, because the context's cursor is open on People; being the second of the
  // session, it is cursor 2 in the frame.
  TDataCursor maker(*c.sales);
  maker.SetTableName("Made");
  maker.SetExclusive(true);
  maker.CreateTable(params);
}

// The fields of a creation up to the secondary index descriptors, cursor 2.
const char* const kCreateHead = R"(
  04000000 02000000           -- cursor 2
  04000000 4d616465           -- "Made"
  01000000 00                 -- in memory
  01000000 00                 -- temporary
  02000000 0000               -- language id
  02000000 0000               -- sort id
  02000000 0200               -- user major version 2
  02000000 0500               -- user minor version 5
  01000000 00                 -- encrypted
  00000000                    -- password ""
  01000000 64                 -- description "d"
  02000000 0002               -- blob block size 512
  02000000 0200               -- field count 2
  00030000 {field1}           -- 768-byte field descriptors
  00030000 {field2}
  01000000 01                 -- secondary index count
  78000000 {index0}           -- 120-byte index descriptors 0 and 1
  78000000 {index1}
)";

// These fields take 124 + 8 + 5 + 6 + 6 + 5 = 154 bytes, exactly the difference between the body
// of 1883 without them and that of 2037 with them.
const char* const kCreateTextIndex = R"(
  78000000 {textIndex}        -- the text index descriptor
  04000000 02000000           -- two stop words
  01000000 61                 -- "a"
  02000000 616e               -- "an"
  02000000 202c               -- space characters: blank and comma
  01000000 2d                 -- include characters: hyphen
)";

// Two one-byte fields, 10 bytes with their lengths, which close the request in both forms. Before
// band 30400 they follow directly on the second index descriptor: 1873 + 10 = 1883.
const char* const kCreateTail = R"(
  01000000 01                 -- record-order primary allowed
  01000000 00                 -- overwrite
)";

// The state of cursor 1 on Num 2: id, key, at beginning, at end (27 bytes).
const char* const kStateOnTwo = R"(
  04000000 01000000           -- cursor 1
  05000000 0180000002         -- key: Num 2 (null flag, sign bit turned, big-endian)
  01000000 00                 -- at beginning
  01000000 00                 -- at end
)";

// Joins a header, the 27 state bytes and the fields after them. The caller's header must already
// count the state: with nothing after it the body is 27 (1b) and the total 37 (25). The state text
// begins with a line break, which ends a remark standing at the end of the header.
std::string WithState(const char* header, const char* rest = "") {
  return std::string(header) + kStateOnTwo + rest;
}

// A row gives a name, the server bands it holds for, the request code, the action that provokes
// the request and the expected frame. Rows with an empty action check requests already sent while
// the context was opened. Where a request goes out more than once, as in the exclusive open, the
// frame is that of the later one.
std::vector<Row> CursorRows() {
  const std::vector<int64_t> all = kRemoteBands;
  return {
      {"CreateCursor", all, REQUEST_CREATECURSOR, [](CursorContext&) {},
       "12000000 0e00 08000000 -- total 18, REQUEST_CREATECURSOR, body 8\n 04000000 01000000 -- directory handle 1"},
      {"OpenCursor", all, REQUEST_OPENCURSOR, [](CursorContext&) {},
       R"(
         2b000000 0f00 21000000      -- total 43, REQUEST_OPENCURSOR, body 33
         04000000 01000000           -- cursor 1
         06000000 50656f706c65       -- "People"
         01000000 00                 -- exclusive
         01000000 00                 -- read-only
         01000000 00                 -- in memory
       )"},
      {"OpenCursorExclusiveReadOnly", all, REQUEST_OPENCURSOR,
       [](CursorContext& c) {
         // Opened has already sent a shared open, so the cursor is closed, given its new modes and
         // opened again; the frame differs from the first only in the two mode bytes.
         c.cursor->Close();
         c.cursor->SetExclusive(true);
         c.cursor->SetReadOnly(true);
         c.cursor->Open();
       },
       R"(
         2b000000 0f00 21000000
         04000000 01000000 06000000 50656f706c65
         01000000 01                 -- exclusive
         01000000 01                 -- read-only
         01000000 00
       )"},
      {"CloseCursor", all, REQUEST_CLOSECURSOR,
       [](CursorContext& c) {
         c.cursor->Close();
         // The server frees the cursor's blobs with it.
         EXPECT_EQ(c.server->CountReceived(REQUEST_FREEALLBLOBS), 0);
       },
       "12000000 1000 08000000 -- REQUEST_CLOSECURSOR\n 04000000 01000000 -- cursor 1"},
      {"FreeCursor", all, REQUEST_FREECURSOR, [](CursorContext& c) { c.cursor.reset(); },
       "12000000 1200 08000000 -- REQUEST_FREECURSOR\n 04000000 01000000 -- cursor 1"},
      {"CloneCursor", all, REQUEST_CLONECURSOR,
       [](CursorContext& c) {
         // Puts the cursor on Num 2, because the state sent with the request must be that of
         // kStateOnTwo. The other rows built with WithState do the same.
         c.cursor->SetToRecNo(2);
         // The returned clone is dropped at once, which ends its life at this statement; the
         // request checked here was sent before that.
         c.cursor->Clone();
       },
       WithState("25000000 1100 1b000000 -- total 37, REQUEST_CLONECURSOR, body 27")},
      {"CloneIsPlacedOnItsSource", all, REQUEST_SETTOCURSOR,
       [](CursorContext& c) {
         c.cursor->SetToRecNo(2);
         // One Clone call sends two requests, and this row checks the second: 27 bytes of state
         // for the clone and 27 for the source make the body of 54.
         c.cursor->Clone();
       },
       R"(
         40000000 1700 36000000      -- total 64, REQUEST_SETTOCURSOR, body 54
         04000000 02000000           -- the clone: cursor 2, in the state its clone reply gave
         05000000 0180000002 01000000 00 01000000 00
         04000000 01000000           -- the source: cursor 1
         05000000 0180000002         -- its key
         01000000 00 01000000 00     -- at beginning, at end
       )"},
      {"Refresh", all, REQUEST_REFRESH,
       [](CursorContext& c) {
         c.cursor->SetToRecNo(2);
         c.cursor->Refresh();
       },
       WithState("25000000 2100 1b000000 -- total 37, REQUEST_REFRESH, body 27")},
      {"SuppressAutoInc", all, REQUEST_SUPPRESSAUTOINC,
       [](CursorContext& c) {
         // People has no auto-increment field, so a second cursor is opened on Counted; it becomes
         // cursor 2.
         TDataCursor counted(*c.sales);
         counted.SetTableName("Counted");
         counted.Open();
         counted.SetSuppressAutoInc(true);
       },
       R"(
         17000000 3d00 0d000000      -- total 23, REQUEST_SUPPRESSAUTOINC, body 13
         04000000 02000000           -- cursor 2
         01000000 01                 -- suppress
       )"},
      {"TextIndexParams", BandsFrom(30400), REQUEST_TEXTINDEXPARAMS, [](CursorContext& c) { c.cursor->GetStopWords(); },
       "12000000 7800 08000000 -- REQUEST_TEXTINDEXPARAMS\n 04000000 01000000 -- cursor 1"},
      {"CreateTableWithoutTextIndex", BandsBefore(30400), REQUEST_CREATETABLE, CreateMade,
       std::string("65070000 3000 5b070000 -- total 1893, REQUEST_CREATETABLE, body 1883") + kCreateHead + kCreateTail},
      {"CreateTable", BandsFrom(30400), REQUEST_CREATETABLE, CreateMade,
       std::string("ff070000 3000 f5070000 -- total 2047, REQUEST_CREATETABLE, body 2037") + kCreateHead +
           kCreateTextIndex + kCreateTail},
      {"GetDataHeader", all, REQUEST_GETDATAHEADER,
       [](CursorContext& c) {
         // DeleteTable asks for the data header on its own account, so this row provokes the
         // header request through a deletion. The cursor is closed first, and the request
         // therefore names the table as well as the cursor.
         c.cursor->Close();
         c.cursor->DeleteTable();
       },
       R"(
         21000000 2d00 17000000      -- total 33, REQUEST_GETDATAHEADER, body 23
         04000000 01000000           -- cursor 1
         06000000 50656f706c65       -- "People"
         01000000 00                 -- in memory
       )"},
      {"DeleteTable", all, REQUEST_DELETETABLE,
       [](CursorContext& c) {
         c.cursor->Close();
         c.cursor->DeleteTable();
       },
       R"(
         21000000 3500 17000000      -- total 33, REQUEST_DELETETABLE, body 23
         04000000 01000000 06000000 50656f706c65 01000000 00
       )"},
      {"RenameTable", all, REQUEST_RENAMETABLE,
       [](CursorContext& c) {
         // Renaming works on a closed cursor, so table name and memory flag travel with the cursor
         // id; the new name adds 8 bytes to the 23 of a deletion, giving 31.
         c.cursor->Close();
         c.cursor->RenameTable("Folk");
       },
       R"(
         29000000 3600 1f000000      -- total 41, REQUEST_RENAMETABLE, body 31
         04000000 01000000 06000000 50656f706c65 01000000 00
         04000000 466f6c6b           -- new name "Folk"
       )"},
      {"EmptyTable", all, REQUEST_EMPTYTABLE,
       [](CursorContext& c) {
         // The context opens the cursor shared, while emptying is done on an exclusively opened
         // one.
         ReopenExclusive(c);
         c.cursor->EmptyTable();
       },
       "12000000 3400 08000000 -- REQUEST_EMPTYTABLE\n 04000000 01000000 -- cursor 1"},
      {"FindWithRecord", all, REQUEST_FIND,
       [](CursorContext& c) {
         c.cursor->SetToRecNo(2);
         // The caller hands over a record, yet the frame holds a key: the cursor builds it locally
         // before sending. Passing a buffer for the result is what sets the last flag, record
         // wanted.
         const Bytes record = NumRecord(*c.cursor, 3);
         Bytes found(c.cursor->RecordBufferSize());
         ASSERT_TRUE(c.cursor->Find(false, record.data(), found.data(), 0, false, 1));
       },
       WithState("45000000 2300 3b000000 -- total 69, REQUEST_FIND, body 59", R"(
         05000000 0180000003         -- search key: Num 3, built from the record
         04000000 01000000           -- field count 1
         01000000 00                 -- nearest
         01000000 00                 -- partial length
         01000000 01                 -- record wanted
       )")},
      {"FindNearestKey", all, REQUEST_FIND,
       [](CursorContext& c) {
         c.cursor->SetToRecNo(2);
         // Num 7 lies beyond the three records, so only the nearest flag gives the search a place
         // to go. Its result is ignored, since the row is about the request; without a result
         // buffer the last flag is 0.
         const Bytes key = NumKey(*c.cursor, 7);
         c.cursor->Find(true, key.data(), nullptr, 0, true, 1);
       },
       WithState("45000000 2300 3b000000", R"(
         05000000 0180000007         -- search key as given: Num 7
         04000000 01000000
         01000000 01                 -- nearest
         01000000 00
         01000000 00                 -- no record wanted
       )")},
      {"SetRange", all, REQUEST_SETRANGE,
       [](CursorContext& c) {
         c.cursor->SetToRecNo(2);
         // Both ends are ready-made keys on one field. The body is the state's 27 bytes plus twice
         // 9 for a key and 8 for its field count, 61 in all.
         const Bytes start = NumKey(*c.cursor, 2);
         const Bytes end = NumKey(*c.cursor, 3);
         c.cursor->SetRange(true, start.data(), 1, end.data(), 1);
       },
       WithState("47000000 2400 3d000000 -- total 71, REQUEST_SETRANGE, body 61", R"(
         05000000 0180000002         -- start key: Num 2
         04000000 01000000           -- start field count
         05000000 0180000003         -- end key: Num 3
         04000000 01000000           -- end field count
       )")},
      {"SetRangeWithoutEnd", all, REQUEST_SETRANGE,
       [](CursorContext& c) {
         c.cursor->SetToRecNo(2);
         const Bytes start = NumKey(*c.cursor, 2);
         // The open end still takes its place in the request: an empty field of 4 bytes instead of
         // a 9-byte key, so the body shrinks from 61 to 56.
         c.cursor->SetRange(true, start.data(), 1, nullptr, 0);
       },
       WithState("42000000 2400 38000000 -- total 66, body 56", R"(
         05000000 0180000002 04000000 01000000
         00000000                    -- no end key: an empty field
         04000000 00000000           -- end field count 0
       )")},
      {"ResetRange", all, REQUEST_RESETRANGE,
       [](CursorContext& c) {
         c.cursor->SetToRecNo(2);
         // No range was set before, and the request is expected all the same: the cursor does not
         // decide locally that there is nothing to reset.
         c.cursor->ResetRange();
       },
       WithState("25000000 2500 1b000000 -- total 37, REQUEST_RESETRANGE, body 27")},
      {"SetIndexName", all, REQUEST_SETINDEXNAME,
       [](CursorContext& c) {
         c.cursor->SetToRecNo(2);
         // The state goes out before the switch, so its key is still that of the primary index,
         // Num 2, and not a name.
         c.cursor->SetIndexName("ByName");
       },
       WithState("2f000000 1300 25000000 -- total 47, REQUEST_SETINDEXNAME, body 37",
                 "06000000 4279 4e61 6d65 -- \"ByName\"")},
      {"AddSecondaryIndex", all, REQUEST_ADDSECONDARYINDEX,
       [](CursorContext& c) {
         ReopenExclusive(c);
         // Must come after the reopening, which would otherwise undo the place the state in the
         // frame shows.
         c.cursor->SetToRecNo(2);
         const TIndexDescriptor index = IndexOn(c.cursor->FieldDescs(), "ByNum", {2}, false);
         // Stored under the name the frame uses, {index}; its 124 bytes with length, the state's
         // 27 and the option's 5 make the body of 156.
         c.parts["index"] = IndexImage(index);
         c.cursor->AddIndex(index, 0);
       },
       WithState("a6000000 3a00 9c000000 -- total 166, REQUEST_ADDSECONDARYINDEX, body 156", R"(
         78000000 {index}            -- the 120-byte descriptor
         01000000 00                 -- option
       )")},
      {"DeleteIndex", all, REQUEST_DELETEINDEX,
       [](CursorContext& c) {
         ReopenExclusive(c);
         c.cursor->SetToRecNo(2);
         // The second argument is the last byte of the frame: true travels as 01, remove the
         // definition.
         c.cursor->DeleteIndex("ByName", true);
       },
       WithState("34000000 3b00 2a000000 -- total 52, REQUEST_DELETEINDEX, body 42", R"(
         06000000 4279 4e61 6d65     -- "ByName"
         01000000 01                 -- remove the definition
       )")},
      {"SetToBegin", all, REQUEST_SETTOBEGIN,
       [](CursorContext& c) {
         // Leaves the beginning first, so the frame shows that a cursor with a place of its own
         // still sends no state with this request.
         c.cursor->SetToRecNo(2);
         c.cursor->SetToBegin();
       },
       "12000000 1400 08000000 -- REQUEST_SETTOBEGIN: the cursor id alone\n 04000000 01000000"},
      {"SetToEnd", all, REQUEST_SETTOEND, [](CursorContext& c) { c.cursor->SetToEnd(); },
       "12000000 1500 08000000 -- REQUEST_SETTOEND: the cursor id alone\n 04000000 01000000"},
      {"SetToRecNo", all, REQUEST_SETTORECNO, [](CursorContext& c) { c.cursor->SetToRecNo(3); },
       R"(
         1a000000 1600 10000000      -- total 26, REQUEST_SETTORECNO, body 16
         04000000 01000000           -- cursor 1
         04000000 03000000           -- record number 3
       )"},
      {"PasswordCallbackAnswer", all, REQUEST_CALLBACKRESPONSE,
       [](CursorContext& c) {
         // The handler's yes becomes the single answer byte 01. The call is attached to SetToEnd
         // simply as a request during which the server can call back.
         c.cursor->SetPasswordHandler(nullptr, [](void*, TDataCursor&) { return true; });
         // Kind 0 for cursor 1.
         const Bytes call = GoldenHex("01000000 00 04000000 01000000");
         // The flag true marks a call that awaits an answer, which is the request this row checks.
         c.server->InjectCallbacks(REQUEST_SETTOEND, {{std::string(call.begin(), call.end()), true}});
         c.cursor->SetToEnd();
       },
       "0f000000 4b00 05000000 -- total 15, REQUEST_CALLBACKRESPONSE, body 5\n 01000000 01 -- the handler's yes"},
      {"DataLostCallbackAnswer", all, REQUEST_CALLBACKRESPONSE,
       [](CursorContext& c) {
         // Kind 8 for cursor 1: cause 2, context "Nums", go on, do not stop asking; no
         // hook changes the two values.
         const Bytes call = GoldenHex(R"(
           01000000 08 04000000 01000000 01000000 02
           04000000 4e756d73 01000000 01 01000000 00
         )");
         // With no hook set, the cursor answers with the two values it was sent, 1 and 0.
         c.server->InjectCallbacks(REQUEST_SETTOEND, {{std::string(call.begin(), call.end()), true}});
         c.cursor->SetToEnd();
       },
       R"(
         14000000 4b00 0a000000      -- total 20, REQUEST_CALLBACKRESPONSE, body 10
         01000000 01                 -- go on
         01000000 00                 -- stop asking
       )"},
  };
}

// Supplies the frame rows with their tables and their open cursor. The tables are written through
// a local session, and the cursor belongs to the context, so a row's action can reach it.
class RemoteCursorFramesTest : public RemoteFramesTest<CursorContext> {
 protected:
  // People (Num 1 to 3) and Counted (an auto-increment field).
  void MakeTables(platform::TempTestFolder& root) override {
    TDataSession* local = CreateSession();
    TDataDirectory* sales = local->OpenDirectory("Sales", root.Win("Sales"), false);
    TTableDefinition people = PeopleDefinition();
    // With its primary index on Num and this one on Name, People offers a second index for the
    // rows that switch to ByName or delete it.
    people.SecondaryIndexes.push_back(IndexOn(people.Fields, "ByName", {1}, false));
    TTableDefinition counted;
    TFieldDescriptor id = IntegerField("Id");
    // The subtype makes Id count by itself, which is what the SuppressAutoInc row needs.
    id.SubType = edsAutoInc;
    counted.Fields = LayFields({id, IntegerField("Num")});
    for (const auto& [name, definition] : {std::pair{"People", people}, std::pair{"Counted", counted}}) {
      TDataTable* table = nullptr;
      ASSERT_EQ(sales->CreateTable(name, false, false, definition, table), 0);
      // Closed right after creation, so the cursor below and later the server open the table anew
      // by name.
      ASSERT_EQ(sales->CloseTable(table, false, true, false), 0);
    }
    TDataCursor cursor(*sales);
    cursor.SetTableName("People");
    cursor.Open();
    // With Num 1 to 3 under the primary index, record number and Num agree: SetToRecNo(2) stands
    // on Num 2, as kStateOnTwo expects.
    for (int32_t n = 1; n <= 3; ++n) AppendNumbered(cursor, n);
    // Closed by hand, because the cursor object lives to the end of the function and the session
    // is freed before that.
    cursor.Close();
    FreeSession(local);
  }
  void Opened() override {
    // The first cursor made in the session, hence server cursor 1 in the frames. context.sales
    // must be set by then.
    context.cursor = std::make_unique<TDataCursor>(*context.sales);
    context.cursor->SetTableName("People");
    context.cursor->Open();
  }
  // Destroys the cursor while it can still send its free request. The FreeCursor row has already
  // done so, and resetting an empty pointer does nothing.
  void Closing() override { context.cursor.reset(); }
};

}  // namespace

TEST_P(RemoteCursorFramesTest, RequestMatchesItsFrame) { CheckRow(); }

INSTANTIATE_TEST_SUITE_P(Requests, RemoteCursorFramesTest, ::testing::ValuesIn(CursorRows()), GoldenRequestName());

namespace {

// A state reply: position 2, physical record 5, 3 records; the table's counts; on Num 2.
const char* const kStateReply = R"(
  04000000 02000000           -- position 2
  04000000 05000000           -- physical record 5
  04000000 03000000           -- record count of the view 3
  04000000 07000000           -- slot count 7: the next new slot is 8
  04000000 0c000000           -- last auto-increment value 12
  08000000 00000000b72a2541   -- last update: day 693595.5 counted from 1 January of year 1
  04000000 03000000           -- record count of the table 3
  05000000 0180000002         -- key: Num 2
  01000000 00 01000000 00     -- at beginning, at end
)";

// The same state on Num 3 (position 3, physical record 6).
const char* const kStateOnThree = R"(
  04000000 03000000 04000000 06000000 04000000 03000000
  04000000 07000000 04000000 0c000000 08000000 00000000b72a2541 04000000 03000000
  05000000 0180000003 01000000 00 01000000 00
)";

// One reply script with its checks. The test runs it for each listed band and for both transports,
// so both functions take the band and may vary with it.
struct CursorReplyCase {
  std::string name;
  std::vector<int64_t> bands;
  // The replies after the open, written for the band.
  std::function<std::vector<std::string>(int64_t band, const ScriptedCursorFixture&)> replies;
  // Runs with the cursor already open from the open reply; the directory is for cases that open a
  // second cursor.
  std::function<void(int64_t band, TDataCursor&, TDataDirectory&)> check;
};

// Serves hand-written replies to a real cursor and looks at what the cursor made of them.
// OpenReplyHex is public because the functions of the cases, which stand outside the class, call
// it.
class RemoteCursorRepliesTest : public ScriptedCursorFixture, public ::testing::WithParamInterface<CursorReplyCase> {
 public:
  // The open reply of a band: from 30800 the read-only flag (set), then the read-only
  // attribute, the table block, the state and the index number.
  std::string OpenReplyHex(int64_t band, bool tableBlock, const char* state = kStateReply) const {
    // Without the table block the two read-only fields are left out too, and the reply is only the
    // state and the index number. Band 30800 with the block begins with both fields, band 30600
    // with the attribute alone.
    std::string hex;
    if (tableBlock) {
      if (band >= 30800) hex += "01000000 01 -- read-only\n";
      hex += "01000000 00 -- read-only attribute\n" + TableBlockHex(2);
    }
    return hex + state + "01000000 00 -- index 0: the primary index\n";
  }

 protected:
  void SetUp() override {
    ScriptedCursorFixture::SetUp();
    TakeImages(NameNumberParams(true));
  }
};

// The test library finds this by its argument's type and prints the case's name instead of the raw
// bytes of the structure.
void PrintTo(const CursorReplyCase& c, std::ostream* out) { *out << c.name; }

// The replies of a case are used in the order of the requests its check provokes. They must be
// changed together: a further request in the check needs a further reply at the same position.
std::vector<CursorReplyCase> CursorReplyCases() {
  return {
      {"OpenReplyOfEachBand", kRemoteBands, [](int64_t, const ScriptedCursorFixture&) { return std::vector<std::string>{}; },
       [](int64_t band, TDataCursor& cursor, TDataDirectory&) {
         EXPECT_EQ(cursor.RemoteId(), 5u);
         EXPECT_EQ(cursor.GetFieldCount(), 2);
         // The flag is sent as set from band 30800 on; the older replies have no such field and
         // leave the cursor writable.
         EXPECT_EQ(cursor.ReadOnly(), band >= 30800);
         EXPECT_EQ(cursor.GetRecNo(), 2);
         EXPECT_EQ(cursor.GetPhysicalRecordNo(), 5);
         EXPECT_EQ(cursor.GetRecordCount(), 3);
         // The bookmark is the state's key, byte for byte.
         EXPECT_EQ(cursor.GetBookmark(), GoldenHex("0180000002"));
         // The state's slot count of 7 means that slots 1 to 7 exist, so a new record would take
         // slot 8.
         EXPECT_EQ(DataFileOf(cursor).NextNewSlot(), 8);
         const TDataHeader header = cursor.GetDataHeader();
         EXPECT_EQ(header.LastRecordId, 12u);
         // The reply's 693595.5 counts from year 1 and the header keeps 1.5, a shift of 693594
         // whole days; the half day survives.
         EXPECT_EQ(header.LastWriteTime, 1.5);
         // The table's record count must reach the index file's header as well as the cursor's own
         // count.
         EXPECT_EQ(IndexFileOf(cursor).Header.RecordCount(), 3);
       }},
      {"SecondOpenHasTheTableBlockOnlyBefore30600", kRemoteBands,
       [](int64_t band, const ScriptedCursorFixture& f) {
         // The case receives its fixture as the base class, and the test passes itself, so this
         // cast down to reach OpenReplyHex holds.
         const auto& self = static_cast<const RemoteCursorRepliesTest&>(f);
         // Two replies, because a new cursor first asks for its server id and then opens. The
         // state on Num 3 differs from the first cursor's, so the checks show that the second
         // cursor read its own reply.
         return std::vector<std::string>{"04000000 06000000 -- cursor 6",
                                         self.OpenReplyHex(band, band < 30600, kStateOnThree)};
       },
       [](int64_t, TDataCursor&, TDataDirectory& sales) {
         TDataCursor second(sales);
         second.SetTableName("People");
         second.Open();
         EXPECT_EQ(second.RemoteId(), 6u);
         EXPECT_EQ(second.GetRecNo(), 3);
         EXPECT_EQ(second.GetPhysicalRecordNo(), 6);
       }},
      {"CloneReadsItsOpenFieldsFromTheCloneReply", {31100},
       [](int64_t band, const ScriptedCursorFixture& f) {
         const auto& self = static_cast<const RemoteCursorRepliesTest&>(f);
         // One clone reply carries the new id and the open fields together, without a table block.
         // The second reply answers the positioning that follows, with a result code before the
         // state. The first puts the clone on position 3, the second on 2.
         return std::vector<std::string>{"04000000 06000000 -- the clone: cursor 6\n" +
                                             self.OpenReplyHex(band, false, kStateOnThree),
                                         std::string("02000000 0000 -- result 0\n") + kStateReply};
       },
       [](int64_t, TDataCursor& cursor, TDataDirectory&) {
         std::unique_ptr<TDataCursor> clone = cursor.Clone();
         EXPECT_EQ(clone->RemoteId(), 6u);
         // Placed on the source's record by the positioning that followed.
         EXPECT_EQ(clone->GetRecNo(), 2);
         // No table block came with the clone, so the fields are those known from the source's
         // open.
         EXPECT_EQ(clone->GetFieldCount(), 2);
       }},
      {"FindReadsFoundTheStateAndTheRecord", kRemoteBands,
       [](int64_t, const ScriptedCursorFixture&) {
         // The order is the found flag, the state, then the record. The record's 26 bytes (1a) are
         // 9 in front of the fields, 1 + 11 for Name and 1 + 4 for Num.
         return std::vector<std::string>{std::string("01000000 01 -- found\n") + kStateOnThree + R"(
           1a000000 00 06000000 06000000 01 6e33 000000000000000000 01 03000000  -- record "n3", Num 3
         )"};
       },
       [](int64_t, TDataCursor& cursor, TDataDirectory&) {
         const Bytes key = GoldenHex("0180000003");
         Bytes found(cursor.RecordBufferSize());
         EXPECT_TRUE(cursor.Find(true, key.data(), found.data(), 0, false, 1));
         // The record must arrive unchanged, the 9 bytes in front of the fields included.
         EXPECT_EQ(found, GoldenHex("00 06000000 06000000 01 6e33 000000000000000000 01 03000000"));
         EXPECT_EQ(cursor.GetRecNo(), 3);
       }},
      {"SetIndexNameReadsTheIndexBeforeTheState", kRemoteBands,
       [](int64_t, const ScriptedCursorFixture&) {
         // The index number comes before the state because the width of the state's key depends on
         // it: 4 bytes in record order, where the primary index on Num has 5.
         return std::vector<std::string>{R"(
           01000000 ff                 -- index 255: record order
           04000000 04000000 04000000 05000000 04000000 03000000
           04000000 07000000 04000000 0c000000 08000000 00000000b72a2541 04000000 03000000
           04000000 05000000           -- key: record number 5, the width of record order
           01000000 00 01000000 00
         )"};
       },
       [](int64_t, TDataCursor& cursor, TDataDirectory&) {
         cursor.SetIndexName("ByName");
         // ByName was asked for, but the reply says 255: the cursor goes by the index in the
         // reply, not by the name it sent.
         EXPECT_TRUE(cursor.IsRecordOrder());
         EXPECT_EQ(cursor.GetRecNo(), 4);
         EXPECT_EQ(cursor.GetBookmark(), GoldenHex("05000000"));
       }},
      {"TextIndexParamsReadTheWordsAndSets", BandsFrom(30400),
       [](int64_t, const ScriptedCursorFixture&) {
         return std::vector<std::string>{R"(
           04000000 02000000           -- two stop words
           01000000 61 02000000 616e   -- "a", "an"
           02000000 202c               -- space characters: blank, comma
           01000000 2d                 -- include characters: hyphen
         )"};
       },
       [](int64_t, TDataCursor& cursor, TDataDirectory&) {
         // This call fetches the words and both character sets with one request; only one reply is
         // scripted, so the two sets below must come from it as well.
         const TLanguageStringList& words = cursor.GetStopWords();
         // Stops the check here on a wrong count, so that the two entries below are not read
         // outside the list.
         ASSERT_EQ(words.Count(), 2);
         EXPECT_EQ(words.Strings(0), "a");
         EXPECT_EQ(words.Strings(1), "an");
         EXPECT_EQ(CharSetToString(cursor.GetSpaceChars()), " ,");
         EXPECT_EQ(CharSetToString(cursor.GetIncludeChars()), "-");
       }},
      {"GetDataHeaderReadsTheHeaderOfAClosedCursor", kRemoteBands,
       [](int64_t, const ScriptedCursorFixture&) {
         // The first, empty reply answers the close, the second the header request. Its length 7f
         // is 127 bytes.
         return std::vector<std::string>{"", "7f000000 {header} -- the data header"};
       },
       [](int64_t, TDataCursor& cursor, TDataDirectory&) {
         // Once the cursor is closed, GetDataHeader has to ask the server, so the field count
         // checked below is read from the scripted header.
         cursor.Close();
         const TDataHeader header = cursor.GetDataHeader();
         EXPECT_EQ(header.FieldCount, 2);
       }},
      {"AStateKeyOfAnotherWidthRaises15002", kRemoteBands,
       [](int64_t, const ScriptedCursorFixture&) {
         return std::vector<std::string>{R"(
           04000000 03000000 04000000 06000000 04000000 03000000
           04000000 07000000 04000000 0c000000 08000000 00000000b72a2541 04000000 03000000
           04000000 80000003           -- a key one byte short
           01000000 00 01000000 00
         )"};
       },
       [](int64_t, TDataCursor& cursor, TDataDirectory&) {
         // The cursor is on the primary index, whose key on Num takes 5 bytes. The state brings 4,
         // and the cursor must raise an error instead of taking the short key as its place.
         EXPECT_EQ(RaisedCode([&] { cursor.SetToRecNo(3); }), KORVEL_UNCOMPRESS);
       }},
  };
}

}  // namespace

// Opens a cursor on the scripted open reply, lets the case provoke its requests and checks what
// was read, once for each band and transport.
TEST_P(RemoteCursorRepliesTest, ReplyIsReadAsWritten) {
  const CursorReplyCase& c = GetParam();
  for (int64_t band : c.bands) {
    for (bool lan : {true, false}) {
      // The bands share one test, so a failure inside the case's check is reported with the band
      // and transport it happened in.
      SCOPED_TRACE(std::to_string(band) + (lan ? " LAN" : " Internet"));
      std::vector<std::vector<ScriptedMessage>> more;
      // Wraps each reply in a list of its own: one list of messages for each request after the
      // open.
      for (const std::string& hex : c.replies(band, *this)) more.push_back({Reply(hex)});
      // The first open of the directory carries the table block in all bands; only later opens and
      // clones may go without it.
      Open(band, OpenReplyHex(band, true), more, lan);
      c.check(band, *cursor, *sales);
      // Ends the session of this round, so the next band starts with a new open and no table known
      // from before.
      Close();
    }
  }
}

// GoldenRequestName names the tests here as it does for the frame rows, so a single case can be
// picked by name.
INSTANTIATE_TEST_SUITE_P(Replies, RemoteCursorRepliesTest, ::testing::ValuesIn(CursorReplyCases()),
                         GoldenRequestName());
