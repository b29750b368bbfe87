// One workload of opening, positioning, key search, ranges, index switches, clones and
// table creation, deletion, renaming and emptying, run through a remote cursor against
// the test server and through a local cursor on a copy of the same folder: both must
// see the same positions, counts and error codes, for each server generation and both
// transports.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/storage/TTableCreateParams.h"
#include "engine/storage/tests/CursorFixture.h"
#include "engine/storage/tests/RemoteCursorFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

// Fifteen records put record numbers 3 and 5, the name n7 and the key 11 inside the table, while
// record number 99 and the name n70 match nothing.
constexpr int kRecords = 15;

// What a caller of the cursor sees of its place.
std::string Where(const TDataCursor& cursor) {
  // The two flags are appended independently, so a place that is both beginning and end shows both
  // words, and a difference in either one changes the line.
  return "recno " + std::to_string(cursor.GetRecNo()) + " count " + std::to_string(cursor.GetRecordCount()) +
         " slot " + std::to_string(cursor.GetPhysicalRecordNo()) + (cursor.AtBeginning() ? " begin" : "") +
         (cursor.AtEnd() ? " end" : "");
}

// Collects what a workload sees as text lines in the order it happened. The tests compare the two
// lists whole, so an extra or lacking line fails as surely as a differing one.
class Observer {
 public:
  void Note(const std::string& line) { lines.push_back(line); }
  // Runs a step and notes its error code (0 without one) and the cursor's place.
  void Step(const std::string& name, TDataCursor& cursor, const std::function<void()>& step) {
    // The step runs before its own line is noted, so notes made inside the step stand above the
    // line with its code. After an error the place is still noted, which shows where a failed call
    // left the cursor.
    const uint16_t code = RaisedCode(step);
    Note(name + ": code " + std::to_string(code) + " " + (cursor.IsOpen() ? Where(cursor) : "closed"));
  }
  std::vector<std::string> lines;
};

// Builds a record buffer with only Name filled: the field bytes begin at offset 9, and the null
// pointer passed for the number leaves Num null. The cursor must be open, since the buffer size
// comes from it.
std::vector<uint8_t> NamedRecord(TDataCursor& cursor, const std::string& name) {
  std::vector<uint8_t> buffer(cursor.RecordBufferSize(), 0);
  cursor.ClearRecordBuffer(buffer.data());
  const std::vector<uint8_t> fields = NameNumber(&name, kNameSize, nullptr);
  std::memcpy(buffer.data() + 9, fields.data(), fields.size());
  return buffer;
}

void SearchWorkload(TDataDirectory& directory, Observer& seen) {
  TDataCursor cursor(directory);
  cursor.SetTableName("People");
  seen.Step("open", cursor, [&] { cursor.Open(); });
  seen.Step("end", cursor, [&] { cursor.SetToEnd(); });
  seen.Step("begin", cursor, [&] { cursor.SetToBegin(); });
  seen.Step("recno 5", cursor, [&] { seen.Note(cursor.SetToRecNo(5) ? "at 5" : "not at 5"); });
  seen.Step("recno 99", cursor, [&] { seen.Note(cursor.SetToRecNo(99) ? "at 99" : "not at 99"); });
  // Asks in another letter case than the "ByName" the index was created with, so both runs must
  // treat case alike.
  seen.Step("index ByName", cursor, [&] { cursor.SetIndexName("byname"); });
  seen.Note("index " + std::to_string(cursor.GetIndexNumber()));
  seen.Step("recno 3", cursor, [&] { cursor.SetToRecNo(3); });
  // Zeroed beforehand, so the number copied out below is defined even if the search writes no
  // record.
  std::vector<uint8_t> found(cursor.RecordBufferSize(), 0);
  seen.Step("find n7", cursor, [&] {
    const std::vector<uint8_t> wanted = NamedRecord(cursor, "n7");
    seen.Note(cursor.Find(false, wanted.data(), found.data(), 0, false, 1) ? "found" : "not found");
    int32_t number = 0;
    // Num's value follows Name's flag byte, the kNameSize + 1 name bytes and Num's own flag byte:
    // with offset 9 in front that makes 9 + kNameSize + 3.
    std::memcpy(&number, found.data() + 9 + kNameSize + 3, 4);
    seen.Note("number " + std::to_string(number));
  });
  seen.Step("find n70 nearest", cursor, [&] {
    // In name order n70 would stand between n7 and n8, so an exact search has no match and the
    // nearest flag decides the place.
    const std::vector<uint8_t> wanted = NamedRecord(cursor, "n70");
    seen.Note(cursor.Find(false, wanted.data(), nullptr, 0, true, 1) ? "found" : "not found");
  });
  seen.Step("range n3 to n6", cursor, [&] {
    // By name, n10 to n15 sort before n2, so the range holds only n3, n4, n5 and n6.
    const std::vector<uint8_t> low = NamedRecord(cursor, "n3"), high = NamedRecord(cursor, "n6");
    cursor.SetRange(false, low.data(), 1, high.data(), 1);
  });
  seen.Note(cursor.RangeActive() ? "range on" : "range off");
  // Positions while the range is on, so both runs must agree on how record numbers and counts
  // behave inside it.
  seen.Step("range recno 2", cursor, [&] { cursor.SetToRecNo(2); });
  // The clone is taken with an index and a range in force and then moved to its end. The line of
  // this outer step comes last and shows the source's place after the clone has moved.
  seen.Step("clone", cursor, [&] {
    std::unique_ptr<TDataCursor> clone = cursor.Clone();
    seen.Note("clone " + Where(*clone) + " index " + clone->GetIndexName());
    seen.Step("clone end", *clone, [&] { clone->SetToEnd(); });
  });
  seen.Step("reset range", cursor, [&] { cursor.ResetRange(); });
  seen.Step("refresh", cursor, [&] { cursor.Refresh(); });
  seen.Step("unknown index", cursor, [&] { cursor.SetIndexName("Nope"); });
  seen.Step("primary", cursor, [&] { cursor.SetIndexName(""); });
  seen.Step("find key 11", cursor, [&] {
    std::vector<uint8_t> wanted = NamedRecord(cursor, "");
    const int32_t number = 11;
    // Sets Num's flag byte to 1, which marks the value copied in next as present; NamedRecord left
    // the field null.
    wanted[9 + kNameSize + 2] = 1;
    std::memcpy(wanted.data() + 9 + kNameSize + 3, &number, 4);
    std::vector<uint8_t> key(kKeyBufferSize, 0);
    cursor.BuildKey(wanted.data(), key.data());
    seen.Note(cursor.Find(true, key.data(), nullptr, 0, false, 0) ? "found" : "not found");
  });
  seen.Step("close", cursor, [&] { cursor.Close(); });
}

void TableWorkload(TDataDirectory& directory, Observer& seen) {
  TDataCursor cursor(directory);
  cursor.SetTableName("Made");
  // Set before the first step, so the open that follows is exclusive and the index changes and the
  // emptying run on an exclusive table.
  cursor.SetExclusive(true);
  seen.Step("create", cursor, [&] { cursor.CreateTable(SmallDefinition()); });
  seen.Step("create again", cursor, [&] { cursor.CreateTable(SmallDefinition()); });
  seen.Step("open", cursor, [&] { cursor.Open(); });
  // Field numbers count from 1: {2} is Num, the second field of SmallDefinition.
  seen.Step("add index", cursor, [&] { cursor.AddIndex(IndexOn(cursor.FieldDescs(), "ByNum", {2}, false), 0); });
  seen.Note("secondary " + std::to_string(cursor.GetSecondaryIndexCount()));
  seen.Step("to ByNum", cursor, [&] { cursor.SetIndexName("ByNum"); });
  // Removes the index the cursor stands on; the note after it records which index the cursor is on
  // then and how many secondary ones remain.
  seen.Step("delete index", cursor, [&] { cursor.DeleteIndex("ByNum", true); });
  seen.Note("secondary " + std::to_string(cursor.GetSecondaryIndexCount()) + " index " + cursor.GetIndexName());
  seen.Step("empty", cursor, [&] { cursor.EmptyTable(); });
  seen.Step("close", cursor, [&] { cursor.Close(); });
  seen.Step("rename", cursor, [&] { cursor.RenameTable("Made2"); });
  // The new name is set only after this step, so both runs must report the same outcome for a
  // table that has just been renamed away.
  seen.Step("header of old name", cursor, [&] { cursor.GetDataHeader(); });
  cursor.SetTableName("Made2");
  seen.Step("header", cursor, [&] { seen.Note("fields " + std::to_string(cursor.GetDataHeader().FieldCount)); });
  seen.Step("delete", cursor, [&] { cursor.DeleteTable(); });
  seen.Step("delete again", cursor, [&] { cursor.DeleteTable(); });
}

// One server generation with the transport it is tested over. Version 0 is labelled 30300 in the
// test name.
struct Band {
  int64_t serverVersion;
  bool lan;
};

class RemoteCursorDifferentialTest : public RemoteCursorFixture, public ::testing::WithParamInterface<Band> {
 protected:
  // The "Sales" database with People and a copy of it for the local run.
  void MakeDatabase() {
    MakePeopleTable(kRecords);
    // Copied after the table is complete and before either run, so both workloads start from the
    // same files and neither sees the other's changes.
    ASSERT_EQ(std::system(("cp -r " + folder.Linux("Sales") + " " + folder.Linux("Copy")).c_str()), 0);
  }

  std::vector<std::string> RunLocally(void (*workload)(TDataDirectory&, Observer&)) {
    // The local run has its own session, which is freed only after the workload has returned and
    // its cursor is gone.
    TDataSession* local = CreateSession();
    TDataDirectory* copy = local->OpenDirectory("Copy", folder.Win("Copy"), false);
    Observer seen;
    workload(*copy, seen);
    FreeSession(local);
    return seen.lines;
  }

  std::vector<std::string> RunRemotely(void (*workload)(TDataDirectory&, Observer&)) {
    Observer seen;
    // Uses the fixture's directory, so Connect must have run before.
    workload(*directory, seen);
    return seen.lines;
  }
};

TEST_P(RemoteCursorDifferentialTest, SearchAndPositioningSeeWhatALocalCursorSees) {
  MakeDatabase();
  Connect({.serverVersion = GetParam().serverVersion}, GetParam().lan);
  EXPECT_EQ(RunRemotely(SearchWorkload), RunLocally(SearchWorkload));
}

TEST_P(RemoteCursorDifferentialTest, TableRequestsSeeWhatALocalCursorSees) {
  MakeDatabase();
  Connect({.serverVersion = GetParam().serverVersion}, GetParam().lan);
  EXPECT_EQ(RunRemotely(TableWorkload), RunLocally(TableWorkload));
}

INSTANTIATE_TEST_SUITE_P(Bands, RemoteCursorDifferentialTest,
                         ::testing::Values(Band{0, true}, Band{30400, true}, Band{30600, false}, Band{30800, true},
                                           Band{30900, false}, Band{31000, true}, Band{31100, true},
                                           Band{32400, false}),
                         [](const ::testing::TestParamInfo<Band>& info) {
                           // Test names must be unique and hold only letters, digits and
                           // underscores, so version and transport are joined directly: Band{0,
                           // true} gives Server30300Lan.
                           return "Server" + std::to_string(info.param.serverVersion == 0 ? 30300
                                                                                          : info.param.serverVersion) +
                                  (info.param.lan ? "Lan" : "Internet");
                         });

}  // namespace
