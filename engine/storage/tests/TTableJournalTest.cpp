// The rollback journal's segments: what a replay writes back, and which segments a
// replay trusts when the journal was torn or damaged.

#include <array>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/storage/TTableJournal.h"

using namespace korvel;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Three files in memory.
class MemoryFiles : public TJournalTarget {
 public:
  void WriteAt(TJournalFile file, int64_t offset, std::span<const uint8_t> bytes) override {
    Bytes& f = files[file];
    if (f.size() < offset + bytes.size()) f.resize(offset + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), f.begin() + offset);
  }
  void SetLength(TJournalFile file, int64_t length) override { files[file].resize(static_cast<size_t>(length), 0); }
  std::array<Bytes, kJournalFileCount> files;
};

// A write as the journal sees it: new bytes at an offset, or a new length.
struct Change {
  TJournalFile file;
  int64_t offset;
  std::string bytes;
  bool setsLength = false;
};

// Journals `changes` against `files` as one segment (old bytes up to each file's old
// length, old lengths of the files touched), then makes them.
Bytes JournalAndApply(MemoryFiles& files, const std::vector<Change>& changes) {
  TJournalSegment segment;
  std::array<int64_t, kJournalFileCount> oldLength{-1, -1, -1};
  for (const Change& change : changes) {
    if (oldLength[change.file] < 0) {
      oldLength[change.file] = static_cast<int64_t>(files.files[change.file].size());
      segment.SetOldLength(change.file, oldLength[change.file]);
    }
    const int64_t end = change.setsLength ? oldLength[change.file] : change.offset + change.bytes.size();
    const int64_t kept = std::min(end, oldLength[change.file]) - change.offset;
    if (kept <= 0) continue;
    const Bytes& old = files.files[change.file];
    segment.AddRun(change.file, change.offset, std::span<const uint8_t>(old).subspan(change.offset, kept));
  }
  const std::span<const uint8_t> sealed = segment.Seal();
  Bytes image(sealed.begin(), sealed.end());
  for (const Change& change : changes) {
    if (change.setsLength) {
      files.SetLength(change.file, change.offset);
    } else {
      files.WriteAt(change.file, change.offset, Text(change.bytes));
    }
  }
  return image;
}

MemoryFiles StartingFiles() {
  MemoryFiles files;
  files.files[kJournalData] = Text("HEADER-record1-record2-");
  files.files[kJournalIndex] = Text("IDXHEAD-page1-");
  files.files[kJournalBlob] = Text("BLB-block1-block2-block3");
  return files;
}

struct ReplayCase {
  const char* what;
  std::vector<std::vector<Change>> segments;
};

TEST(TableJournal, ReplayPutsBackBytesAndLengths) {
  const std::vector<ReplayCase> cases = {
      {"overwrite inside each file",
       {{{kJournalData, 7, "RECORD"}, {kJournalIndex, 0, "idxhead"}, {kJournalBlob, 4, "BLOCK"}}}},
      {"append past the end", {{{kJournalData, 23, "record3-record4-"}, {kJournalData, 0, "header"}}}},
      {"write straddling the end", {{{kJournalIndex, 8, "PAGE1-page2-page3-"}}}},
      {"cut, then write past the cut", {{{kJournalBlob, 11, "", true}, {kJournalBlob, 11, "new2-new3-new4"}}}},
      {"cut to nothing", {{{kJournalData, 0, "", true}}}},
      {"the same bytes twice in one segment", {{{kJournalData, 7, "AAAA"}, {kJournalData, 5, "BBBBBB"}}}},
      {"several segments, later ones over earlier ones",
       {{{kJournalData, 23, "record3-"}, {kJournalBlob, 0, "blb"}},
        {{kJournalData, 15, "RECORD2-RECORD3-record4-"}, {kJournalIndex, 14, "page2-"}},
        {{kJournalIndex, 0, "", true}, {kJournalIndex, 0, "IDX"}}}},
  };
  for (const ReplayCase& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFiles files = StartingFiles();
    const MemoryFiles before = files;
    Bytes journal;
    for (const std::vector<Change>& segment : c.segments) {
      const Bytes image = JournalAndApply(files, segment);
      journal.insert(journal.end(), image.begin(), image.end());
    }
    EXPECT_EQ(CompleteJournalSegments(journal).size(), c.segments.size());
    EXPECT_EQ(ReplayJournal(journal, files), c.segments.size());
    EXPECT_EQ(files.files, before.files);
  }
}

// Two segments journaled and made; the journal as a kill could have left it.
struct TornJournal : ::testing::Test {
  void SetUp() override {
    files = StartingFiles();
    first = JournalAndApply(files, {{kJournalData, 7, "RECORD1"}, {kJournalBlob, 0, "", true}});
    afterFirst = files;
    second = JournalAndApply(files, {{kJournalData, 23, "record3-"}, {kJournalIndex, 8, "PAGE"}});
    journal = first;
    journal.insert(journal.end(), second.begin(), second.end());
  }
  MemoryFiles files;
  MemoryFiles afterFirst;
  Bytes first, second, journal;
};

TEST_F(TornJournal, ASegmentCutShortIsIgnoredWithWhatFollows) {
  // Cut anywhere in the second segment: its table writes never began, so only the
  // first is put back, over the files as the first left them.
  for (size_t cut = first.size(); cut < journal.size(); ++cut) {
    SCOPED_TRACE(cut);
    MemoryFiles killed = afterFirst;
    const Bytes torn(journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(ReplayJournal(torn, killed), 1u);
    EXPECT_EQ(killed.files, StartingFiles().files);
  }
  // Cut in the first: nothing was written to the table files, nothing is replayed.
  for (size_t cut : {size_t{0}, size_t{5}, kJournalSegmentHeaderSize, first.size() - 1}) {
    MemoryFiles untouched = StartingFiles();
    const Bytes torn(journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(ReplayJournal(torn, untouched), 0u);
    EXPECT_EQ(untouched.files, StartingFiles().files);
  }
}

TEST_F(TornJournal, AChecksumMismatchEndsTheTrustedSegments) {
  // One byte changed in each place of the second segment's header and body.
  for (size_t at = first.size(); at < journal.size(); ++at) {
    SCOPED_TRACE(at);
    Bytes damaged = journal;
    damaged[at] ^= 0x20;
    EXPECT_EQ(CompleteJournalSegments(damaged).size(), 1u);
  }
  Bytes damaged = journal;
  damaged[kJournalSegmentHeaderSize + 2] ^= 0x01;
  EXPECT_TRUE(CompleteJournalSegments(damaged).empty());
}

TEST_F(TornJournal, ACutJournalAndWhatAnEarlierWriteLeftAfterItAreNotReplayed) {
  // The first write's journal is cut by zeroing its magic.
  Bytes cut = journal;
  std::fill(cut.begin(), cut.begin() + 4, 0);
  EXPECT_TRUE(CompleteJournalSegments(cut).empty());
  // A later write of another stamp puts a segment just as long over the first one: the
  // first write's second segment behind it is not the later write's.
  TJournalSegment later;
  later.SetStamp(NewJournalStamp());
  later.SetOldLength(kJournalData, 3);
  const Bytes filler(first.size() - kJournalSegmentHeaderSize - 2 * kJournalRunHeaderSize - 8, 'f');
  later.AddRun(kJournalIndex, 0, Text("IDXHEAD-"));
  later.AddRun(kJournalBlob, 0, filler);
  const std::span<const uint8_t> sealed = later.Seal();
  ASSERT_EQ(sealed.size(), first.size());
  std::copy(sealed.begin(), sealed.end(), cut.begin());
  EXPECT_EQ(CompleteJournalSegments(cut).size(), 1u);
}

TEST(TableJournal, AnEmptySegmentCarriesOnlyLengths) {
  MemoryFiles files = StartingFiles();
  const Bytes image = JournalAndApply(files, {{kJournalIndex, 14, "page2-page3-"}});
  EXPECT_EQ(ReplayJournal(image, files), 1u);
  EXPECT_EQ(files.files, StartingFiles().files);
  EXPECT_EQ(ReplayJournal({}, files), 0u);
}

}  // namespace
