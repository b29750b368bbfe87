// Every request of a remote cursor's records, locks, filters, blobs and restructure,
// byte for byte in every server band and on both transports, against frames written
// out by hand. Then the replies of these requests, written by hand and served by a
// scripted server: records with their results and states, a cloned record's blobs,
// blocks of records, bookmarks, filter handles, and every blob reply of both blob
// generations; the read-ahead store kept across a blob request.

#include <gtest/gtest.h>


#include <memory>
#include <string>
#include <vector>

#include "engine/expr/ExpressionImage.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TTableRestructureParams.h"
#include "engine/storage/tests/RecordsFixture.h"
#include "engine/storage/tests/RemoteCannedReplies.h"
#include "engine/storage/tests/RemoteGoldenRequests.h"
#include "engine/storage/tests/ScriptedCursorFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

using Bytes = std::vector<uint8_t>;

// Field numbers count from 1: Name is 1, Num 2 and Notes 3, which is the 0300 of the blob frames.
constexpr int kNotes = 3;

// A logged-in session with "Sales" open (server handle 1) and a cursor open on People
// (server cursor 1): Name string(10), Num integer (the primary index), Notes memo,
// and ByName; one record, "ab" with Num 1, in slot 1.
struct RecordContext : RemoteFrameContext {
  // Released in Closing, before the session closes the directory that the cursor was made on.
  std::unique_ptr<TDataCursor> cursor;
};

using Row = GoldenRequest<RecordContext>;

// The 35-byte record of slot 1 as the server hands it out.
const char* const kRecordOne = R"(
  00 01000000 01000000        -- not deleted, slot 1, record id 1
  01 6162 000000000000000000  -- Name "ab"
  01 01000000                 -- Num 1
  00 0000000000000000         -- Notes null
)";

// A new record "cd" with Num 2, not posted yet.
const char* const kRecordTwo = R"(
  00 00000000 00000000
  01 6364 000000000000000000  -- Name "cd"
  01 02000000                 -- Num 2
  00 0000000000000000
)";

// The state of cursor 1 on record 1 (27 bytes).
const char* const kStateOnOne = R"(
  04000000 01000000           -- cursor 1
  05000000 0180000001         -- key: Num 1
  01000000 00                 -- at beginning
  01000000 00                 -- at end
)";

// Puts the 27 state bytes (8 + 9 + 5 + 5) between a frame's header and its remaining fields. The
// state text starts and ends with a line break, so a trailing remark in the header ends before it
// and the rest starts on a fresh line.
std::string WithState(const std::string& header, const std::string& rest = "") { return header + kStateOnOne + rest; }

Bytes RecordOne() { return GoldenHex(kRecordOne); }

// Record 1 read, the cursor on it.
Bytes ReadFirst(RecordContext& c) {
  Bytes record(c.cursor->RecordBufferSize());
  // The position comes first: the requests that follow then send the state written out in
  // kStateOnOne.
  c.cursor->SetToRecNo(1);
  EXPECT_EQ(c.cursor->GetCurrentRecord(record.data(), false), 0);
  return record;
}

bool OddNumber(void*, TDataCursor&, const uint8_t* record, int32_t) {
  int32_t number = 0;
  // Num's value starts at offset 22: 9 bytes of deleted flag, slot and record id, 12 of Name (a
  // flag and 11 text bytes), then Num's own flag byte. Copying avoids reading an integer at an
  // unaligned address.
  std::memcpy(&number, record + 9 + 13, 4);
  // Comparing with 0 rather than 1 keeps negative odd numbers in: -3 % 2 is -1.
  return number % 2 != 0;
}

// A filter "Num > 0" with every option that travels set; the frame's lengths follow
// the image of its expression.
void AddImageFilter(RecordContext& c, bool argumentImage) {
  // The test server reads only the image with argument lists: the older one is
  // answered by hand (handle 5, optimisation level 0).
  if (!argumentImage) CannedReply(REQUEST_ADDEXPRFILTER, std::string("\4\0\0\0\5\0\0\0\1\0\0\0\0", 13));
  // RunAfterOthers stays at its default, which the frames show as 00 next to 01 for the estimates.
  // CountKeys is set for all bands but adds a field only from 31100 on.
  TFilterOptions options;
  options.UseEstimates = true;
  options.CountKeys = true;
  c.cursor->SetToRecNo(1);
  TFilter* filter = c.cursor->AddFilter(std::string("Num > 0"), options);
  ByteBuffer image;
  // The part has to use the image form that the client sends in the row's bands: below 30400 that
  // is the one without argument lists.
  if (argumentImage) {
    SaveExpressionWithArguments(filter->Expression(), image);
  } else {
    SaveExpression(filter->Expression(), image);
  }
  const uint32_t n = static_cast<uint32_t>(image.size());
  c.parts["image"] = Bytes(image.begin(), image.end());
  // 35 bytes surround the image: 8 for the cursor, 8 for the image size, 4 for the image's length
  // word and 5 for each of three flags. The count keys flag makes it 40, and the total adds the 10
  // header bytes. An image of 100 bytes gives body 135 and total 145, or 140 and 150 with count
  // keys.
  for (const auto& [name, value] : {std::pair{"imageSize", n}, std::pair{"total35", 10 + 35 + n},
                                    std::pair{"body35", 35 + n}, std::pair{"total40", 10 + 40 + n},
                                    std::pair{"body40", 40 + n}}) {
    c.parts[name] = GoldenU32(value);
  }
}

// The image size stands here twice: as the value of a field of its own and as the length word of
// the image field.
const char* const kImageFilterHead = R"(
  04000000 01000000           -- cursor 1
  04000000 {imageSize}        -- image size
  {imageSize} {image}         -- the expression image
  01000000 01                 -- the filter owns its expression
  01000000 00                 -- run after others
  01000000 01                 -- use estimates
)";

// Takes a bare cursor so that the reply tests, which have no RecordContext, can add the same
// filter. The run-after and estimates flags are the reverse of the image filter's, so if the
// client mixed them up, the frames would show it.
TFilter* AddOddFilterTo(TDataCursor& cursor) {
  TFilterOptions options;
  options.RunAfterOthers = true;
  options.CountKeys = true;
  return cursor.AddFilter(TFilter::TCallback(OddNumber), options);
}

TFilter* AddOddFilter(RecordContext& c) { return AddOddFilterTo(*c.cursor); }

// The handle the server gave a filter, as a field's bytes.
void NoteHandle(RecordContext& c, const TFilter* filter) {
  // The server chooses the handle, so the expected frame can't spell it out. The filter must have
  // been added before, since the reply to that brings the handle. CheckRow fills the parts into
  // the hex after send has run, so noting it inside send is early enough.
  c.parts["handle"] = GoldenU32(filter->RemoteHandle());
}

// Record 1 read and its memo opened for writing; the record after the open is the
// part "opened".
Bytes OpenNotes(RecordContext& c) {
  Bytes record = ReadFirst(c);
  // The last argument, 2, asks for writing. The open changes the record in place, and this changed
  // record is what later blob calls have to pass.
  EXPECT_EQ(c.cursor->OpenBlob(kNotes, record.data(), false, nullptr, false, false, 2), 0);
  // Copied before the row's own blob call, whose reply may change the record again, as a put or a
  // truncate does.
  c.parts["opened"] = record;
  return record;
}

// These are 53 bytes (8 + 6 + 39), to which a blob request adds its own fields. A put of 3 bytes
// adds 8 + 8 + 7 + 5 and so reaches its body length of 81.
const char* const kBlobAddress = R"(
  04000000 01000000           -- cursor 1
  02000000 0300               -- field 3
  23000000 {opened}           -- the record, its memo open on the server
)";

// The new record as it travels with an append. The memo's first word ffffffff is -1, and the flag
// before it is 01 because the memo has content.
Bytes PostedMemoRecord() {
  return GoldenHex(R"(
    00 00000000 00000000
    01 6364 000000000000000000
    01 02000000
    01 ffffffff 00000000        -- Notes: the server's blob 1, negated
  )");
}

// The People definition as it stands, with new values for what a restructure sends.
TTableRestructureParams RestructureDefinition(RecordContext& c) {
  // Starting from the open table keeps the field and index images those of People; what differs is
  // set below.
  TTableRestructureParams params = CurrentDefinition(*c.cursor);
  TTableCreateParams& definition = params.Definition;
  // Two different values, because the frame carries the minor version before the major one: 0400,
  // then 0300.
  definition.UserMajor = 3;
  definition.UserMinor = 4;
  definition.Description = "r";
  definition.SpaceChars.set(' ');
  params.LastAutoInc = 9;
  params.NoBackup = true;
  params.ServerOptions = {1, 2};
  for (int n = 0; n < 3; ++n) {
    Bytes image(kFieldDescriptorSize);
    // An image is 768 bytes, the length word 00030000 of the frame. It is taken from the very
    // definition that the request sends, so a change to the People fields doesn't need new hex for
    // it.
    definition.Fields[static_cast<size_t>(n)].SaveToImage(image.data());
    c.parts["field" + std::to_string(n + 1)] = image;
  }
  // Entry 0 is the primary index, entry 1 is ByName, and the text index has a fixed entry of its
  // own, which the frames contain from band 30400 on.
  for (int i : {0, 1, static_cast<int>(kTextIndex)}) {
    // A definition names no pages: the new table's indexes are built anew.
    definition.Indexes[static_cast<size_t>(i)].RootPage = 0;
    Bytes image(kIndexDescriptorSize);
    WriteIndexDescriptor(definition.Indexes[static_cast<size_t>(i)], image.data());
    c.parts[i == kTextIndex ? "textIndex" : "index" + std::to_string(i)] = image;
  }
  return params;
}

// A restructure runs on a closed exclusive cursor.
void Restructure(RecordContext& c) {
  // Taken while the cursor is still open, since the definition is read from it; the parts for the
  // hex are filled on the way.
  const TTableRestructureParams params = RestructureDefinition(c);
  c.cursor->Close();
  c.cursor->SetExclusive(true);
  c.cursor->RestructureTable(params);
}

// The fields up to the field count take 73 bytes, the three field images 3 x 772, the index count
// 5 and the two index images 2 x 124, together 2642. With the 28 bytes of the tail the body is
// 2670.
const char* const kRestructureHead = R"(
  04000000 01000000           -- cursor 1
  06000000 50656f706c65       -- "People"
  01000000 00                 -- in memory
  02000000 0000               -- language id
  02000000 0000               -- sort id
  02000000 0400               -- user minor version 4
  02000000 0300               -- user major version 3
  01000000 00                 -- encrypted
  00000000                    -- password ""
  01000000 72                 -- description "r"
  02000000 0002               -- blob block size 512
  02000000 0300               -- field count 3
  00030000 {field1} 00030000 {field2} 00030000 {field3}
  01000000 01                 -- secondary index count
  78000000 {index0} 78000000 {index1}
)";

// These 124 + 8 + 5 + 4 = 141 bytes go between head and tail and are the whole difference between
// the two restructure frames: 2670 + 141 = 2811.
const char* const kRestructureTextIndex = R"(
  78000000 {textIndex}        -- the text index descriptor
  04000000 ffffffff           -- no stop-word list: -1
  01000000 20                 -- space characters: blank
  00000000                    -- include characters: none
)";

// Kept apart from the head because the text index fields come in between in the newer bands.
const char* const kRestructureTail = R"(
  01000000 01                 -- record-order primary allowed
  04000000 09000000           -- last auto-increment value 9
  01000000 01                 -- no backup
  01000000 01 01000000 02     -- the two server options
)";

// The hex of a row is a complete message, header included, so a changed field also needs new total
// and body lengths. CheckRow compares the last message received with the row's code: send may make
// other requests on the way, as long as its last one with that code is the one written out here.
std::vector<Row> RecordRows() {
  const std::vector<int64_t> all = kRemoteBands;
  // Band 31100 divides the blob rows. Before it, put, get, truncate and size are requests to the
  // server; from it on, changed blobs travel with the append or modify of their record.
  const std::vector<int64_t> serverBlobs = BandsBefore(31100);
  const std::vector<int64_t> localBlobs = BandsFrom(31100);
  const std::string recordOne = std::string("23000000") + kRecordOne;
  const std::string recordTwo = std::string("23000000") + kRecordTwo;
  return {
      // --- Records ---
      {"GetCurRecordForEdit", all, REQUEST_GETCURRECORD,
       [](RecordContext& c) {
         // ReadFirst sends a request with this same code but without the lock. The second one, for
         // edit, is the one compared.
         Bytes record = ReadFirst(c);
         c.cursor->GetCurrentRecord(record.data(), true);
       },
       WithState("51000000 1800 47000000 -- total 81, REQUEST_GETCURRECORD, body 71",
                 recordOne + "-- the caller's copy\n 01000000 01 -- lock for edit")},
      {"GetCurRecordWithoutBuffer", all, REQUEST_GETCURRECORD,
       [](RecordContext& c) {
         // With no buffer the record is a bare length word of 0, so the body is 27 + 4 + 5 = 36.
         c.cursor->SetToRecNo(1);
         c.cursor->GetCurrentRecord(nullptr, false);
       },
       WithState("2e000000 1800 24000000 -- total 46, body 36",
                 "00000000 -- no buffer: an empty field\n 01000000 00 -- no lock")},
      {"CloneCurRecord", all, REQUEST_CLONECURRECORD,
       [](RecordContext& c) {
         Bytes record(c.cursor->RecordBufferSize());
         c.cursor->SetToRecNo(1);
         c.cursor->CloneCurrentRecord(record.data());
       },
       WithState("25000000 1900 1b000000 -- total 37, REQUEST_CLONECURRECORD, body 27")},
      {"GetNextRecord", all, REQUEST_GETNEXTRECORD,
       [](RecordContext& c) {
         // The count travels with the request. The prior row uses 3 instead of 10, so a number
         // built into the client would show.
         c.cursor->SetRemoteReadAhead(10);
         c.cursor->SetToRecNo(1);
         c.cursor->GetNextRecord(nullptr);
       },
       WithState("2d000000 1a00 23000000 -- total 45, REQUEST_GETNEXTRECORD, body 35",
                 "04000000 0a000000 -- read-ahead count 10")},
      {"GetPriorRecord", all, REQUEST_GETPRIORRECORD,
       [](RecordContext& c) {
         c.cursor->SetRemoteReadAhead(3);
         c.cursor->SetToRecNo(1);
         c.cursor->GetPriorRecord(nullptr);
       },
       WithState("2d000000 1b00 23000000 -- REQUEST_GETPRIORRECORD", "04000000 03000000 -- read-ahead count 3")},
      {"ReadRecordBlock", all, REQUEST_READRECORDBLOCK,
       [](RecordContext& c) {
         c.cursor->SetToRecNo(1);
         // Goes in as the number of records wanted and comes back as the number delivered. The
         // block has room for the 4 asked for.
         int32_t count = 4;
         Bytes block(4u * c.cursor->RecordBufferSize());
         c.cursor->ReadRecordBlock(count, block.data());
       },
       WithState("2d000000 7b00 23000000 -- REQUEST_READRECORDBLOCK", "04000000 04000000 -- count 4")},
      {"AppendRecord", serverBlobs, REQUEST_APPENDRECORD,
       [](RecordContext& c) {
         // The position on record 1 is there for the state that the frame starts with. The new
         // record itself has slot and record id 0.
         c.cursor->SetToRecNo(1);
         Bytes record = GoldenHex(kRecordTwo);
         c.cursor->AppendRecord(record.data(), true);
       },
       WithState("51000000 1c00 47000000 -- total 81, REQUEST_APPENDRECORD, body 71",
                 recordTwo + "01000000 01 -- reposition")},
      {"AppendRecordWithEmptyBlobPost", localBlobs, REQUEST_APPENDRECORD,
       [](RecordContext& c) {
         // From 31100 on a count of changed blobs follows even when it is 0, so the body is 71 + 8
         // = 79.
         c.cursor->SetToRecNo(1);
         Bytes record = GoldenHex(kRecordTwo);
         c.cursor->AppendRecord(record.data(), false);
       },
       WithState("59000000 1c00 4f000000 -- total 89, body 79",
                 recordTwo + "01000000 00 -- no reposition\n 04000000 00000000 -- no blobs changed")},
      {"AppendRecordWithBlobPost", localBlobs, REQUEST_APPENDRECORD,
       [](RecordContext& c) {
         c.cursor->SetToRecNo(1);
         Bytes record = GoldenHex(kRecordTwo);
         // The bytes put here reach the server with the append: behind the count 1 come the blob's
         // handle, size and bytes. They add 8 + 8 + 7 to the 79 of the empty blob post, which
         // makes 102.
         ASSERT_EQ(c.cursor->OpenBlob(kNotes, record.data(), false, nullptr, false, false, 2), 0);
         ASSERT_EQ(c.cursor->PutBlob(kNotes, record.data(), false, 3, reinterpret_cast<const uint8_t*>("xyz"), 0), 0);
         c.parts["posted"] = PostedMemoRecord();
         c.cursor->AppendRecord(record.data(), true);
       },
       WithState("70000000 1c00 66000000 -- total 112, body 102", R"(
         23000000 {posted}           -- the record, its memo under the server's handle
         01000000 01                 -- reposition
         04000000 01000000           -- one blob changed
         04000000 01000000           -- server handle 1
         04000000 03000000           -- size 3
         03000000 78797a             -- "xyz"
       )")},
      {"ModifyRecord", serverBlobs, REQUEST_MODIFYRECORD,
       [](RecordContext& c) {
         Bytes record = ReadFirst(c);
         // Reads the record again with the lock, so that the modify has one to release.
         c.cursor->GetCurrentRecord(record.data(), true);
         // Name's text starts at offset 10, behind the 9 head bytes and Name's flag: ab becomes
         // zz, 7a7a in the frame.
         record[10] = 'z';
         record[11] = 'z';
         c.cursor->ModifyRecord(record.data(), true, false);
       },
       WithState("56000000 1d00 4c000000 -- total 86, REQUEST_MODIFYRECORD, body 76", R"(
         23000000 00 01000000 01000000 01 7a7a 000000000000000000 01 01000000 00 0000000000000000
         01000000 01                 -- release the lock
         01000000 00                 -- reposition
       )")},
      {"ModifyRecordWithEmptyBlobPost", localBlobs, REQUEST_MODIFYRECORD,
       [](RecordContext& c) {
         Bytes record = ReadFirst(c);
         record[10] = 'z';
         record[11] = 'z';
         // The two flags are the reverse of those in the row for the older bands, so the two
         // frames together settle which comes first. No lock was taken here, and the frame says to
         // keep it.
         c.cursor->ModifyRecord(record.data(), false, true);
       },
       WithState("5e000000 1d00 54000000 -- total 94, body 84", R"(
         23000000 00 01000000 01000000 01 7a7a 000000000000000000 01 01000000 00 0000000000000000
         01000000 00                 -- keep the lock
         01000000 01                 -- reposition
         04000000 00000000           -- no blobs changed
       )")},
      {"CancelRecord", BandsFrom(30900), REQUEST_CANCELRECORD,
       [](RecordContext& c) {
         Bytes record = ReadFirst(c);
         c.cursor->GetCurrentRecord(record.data(), true);
         // The frame names the cursor and nothing else: no state and no record number, so its body
         // is 8 bytes.
         c.cursor->CancelRecord();
       },
       "12000000 7c00 08000000 -- REQUEST_CANCELRECORD\n 04000000 01000000 -- cursor 1"},
      {"CancelRecordUnlocksBeforeCancelRequests", BandsBefore(30900), REQUEST_WRITEUNLOCKRECORD,
       [](RecordContext& c) {
         Bytes record = ReadFirst(c);
         c.cursor->GetCurrentRecord(record.data(), true);
         // In these bands the same call unlocks the record instead, and the frame is that of a
         // plain unlock of record 1. The count of 0 makes sure that the newer request wasn't sent
         // as well.
         c.cursor->CancelRecord();
         EXPECT_EQ(c.server->CountReceived(REQUEST_CANCELRECORD), 0);
       },
       WithState("2d000000 2a00 23000000 -- total 45, REQUEST_WRITEUNLOCKRECORD, body 35",
                 "04000000 01000000 -- record 1")},
      {"WriteUnlockRecord", all, REQUEST_WRITEUNLOCKRECORD,
       [](RecordContext& c) {
         Bytes record = ReadFirst(c);
         c.cursor->GetCurrentRecord(record.data(), true);
         // The argument is a record number, sent behind the state. The read for edit before it
         // took the lock.
         c.cursor->UnlockRecord(1);
       },
       WithState("2d000000 2a00 23000000", "04000000 01000000 -- record 1")},
      {"DeleteRecord", all, REQUEST_DELETERECORD,
       [](RecordContext& c) {
         const Bytes record = ReadFirst(c);
         // The caller's whole record travels, not just its number: 27 + 39 + 5 = 71 bytes of body.
         c.cursor->DeleteRecord(record.data(), true);
       },
       WithState("51000000 1e00 47000000 -- total 81, REQUEST_DELETERECORD, body 71",
                 recordOne + "01000000 01 -- reposition")},
      {"SetToBookmark", all, REQUEST_SETTOBOOKMARK,
       [](RecordContext& c) { c.cursor->SetToBookmark(GoldenHex("0180000001"), true, false); },
       R"(
         25000000 2200 1b000000      -- total 37, REQUEST_SETTOBOOKMARK, body 27
         04000000 01000000           -- cursor 1
         05000000 0180000001         -- bookmark: Num 1
         01000000 01                 -- accept nearest
         01000000 00                 -- already reading
       )"},
      {"SetToCursor", all, REQUEST_SETTOCURSOR,
       [](RecordContext& c) {
         // The second cursor to be opened gets the server id 2. It has to stand on record 1 as
         // well, because its key and its two end flags are part of the frame.
         TDataCursor other(*c.sales);
         other.SetTableName("People");
         other.Open();
         other.SetToRecNo(1);
         c.cursor->SetToRecNo(1);
         c.cursor->SetToCursor(other);
       },
       WithState("40000000 1700 36000000 -- total 64, REQUEST_SETTOCURSOR, body 54", R"(
         04000000 02000000           -- the other cursor: 2
         05000000 0180000001         -- its key
         01000000 00                 -- its at beginning
         01000000 00                 -- its at end
       )")},
      {"FlushBuffers", all, REQUEST_FLUSHBUFFERS,
       [](RecordContext& c) {
         // Set and unset flags alternate in the order of the frame (shared path, to disk, data,
         // index, blob), so two neighbours exchanged would show.
         c.cursor->FlushBuffers({.DataChanged = true, .BlobChanged = true, .SharedPath = true});
       },
       R"(
         2b000000 1f00 21000000      -- total 43, REQUEST_FLUSHBUFFERS, body 33
         04000000 01000000           -- cursor 1
         01000000 01                 -- force the shared path
         01000000 00                 -- to disk
         01000000 01                 -- data changed
         01000000 00                 -- index changed
         01000000 01                 -- blob changed
       )"},
      // --- Filters ---
      {"AddExprFilterOlderImage", BandsBefore(30400), REQUEST_ADDEXPRFILTER,
       [](RecordContext& c) { AddImageFilter(c, false); },
       std::string("{total35} 4500 {body35} -- REQUEST_ADDEXPRFILTER") + kImageFilterHead},
      {"AddExprFilter", {30400, 30600, 30800, 30900, 31000}, REQUEST_ADDEXPRFILTER,
       [](RecordContext& c) { AddImageFilter(c, true); },
       std::string("{total35} 4500 {body35} -- REQUEST_ADDEXPRFILTER") + kImageFilterHead},
      {"AddExprFilterCountingKeys", BandsFrom(31100), REQUEST_ADDEXPRFILTER,
       [](RecordContext& c) { AddImageFilter(c, true); },
       std::string("{total40} 4500 {body40}") + kImageFilterHead + "01000000 01 -- count keys"},
      {"AddCallbackFilter", BandsBefore(31100), REQUEST_ADDCALLBACKFILTER,
       [](RecordContext& c) { AddOddFilter(c); },
       R"(
         1c000000 4600 12000000      -- total 28, REQUEST_ADDCALLBACKFILTER, body 18
         04000000 01000000           -- cursor 1
         01000000 01                 -- run after others
         01000000 00                 -- use estimates
       )"},
      {"AddCallbackFilterCountingKeys", BandsFrom(31100), REQUEST_ADDCALLBACKFILTER,
       [](RecordContext& c) { AddOddFilter(c); },
       R"(
         21000000 4600 17000000      -- total 33, body 23
         04000000 01000000 01000000 01 01000000 00
         01000000 01                 -- count keys
       )"},
      {"ActivateFilter", all, REQUEST_ACTIVATEFILTER,
       [](RecordContext& c) {
         TFilter* filter = AddOddFilter(c);
         NoteHandle(c, filter);
         // Positioned after the filter was added, so that the state sent with the activation is
         // the one on record 1.
         c.cursor->SetToRecNo(1);
         c.cursor->ActivateFilter(filter);
       },
       WithState("2d000000 4800 23000000 -- total 45, REQUEST_ACTIVATEFILTER, body 35",
                 "04000000 {handle} -- the filter's server handle")},
      {"DeactivateAllFilters", all, REQUEST_DEACTIVATEFILTER,
       [](RecordContext& c) {
         c.cursor->ActivateFilter(AddOddFilter(c));
         // The filter is active by now. Record 1 passes it, its Num being odd, so the cursor can
         // stand there.
         c.cursor->SetToRecNo(1);
         // A null filter means all of them and travels as handle 0.
         c.cursor->DeactivateFilter(nullptr);
       },
       WithState("2d000000 4900 23000000 -- REQUEST_DEACTIVATEFILTER", "04000000 00000000 -- 0: all filters")},
      {"DropFilter", all, REQUEST_DROPFILTER,
       [](RecordContext& c) {
         TFilter* filter = AddOddFilter(c);
         // Noted while the filter is still there; the drop below ends it.
         NoteHandle(c, filter);
         c.cursor->SetToRecNo(1);
         c.cursor->DropFilter(filter);
       },
       WithState("2d000000 4700 23000000 -- REQUEST_DROPFILTER", "04000000 {handle}")},
      {"FilterCallbackAnswer", all, REQUEST_CALLBACKRESPONSE,
       [](RecordContext& c) {
         // The filter is added but not activated: the client runs it because the injected call
         // tells it to.
         AddOddFilter(c);
         // Kind 1 for cursor 1: record 1 and its slot.
         const Bytes call = GoldenHex(std::string("01000000 01 04000000 01000000 23000000") + kRecordOne +
                                      "04000000 01000000");
         // The call is tied to the SETTOEND request, so the client has to answer it while SetToEnd
         // is under way. The string is built from begin and end because the bytes contain zeros,
         // at which a C string would stop.
         c.server->InjectCallbacks(REQUEST_SETTOEND, {{std::string(call.begin(), call.end()), true}});
         c.cursor->SetToEnd();
       },
       "0f000000 4b00 05000000 -- total 15, REQUEST_CALLBACKRESPONSE, body 5\n 01000000 01 -- Num 1 is odd"},
      // --- Blobs kept by the server ---
      {"OpenBlob", serverBlobs, REQUEST_OPENBLOB, [](RecordContext& c) { OpenNotes(c); },
       WithState("61000000 3e00 57000000 -- total 97, REQUEST_OPENBLOB, body 87", R"(
         02000000 0300               -- field 3
         23000000 {one}              -- the record
         01000000 02                 -- open for writing
         01000000 00                 -- the cursor's numbering
         01000000 00                 -- not freed after posting
       )")},
      {"PutBlob", serverBlobs, REQUEST_PUTBLOB,
       [](RecordContext& c) {
         Bytes record = OpenNotes(c);
         // The offset 1 is the last argument but comes before the count in the frame. The count 3
         // is there twice, as a field and as the length word of the data.
         c.cursor->PutBlob(kNotes, record.data(), false, 3, reinterpret_cast<const uint8_t*>("xyz"), 1);
       },
       std::string("5b000000 4200 51000000 -- total 91, REQUEST_PUTBLOB, body 81") + kBlobAddress + R"(
         04000000 01000000           -- offset 1
         04000000 03000000           -- count 3
         03000000 78797a             -- "xyz"
         01000000 00                 -- the cursor's numbering
       )"},
      {"GetBlob", serverBlobs, REQUEST_GETBLOB,
       [](RecordContext& c) {
         Bytes record = OpenNotes(c);
         Bytes data(8);
         int32_t read = 0;
         // The frame reverses the order of the call: offset 2, count 8, then the flag for the
         // table's numbering. This row sets that flag, where the other blob rows leave it at 00.
         c.cursor->GetBlob(kNotes, record.data(), true, read, 8, data.data(), 2);
       },
       std::string("54000000 4100 4a000000 -- total 84, REQUEST_GETBLOB, body 74") + kBlobAddress + R"(
         04000000 02000000           -- offset 2
         04000000 08000000           -- count 8
         01000000 01                 -- the table's numbering
       )"},
      {"TruncateBlob", serverBlobs, REQUEST_TRUNCATEBLOB,
       [](RecordContext& c) {
         Bytes record = OpenNotes(c);
         c.cursor->TruncateBlob(kNotes, record.data(), false, 0);
       },
       std::string("4c000000 4300 42000000 -- total 76, REQUEST_TRUNCATEBLOB, body 66") + kBlobAddress + R"(
         04000000 00000000           -- new size 0
         01000000 00
       )"},
      {"GetBlobSize", serverBlobs, REQUEST_GETBLOBSIZE,
       [](RecordContext& c) {
         Bytes record = OpenNotes(c);
         // Filled from the reply; the row is about the request and doesn't look at it.
         int32_t size = -1;
         c.cursor->GetBlobSize(kNotes, record.data(), false, size);
       },
       std::string("44000000 4400 3a000000 -- total 68, REQUEST_GETBLOBSIZE, body 58") + kBlobAddress +
           "01000000 00 -- the cursor's numbering"},
      {"FreeBlob", serverBlobs, REQUEST_FREEBLOB,
       [](RecordContext& c) {
         Bytes record = OpenNotes(c);
         // The server option 1 comes before the numbering flag in the call and after it in the
         // frame. The two values differ, so the frame shows which is which.
         c.cursor->FreeBlob(kNotes, record.data(), 1, false);
       },
       std::string("49000000 3f00 3f000000 -- total 73, REQUEST_FREEBLOB, body 63") + kBlobAddress + R"(
         01000000 00                 -- the cursor's numbering
         01000000 01                 -- server option
       )"},
      {"FreeAllBlobs", all, REQUEST_FREEALLBLOBS,
       [](RecordContext& c) {
         OpenNotes(c);
         // Also sent in the bands whose cursors keep the blobs themselves, with the same 13 bytes
         // of body: 8 for the cursor and 5 for the flag.
         c.cursor->FreeAllBlobs(true);
       },
       R"(
         17000000 4000 0d000000      -- total 23, REQUEST_FREEALLBLOBS, body 13
         04000000 01000000           -- cursor 1
         01000000 01                 -- all
       )"},
      {"CloseCursorWithAnOpenBlob", all, REQUEST_CLOSECURSOR,
       [](RecordContext& c) {
         OpenNotes(c);
         c.cursor->Close();
         // The server frees the cursor's blobs with it: no request of their own.
         EXPECT_EQ(c.server->CountReceived(REQUEST_FREEALLBLOBS), 0);
       },
       "12000000 1000 08000000 -- REQUEST_CLOSECURSOR\n 04000000 01000000 -- cursor 1"},
      // --- Blobs kept by the cursor ---
      {"OpenBlobIntoTheCursor", localBlobs, REQUEST_OPENBLOB, [](RecordContext& c) { OpenNotes(c); },
       R"(
         4e000000 3e00 44000000      -- total 78, REQUEST_OPENBLOB, body 68: the cursor id, no state
         04000000 01000000           -- cursor 1
         02000000 0300               -- field 3
         23000000 {one}              -- the record
         01000000 02                 -- open for writing
         01000000 00                 -- the cursor's numbering
         01000000 00                 -- not freed after posting
       )"},
      {"FreeBlobOfTheCursor", localBlobs, REQUEST_FREEBLOB,
       [](RecordContext& c) {
         Bytes record = OpenNotes(c);
         // Nothing was put into the memo, so its flag is 00. Its first word still names the blob,
         // as -1, which tells the server what to free.
         c.parts["freed"] = GoldenHex(R"(
           00 01000000 01000000 01 6162 000000000000000000 01 01000000
           00 ffffffff 00000000      -- Notes: the server's blob 1, negated; empty, so null
         )");
         c.cursor->FreeBlob(kNotes, record.data(), 1, false);
       },
       R"(
         49000000 3f00 3f000000      -- total 73, REQUEST_FREEBLOB, body 63
         04000000 01000000 02000000 0300
         23000000 {freed}            -- the record, its memo under the server's handle
         01000000 00 01000000 01
       )"},
      // --- Restructure ---
      {"RestructureTableWithoutTextIndex", BandsBefore(30400), REQUEST_RESTRUCTURETABLE, Restructure,
       std::string("780a0000 3100 6e0a0000 -- total 2680, REQUEST_RESTRUCTURETABLE, body 2670") + kRestructureHead +
           kRestructureTail},
      {"RestructureTable", BandsFrom(30400), REQUEST_RESTRUCTURETABLE, Restructure,
       std::string("050b0000 3100 fb0a0000 -- total 2821, body 2811") + kRestructureHead + kRestructureTextIndex +
           kRestructureTail},
  };
}

// A record takes 35 bytes: 9 of head, 12 for Name, 5 for Num and 9 for the memo. The key on field
// 2 is what states and bookmarks carry, 0180000001 for Num 1. The frames rest on both, so a change
// to this definition means writing them anew.
TTableCreateParams PeopleWithNotes() {
  return Definition({Field("Name", edtString, 10), Field("Num", edtInteger), Field("Notes", edtBlob, 0, edsMemo)},
                    Index("", {2}, true), {Index("ByName", {1}, false)});
}

class RemoteRecordFramesTest : public RemoteFramesTest<RecordContext> {
 protected:
  // CheckRow comes here for each band and transport, with a new folder. A row that appends,
  // changes or deletes records therefore leaves nothing behind for the next run.
  void MakeTables(platform::TempTestFolder& root) override {
    TDataSession* local = CreateSession();
    TDataDirectory* sales = local->OpenDirectory("Make", root.Win("Sales"), false);
    {
      // The inner block ends the cursor's life before FreeSession takes its session away.
      TDataCursor cursor(*sales);
      cursor.SetTableName("People");
      cursor.SetExclusive(true);
      cursor.CreateTable(PeopleWithNotes());
      cursor.Open();
      RecordBuffer record(cursor);
      record.SetText(1, "ab");
      record.SetInt(2, 1);
      // The first record of the empty table gets slot 1 and record id 1, as kRecordOne has them.
      cursor.AppendRecord(record.data(), false);
    }
    FreeSession(local);
  }
  void Opened() override {
    // The first cursor opened in the session gets the server id 1, which the frames have written
    // in. A row that needs another cursor opens it afterwards.
    context.cursor = std::make_unique<TDataCursor>(*context.sales);
    context.cursor->SetTableName("People");
    context.cursor->Open();
    // The frames write the length of a record as 23000000, so with another size none of the record
    // frames could match.
    ASSERT_EQ(context.cursor->RecordBufferSize(), 35);
    // Taken from the handwritten bytes and not from a read, so the rows using it also check the
    // record that the client sends.
    context.parts["one"] = RecordOne();
  }
  void Closing() override {
    // Stop comes here at the end of each run and once more from TearDown, when the cursor is gone
    // already; resetting an empty pointer does nothing. Canned replies are cleared so that one
    // left over can't answer a request of the next run.
    ClearCannedReplies();
    context.cursor.reset();
  }
};

}  // namespace

TEST_P(RemoteRecordFramesTest, RequestMatchesItsFrame) { CheckRow(); }

INSTANTIATE_TEST_SUITE_P(Requests, RemoteRecordFramesTest, ::testing::ValuesIn(RecordRows()), GoldenRequestName());

namespace {

// The state of a reply on record 1: position 1, slot 1, one record; the table's counts.
const char* const kStateReplyOnOne = R"(
  04000000 01000000 04000000 01000000 04000000 01000000   -- position, slot, record count
  04000000 01000000 04000000 01000000                     -- slot count, last auto-increment
  08000000 00000000b72a2541 04000000 01000000             -- last update, table record count
  05000000 0180000001 01000000 00 01000000 00             -- key Num 1, at beginning, at end
)";

// Record 1 with a memo stored from block 7 (blob identifier 1).
const char* const kRecordWithMemo = R"(
  00 01000000 01000000 01 6162 000000000000000000 01 01000000
  01 07000000 01000000        -- Notes: first block 7, blob identifier 1
)";

// The test builds the reply to the open itself; the strings in replies then answer the requests of
// check, one string per request. The check has to make its requests in just that order, and a call
// that should be served without the server has no string.
struct RecordReplyCase {
  std::string name;
  std::vector<int64_t> bands;
  std::vector<std::string> replies;  // after the open, in hex
  std::function<void(TDataCursor&, ScriptedRemoteServer&)> check;
};

// Found by googletest through the namespace of the type. Without it a failing case would be
// printed as raw bytes.
void PrintTo(const RecordReplyCase& c, std::ostream* out) { *out << c.name; }

// The code is two bytes, low byte first. The line break at the end is needed: without it the
// remark would swallow whatever is appended behind it.
std::string Result(const char* code) { return std::string("02000000 ") + code + " -- result\n"; }

std::vector<RecordReplyCase> RecordReplyCases() {
  const std::string one = std::string("23000000") + kRecordOne;
  const std::string withMemo = std::string("23000000") + kRecordWithMemo;
  return {
      {"GetCurRecordReadsResultStateAndRecord", kRemoteBands, {Result("0000") + kStateReplyOnOne + one},
       [](TDataCursor& cursor, ScriptedRemoteServer&) {
         Bytes record(cursor.RecordBufferSize());
         EXPECT_EQ(cursor.GetCurrentRecord(record.data(), true), 0);
         EXPECT_EQ(record, RecordOne());
         // Position and record count were in the state part of the same reply; the script has no
         // further one to ask for them.
         EXPECT_EQ(cursor.GetRecNo(), 1);
         EXPECT_EQ(cursor.GetRecordCount(), 1);
         // Locked for edit under the pessimistic protocol: noted here, no request.
         EXPECT_EQ(cursor.LockedRecord(), 1);
       }},
      {"GetCurRecordHandsOnItsResult", kRemoteBands,
       {Result("0122 -- 8705: the end of the view") + kStateReplyOnOne + one},
       [](TDataCursor& cursor, ScriptedRemoteServer&) {
         Bytes record(cursor.RecordBufferSize());
         // The bytes 0122 are 0x2201, which is 8705. The code is handed on unchanged, and although
         // the lock was asked for, none is noted below.
         EXPECT_EQ(cursor.GetCurrentRecord(record.data(), true), 8705);
         EXPECT_EQ(cursor.LockedRecord(), 0);
       }},
      {"CloneCurRecordTakesTheBlobsAlong", BandsFrom(31100),
       {Result("0000") + kStateReplyOnOne + withMemo + "04000000 03000000 -- size 3\n 03000000 78797a -- xyz"},
       [](TDataCursor& cursor, ScriptedRemoteServer&) {
         Bytes record(cursor.RecordBufferSize());
         EXPECT_EQ(cursor.CloneCurrentRecord(record.data()), 0);
         // The memo's text came behind the record in the single scripted reply, so reading it
         // can't need a request.
         EXPECT_EQ(cursor.MemoFieldText(cursor.GetFieldDesc(kNotes), record.data()), "xyz");
       }},
      {"CloneCurRecordWithoutBlobsBefore31100", BandsBefore(31100), {Result("0000") + kStateReplyOnOne + withMemo},
       [](TDataCursor& cursor, ScriptedRemoteServer&) {
         Bytes record(cursor.RecordBufferSize());
         EXPECT_EQ(cursor.CloneCurrentRecord(record.data()), 0);
         // In these bands the reply ends with the record, whose memo field still holds block 7 and
         // identifier 1 as sent.
         EXPECT_EQ(record, GoldenHex(kRecordWithMemo));
       }},
      {"ReadRecordBlockReadsTheCountAndTheRecords", kRemoteBands,
       {Result("0000") + kStateReplyOnOne + "04000000 02000000 -- two records\n 46000000" + kRecordOne + kRecordWithMemo},
       [](TDataCursor& cursor, ScriptedRemoteServer&) {
         // Asks for 3 records and gets 2: the length word 46000000 is 70, twice 35 bytes. The last
         // 35 bytes of the block are left out of the comparison.
         int32_t count = 3;
         Bytes block(3u * cursor.RecordBufferSize());
         EXPECT_EQ(cursor.ReadRecordBlock(count, block.data()), 0);
         EXPECT_EQ(count, 2);
         Bytes both = RecordOne();
         const Bytes memo = GoldenHex(kRecordWithMemo);
         both.insert(both.end(), memo.begin(), memo.end());
         EXPECT_EQ(Bytes(block.begin(), block.begin() + 70), both);
       }},
      {"SetToBookmarkReadsFoundAndTheState", kRemoteBands, {std::string("01000000 00 -- not found\n") + kStateReplyOnOne},
       [](TDataCursor& cursor, ScriptedRemoteServer&) {
         // This reply starts with a found flag where others have a result code. Not found makes
         // the call return false, yet the state behind the flag is taken over, as the record
         // number shows.
         EXPECT_FALSE(cursor.SetToBookmark(GoldenHex("0180000009"), true, false));
         EXPECT_EQ(cursor.GetRecNo(), 1);
       }},
      {"FilterRepliesGiveHandleAndLevel", BandsFrom(30400),
       {"04000000 07000000 -- handle 7\n 01000000 02 -- optimisation level 2", "04000000 08000000 -- handle 8"},
       [](TDataCursor& cursor, ScriptedRemoteServer&) {
         // The reply for an expression filter has a handle and a level; the one for the callback
         // filter below has a handle alone.
         TFilter* image = cursor.AddFilter(std::string("Num > 0"), TFilterOptions{});
         EXPECT_EQ(image->RemoteHandle(), 7u);
         EXPECT_EQ(image->OptimizationLevel(), 2);
         EXPECT_EQ(AddOddFilterTo(cursor)->RemoteHandle(), 8u);
       }},
      {"ServerBlobRepliesBefore31100", BandsBefore(31100),
       {Result("0000") + withMemo + kStateReplyOnOne,        // open
        Result("0000") + "04000000 05000000 -- 5 bytes\n 05000000 68656c6c6f -- hello",  // get
        Result("0000") + withMemo,                          // put
        Result("0000") + one,                               // truncate
        Result("0000") + "04000000 00000000 -- size 0",     // size
        Result("0000") + one},                              // free
       [](TDataCursor& cursor, ScriptedRemoteServer&) {
         Bytes record = RecordOne();
         // The six calls below follow the order of the six replies. The open replaces the caller's
         // record with the one from its reply, and the later calls pass that on.
         EXPECT_EQ(cursor.OpenBlob(kNotes, record.data(), false, nullptr, false, false, 2), 0);
         EXPECT_EQ(record, GoldenHex(kRecordWithMemo));
         Bytes data(8);
         int32_t read = 0;
         EXPECT_EQ(cursor.GetBlob(kNotes, record.data(), false, read, 8, data.data(), 0), 0);
         // 8 bytes were asked for and 5 came, so read tells how much of the buffer is filled.
         EXPECT_EQ(read, 5);
         EXPECT_EQ(std::string(data.begin(), data.begin() + 5), "hello");
         EXPECT_EQ(cursor.PutBlob(kNotes, record.data(), false, 1, reinterpret_cast<const uint8_t*>("!"), 5), 0);
         EXPECT_EQ(cursor.TruncateBlob(kNotes, record.data(), false, 0), 0);
         // The truncate reply brought the record with a null memo, and the caller's buffer has
         // taken it over.
         EXPECT_EQ(record, RecordOne());
         // Starts at -1, so the 0 checked below must have come from the reply.
         int32_t size = -1;
         EXPECT_EQ(cursor.GetBlobSize(kNotes, record.data(), false, size), 0);
         EXPECT_EQ(size, 0);
         EXPECT_EQ(cursor.FreeBlob(kNotes, record.data(), 1, false), 0);
       }},
      {"BlobRepliesIntoTheCursorFrom31100", BandsFrom(31100),
       {Result("0000") + R"(
          23000000 00 01000000 01000000 01 6162 000000000000000000 01 01000000
          01 fdffffff 01000000      -- Notes: the server's blob 3, negated
          04000000 05000000 05000000 68656c6c6f   -- size 5, "hello"
        )",
        Result("0000")},
       [](TDataCursor& cursor, ScriptedRemoteServer& server) {
         Bytes record = GoldenHex(kRecordWithMemo);
         EXPECT_EQ(cursor.OpenBlob(kNotes, record.data(), false, nullptr, false, false, 2), 0);
         Bytes data(8);
         int32_t read = 0;
         // Only the open and the free have a reply in the script: hello came with the open, and
         // this read is served from the cursor's copy.
         EXPECT_EQ(cursor.GetBlob(kNotes, record.data(), false, read, 5, data.data(), 0), 0);
         EXPECT_EQ(std::string(data.begin(), data.begin() + read), "hello");
         EXPECT_EQ(cursor.FreeBlob(kNotes, record.data(), 1, false), 0);
         // The free named the blob by the server's handle.
         const std::string sent = server.Requests().back().fields[2];  // kept: Requests() hands out a copy
         // Field 2 is the record, behind the cursor id and the field number. The memo's flag is at
         // offset 26 and its first word at 27 to 30; fdffffff is -3, the negated blob 3 of the
         // open reply.
         EXPECT_EQ(Bytes(sent.begin() + 27, sent.begin() + 31), GoldenHex("fdffffff"));
       }},
      {"ReadAheadStoreOutlivesABlobRequest", BandsBefore(31100),
       {Result("0000") + kStateReplyOnOne + one + Result("0000") + kStateReplyOnOne + withMemo,
        Result("0000") + "04000000 00000000 00000000 -- no bytes"},
       [](TDataCursor& cursor, ScriptedRemoteServer& server) {
         // With read-ahead on, the first reply brings two records, each with its own result and
         // state. The blob read in between goes to the server in these bands and must not discard
         // the second record.
         cursor.SetRemoteReadAhead(10);
         Bytes record(cursor.RecordBufferSize());
         EXPECT_EQ(cursor.GetNextRecord(record.data()), 0);
         EXPECT_EQ(record, RecordOne());
         Bytes data(4);
         int32_t read = -1;
         EXPECT_EQ(cursor.GetBlob(kNotes, record.data(), false, read, 4, data.data(), 0), 0);
         EXPECT_EQ(read, 0);
         // The second record comes from the first reply.
         EXPECT_EQ(cursor.GetNextRecord(record.data()), 0);
         EXPECT_EQ(record, GoldenHex(kRecordWithMemo));
         // Had the second record been fetched anew, its request would now be the last one
         // received.
         EXPECT_EQ(server.Requests().back().code, REQUEST_GETBLOB);
       }},
  };
}

class RemoteRecordRepliesTest : public ScriptedCursorFixture, public ::testing::WithParamInterface<RecordReplyCase> {
 protected:
  void SetUp() override {
    // The base set-up goes first. The definition is that of the request tests, so records have the
    // same 35 bytes and the handwritten ones above fit here too.
    ScriptedCursorFixture::SetUp();
    TakeImages(PeopleWithNotes());
  }
};

}  // namespace

TEST_P(RemoteRecordRepliesTest, ReplyIsReadAsWritten) {
  const RecordReplyCase& c = GetParam();
  for (int64_t band : c.bands) {
    for (bool lan : {true, false}) {
      SCOPED_TRACE(std::to_string(band) + (lan ? " LAN" : " Internet"));
      // One inner list for each expected request, holding the single message that answers it.
      std::vector<std::vector<ScriptedMessage>> more;
      for (const std::string& hex : c.replies) more.push_back({Reply(hex)});
      // The open reply depends on the band: from 30800 on it begins with a read-only byte that is
      // left out before. The rest is common to the bands and puts the cursor on record 1 with
      // index 0.
      const std::string open = std::string(band >= 30800 ? "01000000 00 -- read-only\n" : "") +
                               "01000000 00 -- read-only attribute\n" + TableBlockHex(3) + kStateReplyOnOne +
                               "01000000 00 -- index 0";
      // Open and Close enclose a single check, so each band and transport starts on record 1 with
      // the replies unused.
      Open(band, open, more, lan);
      c.check(*cursor, *server);
      Close();
    }
  }
}

// GoldenRequestName works for these cases too, as it needs just a name member. Googletest wants
// the names unique and made of letters and digits, so a new case has to keep to that.
INSTANTIATE_TEST_SUITE_P(Replies, RemoteRecordRepliesTest, ::testing::ValuesIn(RecordReplyCases()),
                         GoldenRequestName());
