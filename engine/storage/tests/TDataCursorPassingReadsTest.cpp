// A walk in key order over records that lie scattered in their file reads each record
// straight into the cursor, past a record cache that is full, and steps inside the leaf
// it stands on without copying the leaf again while the cached leaf still matches. Both
// must read what the table holds: records changed, deleted and added by another process
// or by another cursor of the same process between two reads, plain and enciphered.

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/storage/tests/AnotherProgram.h"
#include "engine/storage/tests/RecordsFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

// The table as the test expects it: name by key.
using TPassingModel = std::map<int32_t, std::string>;

struct TPassingChange {
  enum TKind { Append, Rename, Remove } Kind;
  int32_t Key;
  std::string Name;
};

class PassingReadsTest : public RecordsTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    // A record cache far smaller than the table, so that it is always full.
    session->RecordBufferBytes = 2048;
  }

  void CreatePeople() {
    TTableCreateParams params =
        Definition({Field("Id", edtInteger), Field("Name", edtString, 20)}, Index("", {1}, true));
    params.RecordOrderPrimary = false;
    EncipherIf(GetParam(), params, "Secret");
    Create("People", params);
  }

  static TDataCursor& OpenPeople(std::unique_ptr<TDataCursor>& holder, TDataDirectory& dir) {
    holder = std::make_unique<TDataCursor>(dir);
    holder->SetTableName("People");
    holder->Open();
    holder->SetIndexNumber(0);
    return *holder;
  }

  static bool FindKey(TDataCursor& cursor, int32_t key) {
    RecordBuffer search(cursor);
    search.SetInt(1, key);
    return cursor.Find(false, search.data(), nullptr, 0, false, 1);
  }

  static void Apply(TDataCursor& cursor, const TPassingChange& change) {
    RecordBuffer record(cursor);
    if (change.Kind == TPassingChange::Append) {
      record.SetInt(1, change.Key);
      record.SetText(2, change.Name);
      cursor.AppendRecord(record.data(), false);
      return;
    }
    if (!FindKey(cursor, change.Key)) throw std::runtime_error("key not found");
    cursor.GetCurrentRecord(record.data(), false);
    if (change.Kind == TPassingChange::Remove) {
      cursor.DeleteRecord(record.data(), false);
      return;
    }
    cursor.GetCurrentRecord(record.data(), true);
    record.SetText(2, change.Name);
    cursor.ModifyRecord(record.data(), true, false);
  }

  static void ApplyToModel(TPassingModel& model, const TPassingChange& change) {
    if (change.Kind == TPassingChange::Remove) {
      model.erase(change.Key);
    } else {
      model[change.Key] = change.Name;
    }
  }

  // Changes of random kinds: keys appended in random order, so that neighbours in key
  // order lie in scattered slots.
  static std::vector<TPassingChange> RandomChanges(std::mt19937& random, const TPassingModel& model,
                                                   int32_t& nextKey, int count) {
    std::vector<TPassingChange> changes;
    TPassingModel after = model;
    for (int i = 0; i < count; ++i) {
      const uint32_t choice = random() % 4;
      if (choice >= 2 || after.size() < 10) {
        const int32_t key = static_cast<int32_t>(random() % 100000) * 10 + (nextKey++ % 10);
        if (after.count(key) != 0) continue;
        changes.push_back({TPassingChange::Append, key, "n" + std::to_string(random() % 100000)});
      } else {
        auto at = after.begin();
        std::advance(at, static_cast<long>(random() % after.size()));
        changes.push_back({choice == 0 ? TPassingChange::Remove : TPassingChange::Rename, at->first,
                           "r" + std::to_string(random() % 100000)});
      }
      ApplyToModel(after, changes.back());
    }
    return changes;
  }

  // The changes made by a child process that opens the table as a program of its own.
  void ChangeInChild(const std::vector<TPassingChange>& changes) {
    const auto work = [&](TDataDirectory& dir) {
      std::unique_ptr<TDataCursor> holder;
      TDataCursor& writer = OpenPeople(holder, dir);
      for (const TPassingChange& change : changes) Apply(writer, change);
      writer.Close();
    };
    ASSERT_TRUE(RunAnotherProgram(folder.Win(""), work, GetParam() ? "Secret" : nullptr));
  }

  static std::vector<std::pair<int32_t, std::string>> Walk(TDataCursor& cursor, bool forward) {
    std::vector<std::pair<int32_t, std::string>> read;
    RecordBuffer record(cursor);
    if (forward) {
      cursor.SetToBegin();
    } else {
      cursor.SetToEnd();
    }
    while ((forward ? cursor.GetNextRecord(record.data()) : cursor.GetPriorRecord(record.data())) == 0) {
      read.emplace_back(record.Int(1), record.Text(2));
    }
    if (!forward) std::reverse(read.begin(), read.end());
    return read;
  }

  static std::vector<std::pair<int32_t, std::string>> Expected(const TPassingModel& model, int32_t low,
                                                               int32_t high) {
    std::vector<std::pair<int32_t, std::string>> expected;
    for (auto at = model.lower_bound(low); at != model.end() && at->first <= high; ++at) expected.push_back(*at);
    return expected;
  }
};

}  // namespace

// A cursor kept open across rounds of another process's appends, renames and deletes
// reads, forwards, backwards and within key ranges, what the table holds after each.
TEST_P(PassingReadsTest, AWalkPastAFullCacheReadsWhatAnotherProcessWrote) {
  // Every read checks the table for other processes' changes, so that what a cached
  // record holds is never older than the last change.
  session->SetStrictChangeDetection(true);
  CreatePeople();
  std::mt19937 random(GetParam() ? 17 : 5);
  TPassingModel model;
  int32_t nextKey = 0;
  {
    std::unique_ptr<TDataCursor> holder;
    TDataCursor& writer = OpenPeople(holder, *directory);
    for (const TPassingChange& change : RandomChanges(random, model, nextKey, 600)) {
      Apply(writer, change);
      ApplyToModel(model, change);
    }
  }
  std::unique_ptr<TDataCursor> holder;
  TDataCursor& reader = OpenPeople(holder, *directory);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const std::vector<TPassingChange> changes = RandomChanges(random, model, nextKey, 120);
    ChangeInChild(changes);
    for (const TPassingChange& change : changes) ApplyToModel(model, change);
    EXPECT_EQ(Walk(reader, true), Expected(model, INT32_MIN, INT32_MAX));
    EXPECT_EQ(Walk(reader, false), Expected(model, INT32_MIN, INT32_MAX));
    for (int range = 0; range < 5; ++range) {
      const int32_t low = static_cast<int32_t>(random() % 1000000);
      const int32_t high = low + static_cast<int32_t>(random() % 200000);
      RecordBuffer lowKey(reader), highKey(reader);
      lowKey.SetInt(1, low);
      highKey.SetInt(1, high);
      reader.SetRange(false, lowKey.data(), 1, highKey.data(), 1);
      EXPECT_EQ(Walk(reader, true), Expected(model, low, high)) << low << ".." << high;
      reader.ResetRange();
    }
  }
  EXPECT_EQ(Consistency("People"), "");
}

// Another cursor of the same process adds keys right after the one the walk stands on,
// deletes the next and renames the one after, between two steps; each step reads the
// next key the table holds then, with its name as it is now. The walk goes once over
// the whole index and once inside a range, whose walk reads larger batches from its
// first step on.
TEST_P(PassingReadsTest, AStepReadsTheLeafAsAnotherCursorOfTheProcessLeftIt) {
  CreatePeople();
  std::mt19937 random(GetParam() ? 23 : 29);
  TPassingModel model;
  std::unique_ptr<TDataCursor> writerHolder, readerHolder;
  TDataCursor& writer = OpenPeople(writerHolder, *directory);
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < 400; ++i) keys.push_back(i * 1000);
  std::shuffle(keys.begin(), keys.end(), random);
  for (int32_t key : keys) {
    const TPassingChange change{TPassingChange::Append, key, "n" + std::to_string(key)};
    Apply(writer, change);
    ApplyToModel(model, change);
  }
  TDataCursor& reader = OpenPeople(readerHolder, *directory);
  for (const bool inRange : {false, true}) {
    SCOPED_TRACE(inRange ? "inside a range" : "the whole index");
    RecordBuffer record(reader);
    if (inRange) {
      RecordBuffer lowKey(reader), highKey(reader);
      lowKey.SetInt(1, 0);
      highKey.SetInt(1, INT32_MAX);
      reader.SetRange(false, lowKey.data(), 1, highKey.data(), 1);
    }
    reader.SetToBegin();
    int32_t steps = 0;
    ASSERT_EQ(reader.GetNextRecord(record.data()), 0);
    ASSERT_EQ(record.Int(1), model.begin()->first);
    while (true) {
      const int32_t current = record.Int(1);
      if (++steps % 3 == 0) {
        std::vector<TPassingChange> changes;
        const int32_t added = current + 1 + static_cast<int32_t>(random() % 998);
        if (model.count(added) == 0) changes.push_back({TPassingChange::Append, added, "a" + std::to_string(added)});
        auto next = model.upper_bound(current);
        if (next != model.end()) {
          changes.push_back({TPassingChange::Remove, next->first, ""});
          if (++next != model.end()) {
            changes.push_back({TPassingChange::Rename, next->first, "r" + std::to_string(steps)});
          }
        }
        for (const TPassingChange& change : changes) {
          Apply(writer, change);
          ApplyToModel(model, change);
        }
      }
      const auto expected = model.upper_bound(current);
      if (reader.GetNextRecord(record.data()) != 0) {
        EXPECT_EQ(expected, model.end()) << "after " << current;
        break;
      }
      ASSERT_NE(expected, model.end()) << "after " << current;
      ASSERT_EQ(record.Int(1), expected->first) << "after " << current;
      ASSERT_EQ(record.Text(2), expected->second);
    }
    EXPECT_GT(steps, 300);
    reader.ResetRange();
  }
  EXPECT_EQ(Consistency("People"), "");
}

namespace {

// What a cursor shows of a key range: the count, where SetRange leaves it, the record
// it holds before the first (SetToBegin stands on the entry before the range), the
// records of a walk, the last one again from past the end, and the records and their
// numbers as single skips from the first record reach them.
struct TRangeSeen {
  int32_t Count = 0;
  int32_t AfterSet = 0;
  int32_t RecNoAfterSet = 0;
  bool AtBeginning = false;
  int32_t BeforeFirst = 0;
  std::vector<int32_t> Keys;
  int32_t Eof = 0;
  int32_t LastAgain = 0;
  std::vector<std::pair<int32_t, int32_t>> Skipped;

  bool operator==(const TRangeSeen&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TRangeSeen& seen) {
  out << "count " << seen.Count << ", after SetRange " << seen.AfterSet << " #" << seen.RecNoAfterSet
      << (seen.AtBeginning ? ", at the beginning" : ", not at the beginning") << " on " << seen.BeforeFirst
      << ", keys";
  for (const int32_t key : seen.Keys) out << ' ' << key;
  out << ", end " << seen.Eof << ", last again " << seen.LastAgain << ", skipped";
  for (const auto& [key, recNo] : seen.Skipped) out << ' ' << key << '#' << recNo;
  return out;
}

}  // namespace

// A range over keys appended shuffled, so that its records lie scattered and are read
// in one gathered read past a full cache, and several leaves hold the keys. SetRange
// counts both ends in one descent where one leaf holds them, and the walk takes its
// first step from the entry before the range and its next steps inside the leaf
// without asking again: the same range seen with another cursor's change between each
// call (after which every copied leaf is stale and each call takes the plain way) shows
// the same, and both show what the table holds.
TEST_P(PassingReadsTest, ARangeShowsTheSameWhetherItsLeafCopiesAreCurrentOrNot) {
  CreatePeople();
  std::mt19937 random(GetParam() ? 41 : 43);
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < 1500; ++i) keys.push_back(i * 10);
  std::shuffle(keys.begin(), keys.end(), random);
  std::unique_ptr<TDataCursor> writerHolder, readerHolder;
  TDataCursor& writer = OpenPeople(writerHolder, *directory);
  TPassingModel model;
  for (const int32_t key : keys) {
    const TPassingChange change{TPassingChange::Append, key, "n" + std::to_string(key)};
    Apply(writer, change);
    ApplyToModel(model, change);
  }
  TDataCursor& reader = OpenPeople(readerHolder, *directory);
  RecordBuffer record(reader);
  const auto keyOf = [&](const uint8_t* data) {
    std::memcpy(record.data(), data, static_cast<size_t>(reader.RecordBufferSize()));
    return record.Int(1);
  };
  // A change of the index that leaves the table as it was: a key outside every range
  // comes and goes.
  const auto touch = [&] {
    Apply(writer, {TPassingChange::Append, -5, "gone"});
    Apply(writer, {TPassingChange::Remove, -5, ""});
  };
  const auto see = [&](int32_t from, int32_t low, int32_t high, const std::function<void()>& between) {
    reader.ResetRange();
    EXPECT_TRUE(FindKey(reader, from));
    RecordBuffer lowKey(reader), highKey(reader);
    lowKey.SetInt(1, low);
    highKey.SetInt(1, high);
    TRangeSeen seen;
    reader.SetRange(false, lowKey.data(), 1, highKey.data(), 1);
    seen.Count = reader.GetRecordCount();
    seen.AfterSet = keyOf(reader.CurrentRecordData());
    seen.RecNoAfterSet = reader.GetRecNo();
    between();
    reader.SetToBegin();
    seen.AtBeginning = reader.AtBeginning();
    seen.BeforeFirst = keyOf(reader.CurrentRecordData());
    between();
    while ((seen.Eof = reader.GetNextRecord(record.data())) == 0) {
      seen.Keys.push_back(record.Int(1));
      between();
    }
    if (reader.GetPriorRecord(record.data()) == 0) seen.LastAgain = record.Int(1);
    reader.SetToBegin();
    between();
    for (bool end = reader.GetNextRecord(record.data()) != 0; !end;) {
      seen.Skipped.emplace_back(record.Int(1), reader.GetRecNo());
      between();
      reader.PrepareRead();
      reader.Skip(1);
      end = reader.AtEnd();
      reader.ReadCurrent(1);
      std::memcpy(record.data(), reader.CurrentRecordData(), static_cast<size_t>(reader.RecordBufferSize()));
      reader.UnlockRead();
    }
    return seen;
  };
  for (int round = 0; round < 80; ++round) {
    // Ranges inside one leaf and over several, at the table's ends and past them, and
    // ranges with no key.
    const int32_t low = static_cast<int32_t>(random() % 15400) - 200;
    const int32_t high = low + static_cast<int32_t>(random() % (round % 4 == 0 ? 6000 : 1200)) - 5;
    const int32_t from = static_cast<int32_t>(random() % 1500) * 10;
    const TRangeSeen straight = see(from, low, high, [] {});
    const TRangeSeen stale = see(from, low, high, touch);
    EXPECT_EQ(straight, stale) << low << ".." << high << " from " << from;
    std::vector<int32_t> expected;
    for (const auto& [key, name] : Expected(model, low, high)) expected.push_back(key);
    EXPECT_EQ(straight.Keys, expected) << low << ".." << high;
    std::vector<std::pair<int32_t, int32_t>> skipped;
    for (const int32_t key : expected) skipped.emplace_back(key, static_cast<int32_t>(skipped.size()) + 1);
    EXPECT_EQ(straight.Skipped, skipped) << low << ".." << high;
    EXPECT_EQ(straight.Count, static_cast<int32_t>(expected.size())) << low << ".." << high;
    EXPECT_EQ(straight.Eof, KORVEL_EOF);
    // SetRange keeps the cursor on its record inside the range, else it moves to the
    // range's first record (from below) or its last (from above), whose record it holds.
    if (!expected.empty()) {
      EXPECT_EQ(straight.AfterSet, from < low ? expected.front() : (from > high ? expected.back() : from))
          << low << ".." << high << " from " << from;
    }
  }
  // A key put in at the range's start, and the first key taken out, after SetRange and
  // after SetToBegin, by another cursor and by the cursor itself (open alone, so that
  // it never looks for changes: only the page mark tells it that its copies are stale):
  // the walk finds the range as it is then.
  const auto changeAtStart = [&](TDataCursor& walker, TDataCursor& changer, bool add, bool afterBegin,
                                 int32_t low) {
    SCOPED_TRACE(std::string(add ? "added" : "removed") + (afterBegin ? " after SetToBegin" : " after SetRange"));
    const int32_t high = low + 600;
    RecordBuffer lowKey(walker), highKey(walker), read(walker);
    lowKey.SetInt(1, low);
    highKey.SetInt(1, high);
    walker.SetRange(false, lowKey.data(), 1, highKey.data(), 1);
    const TPassingChange change = add ? TPassingChange{TPassingChange::Append, low, "new"}
                                      : TPassingChange{TPassingChange::Remove, model.lower_bound(low)->first, ""};
    if (!afterBegin) Apply(changer, change);
    walker.SetToBegin();
    if (afterBegin) Apply(changer, change);
    ApplyToModel(model, change);
    std::vector<std::pair<int32_t, std::string>> seen;
    while (walker.GetNextRecord(read.data()) == 0) seen.emplace_back(read.Int(1), read.Text(2));
    EXPECT_EQ(seen, Expected(model, low, high));
    walker.ResetRange();
  };
  for (const bool add : {true, false}) {
    for (const bool afterBegin : {false, true}) {
      changeAtStart(reader, writer, add, afterBegin, 5001 + (add ? 0 : 2000) + (afterBegin ? 4000 : 0));
    }
  }
  reader.Close();
  writer.Close();
  std::unique_ptr<TDataCursor> aloneHolder = std::make_unique<TDataCursor>(*directory);
  TDataCursor& alone = *aloneHolder;
  alone.SetTableName("People");
  alone.SetExclusive(true);
  alone.Open();
  alone.SetIndexNumber(0);
  for (const bool afterBegin : {false, true}) {
    changeAtStart(alone, alone, true, afterBegin, afterBegin ? 12001 : 13001);
  }
  alone.Close();
  EXPECT_EQ(Consistency("People"), "");
}

// A table on a memory file system, whose files refuse reads that must not wait: a walk
// in key order over records in scattered slots, with the table open to another cursor
// too, reads every one, forwards and backwards.
TEST_P(PassingReadsTest, AWalkOverATableOnAMemoryFileSystemReadsEveryRecord) {
  const std::string parent = platform::MemoryFileSystemFolder();
  if (parent.empty()) GTEST_SKIP() << "no memory file system at /dev/shm";
  platform::TempTestFolder memory(parent);
  directory = session->OpenDirectory("Memory", memory.Win(""), false);
  CreatePeople();
  std::mt19937 random(GetParam() ? 31 : 37);
  TPassingModel model;
  int32_t nextKey = 0;
  {
    std::unique_ptr<TDataCursor> writerHolder, readerHolder;
    TDataCursor& writer = OpenPeople(writerHolder, *directory);
    for (const TPassingChange& change : RandomChanges(random, model, nextKey, 600)) {
      Apply(writer, change);
      ApplyToModel(model, change);
    }
    TDataCursor& reader = OpenPeople(readerHolder, *directory);
    EXPECT_EQ(Walk(reader, true), Expected(model, INT32_MIN, INT32_MAX));
    EXPECT_EQ(Walk(reader, false), Expected(model, INT32_MIN, INT32_MAX));
  }
  session->CloseDirectory(directory, false);
  directory = nullptr;
}

INSTANTIATE_TEST_SUITE_P(PlainAndEnciphered, PassingReadsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Enciphered" : "Plain"; });
