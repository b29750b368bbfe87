// The write journal over three real files: whatever mix of writes and length changes a
// write made, a journal taken at any moment of it puts the files back as they were,
// whether the writer itself rolls back or the next owner finds the journal.

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/OSCalls.h"
#include "engine/storage/TTableWriteJournal.h"
#include "engine/storage/TableJournalFile.h"
#include "engine/storage/tests/DataFileFixture.h"

using namespace korvel;
using namespace korvel::testing;

namespace {

using Bytes = std::vector<uint8_t>;

struct Change {
  int file;
  int64_t offset;  // the new length for a length change
  size_t count;    // bytes written; 0: a length change
};

// A file handler that counts its syncs made while the journal could still put the file
// back: a sync after the journal's cut leaves a moment when a lost write has no way back.
class TSyncWatchingHandler : public TFileHandler {
 public:
  void Flush() override {
    TFileHandler::Flush();
    if (!journalPath.empty() && JournalStarted(journalPath)) ++syncsWhileJournaled;
  }
  std::string journalPath;
  int syncsWhileJournaled = 0;
};

class WriteJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < kJournalFileCount; ++i) {
      before[i].resize(starting[i]);
      for (size_t b = 0; b < before[i].size(); ++b) before[i][b] = static_cast<uint8_t>(b * 7 + i);
      handlers[i].Path = folder.Win(names[i]);
      handlers[i].journalPath = folder.Linux("T.JNL");
    }
    Reset();
  }
  // The files as they were, opened, under a new journal.
  void Reset() {
    OpenFiles(before);
    journal = std::make_unique<TTableWriteJournal>();
    journal->Attach(folder.Linux("T.JNL"), {&handlers[0], &handlers[1], &handlers[2]}, [] { return true; }, false);
  }
  void OpenFiles(const std::array<Bytes, kJournalFileCount>& files) {
    for (int i = 0; i < kJournalFileCount; ++i) {
      handlers[i].Close();
      korvel::testing::WriteFileBytes(Linux(i), files[i]);
      handlers[i].Open();
    }
  }
  void CloseFiles() {
    for (TFileHandler& handler : handlers) handler.Close();
  }
  bool RecoverClosedFiles() {
    return RecoverUnopenedTable({folder.Win("T.DAT"), folder.Win("T.IDX"), folder.Win("T.BLB")});
  }
  // The write in progress is put back by the writer itself, and by the next owner of
  // the files and journal as a kill at this moment would have left them.
  void ExpectPutBackByWriterAndNextOwner() {
    ExpectPutBackByWriterAndNextOwner([this] {
      journal->AbandonBatch();
      journal->RollBackSpan();
    });
  }
  // The same, the writer putting back by `rollBack`.
  void ExpectPutBackByWriterAndNextOwner(const std::function<void()>& rollBack) {
    const std::array<Bytes, kJournalFileCount> killed = Files();
    const Bytes killedJournal = FileBytes(folder.Linux("T.JNL"));
    rollBack();
    EXPECT_EQ(Files(), before);
    EXPECT_FALSE(journal->SpanOpen());
    journal->Detach(true);
    OpenFiles(killed);
    CloseFiles();
    korvel::testing::WriteFileBytes(folder.Linux("T.JNL"), killedJournal);
    EXPECT_TRUE(RecoverClosedFiles());
    EXPECT_EQ(Files(), before);
  }

  // The files once the batch that `makeBatch` makes is committed on the files as they
  // were; the journal is cut.
  std::array<Bytes, kJournalFileCount> CommittedAfresh(const std::function<void()>& makeBatch) {
    Reset();
    makeBatch();
    journal->CommitBatch(false);
    EXPECT_FALSE(JournalStarted(folder.Linux("T.JNL")));
    return Files();
  }

  std::string Linux(int i) const { return folder.Linux(names[i]); }
  std::array<Bytes, kJournalFileCount> Files() const {
    return {FileBytes(Linux(0)), FileBytes(Linux(1)), FileBytes(Linux(2))};
  }
  void Make(const Change& change) {
    if (change.count == 0) {
      journal->SetLength(handlers[change.file], change.offset);
      return;
    }
    const Bytes bytes(change.count, static_cast<uint8_t>(0xA0 + change.file));
    journal->Write(handlers[change.file], change.offset, bytes);
  }

  TempTestFolder folder;
  FakeTable table;  // holds the process file list
  const std::array<const char*, kJournalFileCount> names{"T.DAT", "T.IDX", "T.BLB"};
  const std::array<size_t, kJournalFileCount> starting{3000, 200000, 512};
  std::array<TSyncWatchingHandler, kJournalFileCount> handlers;
  std::array<Bytes, kJournalFileCount> before;
  std::unique_ptr<TTableWriteJournal> journal;
};

TEST_F(WriteJournalTest, AnyMixOfWritesIsPutBack) {
  const std::vector<std::pair<const char*, std::vector<Change>>> cases = {
      {"inside, near each other", {{1, 4096, 4096}, {1, 12288, 8192}, {1, 0, 4096}, {0, 0, 127}}},
      {"inside, far apart", {{1, 0, 4096}, {1, 150000, 4096}, {1, 90000, 100}}},
      {"across the end", {{0, 2900, 300}, {0, 0, 127}}},
      {"past the end with a gap", {{0, 5000, 70}, {2, 4096, 512}}},
      {"cut shorter, then written past the cut", {{1, 4096, 0}, {1, 8192, 4096}, {1, 0, 4096}}},
      {"made longer by a length change", {{2, 10000, 0}}},
      {"at the very end", {{0, 3000, 45}, {0, 3045, 45}}},
  };
  for (const auto& [what, changes] : cases) {
    // Every change is journaled and made at once, as a full cache gives objects up; a
    // kill may come after any of them.
    for (size_t upTo = 1; upTo <= changes.size(); ++upTo) {
      SCOPED_TRACE(std::string(what) + ", killed after change " + std::to_string(upTo));
      Reset();
      for (size_t i = 0; i < upTo; ++i) Make(changes[i]);
      ExpectPutBackByWriterAndNextOwner();
    }
  }
}

// What a read found (an index page, a record, as a delete reads them before changing
// them) stands for the old contents of a write over exactly that range; any other
// write still finds its old contents.
TEST_F(WriteJournalTest, WritesOverWhatAReadFoundArePutBack) {
  struct Case {
    const char* what;
    std::vector<Change> seen;  // ranges read before the writes
    std::vector<Change> changes;
  };
  const std::vector<Case> cases = {
      {"the ranges read, written", {{1, 8192, 4096}, {0, 2500, 70}}, {{1, 8192, 4096}, {0, 2500, 70}, {0, 0, 127}}},
      {"a part of a range read, written", {{1, 8192, 4096}}, {{1, 9000, 100}, {1, 8192, 4096}}},
      {"a run over two pages read alone", {{1, 8192, 4096}, {1, 12288, 4096}}, {{1, 8192, 8192}}},
      {"written twice", {{0, 2500, 70}}, {{0, 2500, 70}, {0, 2500, 70}, {0, 0, 127}}},
  };
  for (const Case& c : cases) {
    for (size_t upTo = 1; upTo <= c.changes.size(); ++upTo) {
      SCOPED_TRACE(std::string(c.what) + ", killed after change " + std::to_string(upTo));
      Reset();
      for (const Change& read : c.seen) {
        const Bytes& file = before[static_cast<size_t>(read.file)];
        journal->Saw(handlers[read.file], read.offset,
                     Bytes(file.begin() + read.offset, file.begin() + read.offset + static_cast<int64_t>(read.count)));
      }
      for (size_t i = 0; i < upTo; ++i) Make(c.changes[i]);
      ExpectPutBackByWriterAndNextOwner();
    }
  }
}

// A write that changes only a few bytes of what it overwrites (a page whose counts
// changed, a header) journals about those bytes, whether a read found the old contents
// or the journal reads them; put back, the files are whole again.
TEST_F(WriteJournalTest, WritesThatChangeAFewBytesArePutBack) {
  struct Edit {
    int file;
    int64_t offset;
    size_t count;
    std::vector<size_t> changed;  // positions inside the range that the write changes
  };
  struct Case {
    const char* what;
    bool seen;  // the old contents were found by a read first
    std::vector<Edit> edits;
  };
  const std::vector<Case> cases = {
      {"a page read, its ends changed", true, {{1, 8192, 4096, {0, 4095}}}},
      {"a page not read, two places far apart", false, {{1, 8192, 4096, {17, 3000, 3001}}}},
      {"pages near each other, not read", false, {{1, 4096, 4096, {100}}, {1, 12288, 4096, {4000}}, {1, 8192, 4096, {}}}},
      {"a short range across the end, not read", false, {{0, 2990, 30, {3, 9, 29}}}},
      {"a header changed in one byte", true, {{0, 0, 127, {126}}}},
  };
  for (const Case& c : cases) {
    for (size_t upTo = 1; upTo <= c.edits.size(); ++upTo) {
      SCOPED_TRACE(std::string(c.what) + ", killed after change " + std::to_string(upTo));
      Reset();
      size_t journalLimit = 0;
      for (size_t i = 0; i < upTo; ++i) {
        const Edit& edit = c.edits[i];
        const Bytes& file = before[static_cast<size_t>(edit.file)];
        Bytes bytes(edit.count, 0x5A);
        const size_t inFile = std::min(edit.count, file.size() - std::min<size_t>(file.size(), edit.offset));
        std::copy_n(file.begin() + edit.offset, inFile, bytes.begin());
        if (c.seen) journal->Saw(handlers[edit.file], edit.offset, Bytes(bytes.begin(), bytes.begin() + inFile));
        for (size_t at : edit.changed) bytes[at] ^= 0xFF;
        journal->Write(handlers[edit.file], edit.offset, bytes);
        journalLimit += 200 + 8 * edit.changed.size();
      }
      EXPECT_LT(FileBytes(folder.Linux("T.JNL")).size(), journalLimit);
      ExpectPutBackByWriterAndNextOwner();
    }
  }
}

// A write that says where it may differ from the bytes it was built on (index pages
// stored over their last images) journals those stretches only, where the old bytes are
// known, and the whole write where they are not; either way it is put back whole.
TEST_F(WriteJournalTest, WritesThatSayWhereTheyChangeArePutBack) {
  struct Edit {
    int64_t offset;  // in the index file
    size_t count;
    std::vector<TChangedStretch> stretches;
    std::vector<size_t> changed;  // positions the write changes, inside the stretches
  };
  struct Case {
    const char* what;
    bool seen;  // the pages were found by a read first
    bool batch;
    std::vector<Edit> edits;
  };
  const std::vector<Case> cases = {
      {"a page, its header and a run of entries", true, false, {{8192, 4096, {{0, 13}, {400, 1200}}, {1, 400, 1199}}}},
      {"two pages in one write", true, true, {{16384, 8192, {{0, 13}, {2000, 2100}, {4096, 4109}, {8000, 8192}}, {5, 2050, 4100, 8191}}}},
      {"pages not read: the stretches are not relied on", false, false, {{8192, 4096, {{0, 13}, {400, 1200}}, {1, 400, 1199}}}},
      {"a page written twice", true, false, {{8192, 4096, {{0, 13}}, {2}}, {8192, 4096, {{100, 200}}, {150}}}},
  };
  for (const Case& c : cases) {
    for (size_t upTo = 1; upTo <= c.edits.size(); ++upTo) {
      SCOPED_TRACE(std::string(c.what) + ", killed after change " + std::to_string(upTo));
      Reset();
      if (c.batch) {
        journal->HoldSpan();
        journal->BeginBatch(false);
      }
      Bytes file = before[kJournalIndex];
      for (size_t i = 0; i < upTo; ++i) {
        const Edit& edit = c.edits[i];
        Bytes bytes(file.begin() + edit.offset, file.begin() + edit.offset + static_cast<int64_t>(edit.count));
        // What a read finds is what the file holds: a batch's writes are not on it yet.
        if (c.seen && !(c.batch && i > 0)) {
          for (size_t page = 0; page < edit.count; page += 4096) {
            journal->Saw(handlers[kJournalIndex], edit.offset + static_cast<int64_t>(page),
                         std::span<const uint8_t>(bytes).subspan(page, 4096));
          }
        }
        for (size_t at : edit.changed) bytes[at] ^= 0xFF;
        journal->WriteChanged(handlers[kJournalIndex], edit.offset, bytes, edit.stretches);
        std::copy(bytes.begin(), bytes.end(), file.begin() + edit.offset);
      }
      if (c.batch) {
        // A held span keeps the batch's journal after its commit: the writer and the
        // next owner put back the whole batch.
        journal->CommitBatch(false);
        EXPECT_EQ(Files()[kJournalIndex], file);
        ExpectPutBackByWriterAndNextOwner([this] { journal->RollBackHeldSpan(); });
        continue;
      }
      if (c.seen) {
        size_t stretched = 0;
        for (size_t i = 0; i < upTo; ++i) {
          for (const TChangedStretch& stretch : c.edits[i].stretches) stretched += stretch.End - stretch.Start + 13;
        }
        EXPECT_LE(FileBytes(folder.Linux("T.JNL")).size(), 48 * upTo + stretched);
      }
      ExpectPutBackByWriterAndNextOwner();
    }
  }
}

TEST_F(WriteJournalTest, ACommittedBatchLeavesTheWritesAndACutJournal) {
  journal->BeginBatch(false);
  Make({1, 4096, 4096});
  Make({0, 3000, 45});
  EXPECT_EQ(Files(), before);  // collected, not yet written
  journal->CommitBatch(false);
  EXPECT_FALSE(JournalStarted(folder.Linux("T.JNL")));
  const std::array<Bytes, kJournalFileCount> after = Files();
  EXPECT_EQ(after[0].size(), 3045u);
  EXPECT_EQ(after[1][4096], 0xA1);
  // A cut journal found by the next owner changes nothing.
  journal->Detach(false);
  CloseFiles();
  EXPECT_FALSE(RecoverClosedFiles());
  EXPECT_EQ(Files(), after);
}

// A flush that journals nothing writes nothing to the journal: after a first batch
// that did, a batch that collected nothing makes no call at all, and one that writes
// bytes the files hold already makes only its own write after asking the file's size
// and reading the old bytes (no segment, no cut). A batch that changes bytes adds the
// journal's segment and its cut.
TEST_F(WriteJournalTest, OnlyABatchThatChangesBytesWritesTheJournal) {
  const Bytes same(before[1].begin() + 8192, before[1].begin() + 12288);
  const struct {
    const char* what;
    std::function<void()> collect;
    uint64_t calls;
  } cases[] = {
      {"nothing", [] {}, 0},
      {"the same bytes", [&] { journal->Write(handlers[1], 8192, same); }, 3},
      {"changed bytes", [&] { Make({1, 8192, 4096}); }, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    journal->BeginBatch(false);
    Make({0, 0, 16});
    journal->CommitBatch(false);
    const uint64_t callsBefore = FileSystemCallsMade();
    journal->BeginBatch(false);
    c.collect();
    journal->CommitBatch(false);
    EXPECT_EQ(FileSystemCallsMade() - callsBefore, c.calls);
    EXPECT_FALSE(JournalStarted(folder.Linux("T.JNL")));
  }
}

// A file's length is asked of the system once and then followed through the journal's
// own writes: a second append journals its old length without asking, until what the
// journal knows is forgotten (another writer's change) and it asks again.
TEST_F(WriteJournalTest, AFilesLengthIsAskedOnceWhileNothingIsForgotten) {
  journal->BeginBatch(false);
  Make({1, 4096, 16});
  journal->CommitBatch(false);
  const auto append = [&](int64_t at) {
    const uint64_t callsBefore = FileSystemCallsMade();
    journal->BeginBatch(false);
    Make({0, at, 45});
    journal->CommitBatch(false);
    return FileSystemCallsMade() - callsBefore;
  };
  const uint64_t first = append(3000);
  EXPECT_EQ(append(3045), first - 1);
  journal->ForgetKnownContents();
  EXPECT_EQ(append(3090), first);
  // Put back, later writes (each journaled and made at once) leave the length the
  // journal followed.
  before = Files();
  Make({0, 3135, 45});
  Make({0, 100, 4});
  ExpectPutBackByWriterAndNextOwner();
}

// With immediate syncing, a file written at once outside a batch is synced before the
// journal holding its old contents is cut, whether a later synced commit of other files
// or a roll-back cuts it, or the end or roll-back of a span held over several writes.
TEST_F(WriteJournalTest, AFileWrittenAtOnceIsSyncedBeforeTheJournalIsCut) {
  const struct {
    const char* what;
    bool held;
    std::function<void()> cut;
  } cases[] = {
      {"a synced commit of another file", false,
       [&] {
         journal->BeginBatch(true);
         Make({1, 4096, 4096});
         journal->CommitBatch(true);
       }},
      {"a roll-back", false, [&] { journal->RollBackSpan(); }},
      {"the end of a held span", true, [&] { journal->EndHeldSpan(); }},
      {"the roll-back of a held span", true, [&] { journal->RollBackHeldSpan(); }},
  };
  for (const auto& [what, held, cut] : cases) {
    SCOPED_TRACE(what);
    Reset();
    handlers[0].syncsWhileJournaled = 0;
    journal->SetSyncImmediate(true);
    if (held) journal->HoldSpan();
    Make({0, 0, 127});
    ASSERT_TRUE(journal->SpanOpen());
    cut();
    EXPECT_FALSE(JournalStarted(folder.Linux("T.JNL")));
    EXPECT_GE(handlers[0].syncsWhileJournaled, 1);
  }
}

// A journal used for write after write remembers what it wrote and how long the files
// were; what it remembers must never stand for what is on the files, even after
// more writes than it keeps in memory or a file made shorter past the journal.
TEST_F(WriteJournalTest, LaterWritesArePutBackAsTheFilesWereBeforeThem) {
  struct Case {
    const char* what;
    std::vector<std::vector<Change>> committed;  // each a committed batch
    int64_t shortenDataTo;                       // past the journal; -1: not
    std::vector<Change> last;                    // the write rolled back
  };
  std::vector<std::vector<Change>> manyPages;
  for (int i = 0; i < 200; ++i) manyPages.push_back({{1, (i * 7 % 40) * 4096, 4096}, {0, 0, 127}});
  const std::vector<Case> cases = {
      {"more pages than the journal keeps", manyPages, -1, {{1, 5 * 4096, 4096}, {1, 45 * 4096, 4096}, {0, 0, 127}}},
      {"appended, then shortened past the journal", {{{0, 3000, 700}, {0, 0, 127}}}, 2000, {{0, 2500, 100}, {0, 0, 127}}},
      {"appended again and again", {{{0, 3000, 70}}, {{0, 3070, 70}}, {{0, 3140, 70}}}, -1, {{0, 3210, 70}, {0, 0, 127}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    for (const std::vector<Change>& batch : c.committed) {
      journal->BeginBatch(false);
      for (const Change& change : batch) Make(change);
      journal->CommitBatch(false);
    }
    if (c.shortenDataTo >= 0) handlers[0].Write(c.shortenDataTo, nullptr, 0);
    const std::array<Bytes, kJournalFileCount> expected = Files();
    for (const Change& change : c.last) Make(change);
    EXPECT_NE(Files(), expected);
    journal->RollBackSpan();
    EXPECT_EQ(Files(), expected);
    journal->Detach(true);
  }
}

// A long append of a batch reaches the file at once, after the lengths; the batch's
// other writes wait for the commit. Put back by the writer or the next owner, the
// files are as before the batch; committed, they hold every write.
TEST_F(WriteJournalTest, ALongAppendOfABatchIsWrittenAtOnceAndPutBackWithTheRest) {
  const auto makeBatch = [&] {
    journal->BeginBatch(false);
    Make({1, 4096, 4096});
    Make({2, 4096, 100000});  // past the blob file's end, with a gap
    Make({0, 0, 127});
  };
  makeBatch();
  const std::array<Bytes, kJournalFileCount> during = Files();
  EXPECT_EQ(during[0], before[0]);
  EXPECT_EQ(during[1], before[1]);
  EXPECT_EQ(during[2].size(), 104096u);
  ExpectPutBackByWriterAndNextOwner();

  const std::array<Bytes, kJournalFileCount> after = CommittedAfresh(makeBatch);
  EXPECT_EQ(after[0][0], 0xA0);
  EXPECT_EQ(after[1][4096], 0xA1);
  EXPECT_EQ(after[2][104095], 0xA2);
}

// A batch that collects more than 1 MiB (a large transaction's commit) journals
// and writes it in parts as it goes, so that its memory stays bounded; put back by the
// writer or the next owner, the files are still as before the whole batch.
TEST_F(WriteJournalTest, ALargeBatchIsWrittenInPartsAndPutBackWhole) {
  const auto makeBatch = [&] {
    journal->BeginBatch(false);
    for (int i = 0; i < 1200; ++i) Make({1, (i * 7 % 48) * 4096, 4096});
    Make({0, 0, 127});
  };
  makeBatch();
  EXPECT_NE(Files()[1], before[1]) << "nothing was written before the commit";
  ExpectPutBackByWriterAndNextOwner();

  const std::array<Bytes, kJournalFileCount> after = CommittedAfresh(makeBatch);
  EXPECT_EQ(after[0][0], 0xA0);
  EXPECT_EQ(after[1].size(), before[1].size());
  EXPECT_EQ(after[1][47 * 4096], 0xA1);
}

// A run of a megabyte or more (a commit's dirty index pages) that completes a part of the
// batch is journaled and written before the write returns, so the writer may fill its
// buffer again at once; a shorter run waits in a copy of its own. Either way the files
// hold what each write held when it was made, and are put back whole by the writer or
// the next owner.
TEST_F(WriteJournalTest, ARunIsWrittenAsItWasWhenMadeThoughTheWriterReusesItsBuffer) {
  struct Case {
    const char* name;
    size_t runBytes;
    int pagesUnder;    // pages written before the run where it lies
    bool pageOverRun;  // a page written over the run after it
    bool partWritten;  // the files were written before the commit
  };
  const Case cases[] = {
      {"a megabyte alone", (size_t{1} << 20) + 8192, 0, false, true},
      {"completing collected pages", (size_t{1} << 20) - 16384, 8, false, true},
      {"with a page written over it afterwards", (size_t{1} << 20) + 8192, 0, true, true},
      {"too short to complete a part", 256 * 1024, 2, true, false},
  };
  constexpr int64_t kRunAt = 3 * 4096;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The index file as the batch leaves it: longer than it was, the run's bytes as
    // they were when written, the page over the run after it.
    Bytes expected = before[1];
    expected.resize(std::max(expected.size(), kRunAt + c.runBytes));
    for (size_t b = 0; b < c.runBytes; ++b) expected[kRunAt + b] = static_cast<uint8_t>(b * 13 + 1);
    if (c.pageOverRun) std::fill_n(expected.begin() + kRunAt + 4096, 4096, uint8_t{0xA1});
    const auto makeBatch = [&] {
      journal->BeginBatch(false);
      for (int i = 0; i < c.pagesUnder; ++i) Make({1, kRunAt + (10 + i) * 4096, 4096});
      Bytes run(c.runBytes);
      for (size_t b = 0; b < run.size(); ++b) run[b] = static_cast<uint8_t>(b * 13 + 1);
      journal->Write(handlers[1], kRunAt, run);
      std::fill(run.begin(), run.end(), uint8_t{0xEE});  // the writer's next run
      if (c.pageOverRun) Make({1, kRunAt + 4096, 4096});
      Make({0, 0, 127});
    };
    Reset();
    makeBatch();
    if (c.partWritten) {
      ExpectPutBackByWriterAndNextOwner();
    } else {
      EXPECT_EQ(Files(), before);
    }
    EXPECT_EQ(CommittedAfresh(makeBatch)[1], expected);
  }
}

}  // namespace

namespace {

// Pages read alone and written as one run (an index flush writes neighbouring pages
// together) are journaled from what the reads found: the flush reads nothing back.
TEST_F(WriteJournalTest, ARunOverPagesReadAloneIsNotReadAgain) {
  journal->BeginBatch(false);  // a first flush opens the journal
  Make({0, 0, 127});
  journal->CommitBatch(false);
  for (const int64_t page : {8192, 12288}) {
    journal->Saw(handlers[1], page, Bytes(before[1].begin() + page, before[1].begin() + page + 4096));
  }
  journal->BeginBatch(false);
  Make({1, 8192, 8192});
  const uint64_t calls = FileSystemCallsMade();
  journal->CommitBatch(false);
  // The journal's segment, the write and the journal's cut.
  EXPECT_EQ(FileSystemCallsMade() - calls, 3u);
  EXPECT_EQ(Files()[1][8192 + 8191], 0xA1);
}

// Index pages written as one run (a branch and the root beside it) are known page by
// page afterwards: a later batch writing one of them alone, or the run again, reads
// none of them back, and what it leaves is put back by the writer or the next owner.
TEST_F(WriteJournalTest, PagesWrittenAsOneRunAreKnownEachAlone) {
  uint8_t value = 0x30;
  const auto writePages = [&](int64_t page, int64_t count) {
    journal->Write(handlers[1], page * 4096, Bytes(static_cast<size_t>(count) * 4096, ++value));
  };
  const auto batch = [&](int64_t page, int64_t count) {
    journal->BeginBatch(false);
    writePages(page, count);
    const uint64_t calls = FileSystemCallsMade();
    journal->CommitBatch(false);
    return FileSystemCallsMade() - calls;
  };
  batch(2, 2);  // the pages' old contents read once
  for (const auto& [page, count] : std::vector<std::pair<int64_t, int64_t>>{{3, 1}, {2, 1}, {2, 2}, {3, 1}}) {
    SCOPED_TRACE(std::to_string(count) + " from page " + std::to_string(page));
    // The journal's segment, the write and the journal's cut.
    EXPECT_EQ(batch(page, count), 3u);
  }
  const std::array<Bytes, kJournalFileCount> original = before;
  before = Files();
  journal->HoldSpan();
  batch(2, 1);
  batch(3, 1);
  ExpectPutBackByWriterAndNextOwner([this] { journal->RollBackHeldSpan(); });
  before = original;
}

// Scattered short writes of a batch (the records a commit changed all over the file)
// reach the file as a few long writes, made of them and of the old bytes between them,
// each later write over the earlier ones as they were made; a kill after such a write
// is put back as after any other.
TEST_F(WriteJournalTest, ScatteredWritesAreWrittenAsFewStretches) {
  std::array<Bytes, kJournalFileCount> expected;  // the files as the writes one by one leave them
  const auto write = [&](int file, int64_t offset, size_t count, uint8_t value) {
    const Bytes bytes(count, value);
    journal->Write(handlers[file], offset, bytes);
    std::copy(bytes.begin(), bytes.end(), expected[file].begin() + offset);
  };
  // Each round writes 70 bytes every 300 from 1000 on, 10 bytes further than the one
  // before, so that it overlaps the round before; one record was read before.
  const auto makeBatch = [&](int rounds) {
    expected = before;
    journal->Saw(handlers[1], 2500, Bytes(before[1].begin() + 2500, before[1].begin() + 2570));
    journal->BeginBatch(false);
    for (int round = 0; round < rounds; ++round) {
      for (int64_t offset = 1000; offset + 70 * 2 <= 150000; offset += 300) {
        write(1, offset + round * 10 % 200, 70, static_cast<uint8_t>(round * 31 + offset / 300));
      }
    }
    write(0, 0, 127, 0x11);
  };
  for (const int rounds : {1, 3}) {
    SCOPED_TRACE(std::to_string(rounds) + " rounds");
    Reset();
    makeBatch(rounds);
    const uint64_t calls = FileSystemCallsMade();
    journal->CommitBatch(false);
    EXPECT_LT(FileSystemCallsMade() - calls, 12u) << "one write per record";
    EXPECT_EQ(Files(), expected);
  }
  // More than 1 MiB: parts are written before the commit, each of them merged.
  Reset();
  makeBatch(40);
  EXPECT_NE(Files()[1], before[1]) << "nothing was written before the commit";
  ExpectPutBackByWriterAndNextOwner();
  Reset();
  makeBatch(40);
  journal->CommitBatch(false);
  EXPECT_EQ(Files(), expected);
}

}  // namespace

namespace {

// What is known of a range is handed out to build a write on (an index page stored
// over its last image) only while no collected write changes that range: the bytes
// known are then not what the file will hold.
TEST_F(WriteJournalTest, WhatIsKnownIsNotHandedOutUnderACollectedWrite) {
  struct Case {
    const char* what;
    std::vector<Change> collected;
    bool handedOut;
  };
  const std::vector<Case> cases = {
      {"nothing collected", {}, true},
      {"a write over the page", {{1, 10000, 100}}, false},
      {"a write ending in the page", {{1, 4000, 4200}}, false},
      {"a write of another file at the same place", {{0, 0, 3000}, {2, 0, 512}}, true},
      {"writes on both sides of the page", {{1, 4096, 4096}, {1, 12288, 4096}, {0, 8192, 70}}, true},
      {"a length change before the page", {{1, 4096, 0}}, false},
      {"a length change after the page", {{1, 12288, 0}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    journal->Saw(handlers[1], 8192, Bytes(before[1].begin() + 8192, before[1].begin() + 12288));
    journal->BeginBatch(false);
    for (const Change& change : c.collected) Make(change);
    Bytes copy(4096, 0);
    EXPECT_EQ(journal->CopyKnown(handlers[1], 8192, copy), c.handedOut);
    if (c.handedOut) {
      EXPECT_EQ(copy, Bytes(before[1].begin() + 8192, before[1].begin() + 12288));
    }
    journal->AbandonBatch();
  }
}

// Two index pages written with a page between them that the batch does not change: the
// first batch reads the three pages and writes them as one; the next one knows the page
// between from that write and writes the three as one again without reading, carrying
// that page as the file holds it (also after a write of its own). Put back by the
// writer or the next owner after the write, the files are as before the batch.
TEST_F(WriteJournalTest, IndexPagesAroundAKnownPageAreWrittenAsOne) {
  std::array<Bytes, kJournalFileCount> expected;
  const auto write = [&](int64_t page, uint8_t value) {
    const Bytes bytes(4096, value);
    journal->Write(handlers[1], page * 4096, bytes);
    std::copy(bytes.begin(), bytes.end(), expected[1].begin() + page * 4096);
  };
  const auto firstBatch = [&] {
    expected = before;
    journal->BeginBatch(false);
    write(14, 0x31);
    write(16, 0x32);
    journal->CommitBatch(false);
  };
  const auto secondBatch = [&](uint8_t value) {
    journal->BeginBatch(false);
    write(16, value);
    write(14, value + 1);
  };
  firstBatch();
  for (const uint8_t value : {0x41, 0x51}) {
    SCOPED_TRACE(value);
    secondBatch(value);
    const uint64_t calls = FileSystemCallsMade();
    journal->CommitBatch(false);
    // The journal's segment, one write of the three pages and the journal's cut.
    EXPECT_EQ(FileSystemCallsMade() - calls, 3u);
    EXPECT_EQ(Files(), expected);
    // The page between written alone.
    journal->BeginBatch(false);
    write(15, 0x60);
    journal->CommitBatch(false);
  }

  Reset();
  firstBatch();
  const std::array<Bytes, kJournalFileCount> original = before;
  before = Files();
  journal->HoldSpan();
  secondBatch(0x71);
  journal->CommitBatch(false);
  EXPECT_EQ(Files(), expected);
  ExpectPutBackByWriterAndNextOwner([this] { journal->RollBackHeldSpan(); });
  before = original;
}

// A batch's long runs of pages that no read found (a large commit's index runs of up
// to a megabyte) have their old contents read in parts, and scattered records between
// them merged; put back by the writer or the next owner, the files are as before, and
// committed, as the writes one by one leave them.
TEST_F(WriteJournalTest, LongRunsOfUnknownPagesArePutBackWhole) {
  before[1].resize(3 << 20);
  for (size_t b = 0; b < before[1].size(); ++b) before[1][b] = static_cast<uint8_t>(b * 13 + b / 4096);
  std::array<Bytes, kJournalFileCount> expected;
  const auto makeBatch = [&] {
    expected = before;
    journal->BeginBatch(false);
    for (const Change& change : std::vector<Change>{{0, 100, 70}, {0, 700, 70}, {0, 1500, 70}, {1, 4096, 1 << 20},
                                                     {1, (1 << 20) + 4096, 700000}, {1, 2 << 20, 4096}, {0, 0, 127}}) {
      Bytes bytes(change.count);
      for (size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<uint8_t>(b % 4096 < 2000 ? b * 3 : b * 13 + b / 4096);
      journal->Write(handlers[change.file], change.offset, bytes);
      std::copy(bytes.begin(), bytes.end(), expected[change.file].begin() + change.offset);
    }
  };
  Reset();
  makeBatch();
  ExpectPutBackByWriterAndNextOwner();
  EXPECT_EQ(CommittedAfresh(makeBatch), expected);
}

}  // namespace
