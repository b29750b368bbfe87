/*
 * Tests the header page of an index file in memory, without a file: its exact bytes, the rules for
 * adding and removing indexes, the free page lists parked with removed ones, and the checks for
 * damage. A test starts from a new header, changes it through its setters and looks at the getters
 * or at the disk image, which another header can take over. The page holds 33 descriptors of 120
 * bytes from offset 14: slot 0 is the primary index, 1 to 30 the secondary ones, 31 and 32 the two
 * system indexes. Temporary indexes take secondary slots in memory but are left out of the disk
 * image.
 */
#include "engine/storage/TIndexHeader.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RaisedCode.h"
#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"

using namespace korvel;
using korvel::testing::RaisedCode;

namespace {

// Fields 1 NAME string(20), 2 AGE integer, 3 NOTES memo, 4 PHOTO graphic blob,
// 5 CODE string(250).
class TTestFields : public TIndexFieldCatalog {
 public:
  // Leaves the result untouched when the number is unknown. The last value of an entry is the
  // field's length; for strings it is one more than the declared size, so string(20) gives 21.
  bool FindField(uint16_t number, TIndexFieldInfo& field) const override {
    static const std::map<uint16_t, TIndexFieldInfo> fields = {
        {1, {"NAME", 1, 0, 21}},  {2, {"AGE", 6, 0, 4}},     {3, {"NOTES", 3, 22, 8}},
        {4, {"PHOTO", 3, 26, 8}}, {5, {"CODE", 1, 0, 251}},
    };
    auto it = fields.find(number);
    if (it == fields.end()) return false;
    field = it->second;
    return true;
  }
};

// Copies the field numbers in order and derives the count from them, so an empty list gives a
// descriptor without fields. The key length is taken as given and not computed from the fields.
TIndexDescriptor Index(std::string name, std::initializer_list<uint16_t> fields,
                       uint16_t keyLength) {
  TIndexDescriptor d;
  d.Name = std::move(name);
  d.KeyLength = keyLength;
  int i = 0;
  for (uint16_t f : fields) d.FieldNumbers[i++] = f;
  d.FieldCount = static_cast<uint8_t>(i);
  return d;
}

// The temporary index "Scratch" over field 1.
TIndexDescriptor ScratchIndex() {
  TIndexDescriptor d = Index("Scratch", {1}, 26);
  d.Temporary = true;
  return d;
}

TIndexHeader NewHeader() {
  TIndexHeader header;
  header.SetErrorContext("PEOPLE", "DB");
  header.InitializeNew();
  return header;
}

}  // namespace

TEST(TIndexHeader, NewHeaderPageBytes) {
  TIndexHeader header = NewHeader();
  uint8_t expected[kIndexPageSize] = {};
  expected[8] = 5;
  expected[9] = 1;
  // Writes the length byte and the text at the start of a slot's descriptor and returns that
  // start, so the caller can set further bytes by their offset within the descriptor.
  auto name = [&](int slot, const char* text) {
    uint8_t* d = expected + 14 + 120 * slot;
    d[0] = static_cast<uint8_t>(std::strlen(text));
    std::memcpy(d + 1, text, std::strlen(text));
    return d;
  };
  uint8_t* deleted = name(31, "Sys Deleted");
  deleted[31] = 5;
  uint8_t* text = name(32, "Sys Text");
  text[31] = 68;
  text[36] = 3;
  expected[3979] = 1;
  // Compares the whole page, so a stray byte in an unused slot fails the test as well.
  EXPECT_EQ(std::memcmp(header.Image(), expected, kIndexPageSize), 0);
  EXPECT_EQ(14 + 120 * 33, 3974);  // descriptors end where the record count starts
}

TEST(TIndexHeader, FieldsChangeOnlyWhenTheValueDiffers) {
  TIndexHeader header = NewHeader();
  uint8_t image[kIndexPageSize];
  header.ImageForDisk(image);
  // A header that takes an image counts as unchanged, which gives the checks below a known
  // starting point.
  header.TakeImage(image);
  EXPECT_FALSE(header.Changed());
  // Both values are already 0, so these calls must not mark the header; otherwise it would be
  // written to disk for nothing.
  header.SetRecordCount(0);
  header.SetRootPage(3, 0);
  EXPECT_FALSE(header.Changed());
  header.IncrementRecordCount();
  EXPECT_TRUE(header.Changed());
  EXPECT_EQ(header.RecordCount(), 1);
  header.ClearChanged();
  header.SetFreePageHead(2, 9);
  EXPECT_TRUE(header.Changed());
  EXPECT_EQ(header.FreePageHead(2), 9);
}

TEST(TIndexHeader, PrimaryIndexRules) {
  TTestFields fields;
  TIndexHeader header = NewHeader();
  TIndexDescriptor primary = Index("ignored", {2, 1}, 26);
  header.SetPrimaryIndex(primary, fields);
  TIndexDescriptor stored = header.GetIndexDescriptor(0);
  // The name passed in is dropped, and the index is stored as unique although the descriptor did
  // not ask for it.
  EXPECT_EQ(stored.Name, "");
  EXPECT_TRUE(stored.Unique);
  EXPECT_EQ(stored.KeyLength, 26);
  EXPECT_EQ(stored.FieldNumbers[1], 1);
  EXPECT_EQ(header.IndexFieldCount(0), 2);
  EXPECT_EQ(header.IndexFieldCount(kTextIndex), 0);
  EXPECT_FALSE(header.RecordOrder());
  // The primary index can be set once only; a second call is refused even with the same
  // descriptor.
  EXPECT_EQ(RaisedCode([&] { header.SetPrimaryIndex(primary, fields); }), KORVEL_PRIMARYKEYREDEFINE);

  TIndexHeader blob = NewHeader();
  try {
    // Field 2 is acceptable and field 4 is a blob, so the error must name PHOTO, the field at
    // fault. As the primary index has no stored name, the error calls it Primary.
    blob.SetPrimaryIndex(Index("", {2, 4}, 14), fields);
    FAIL();
  } catch (const EKORVELEngineError& e) {
    EXPECT_EQ(e.ErrorCode, KORVEL_SEARCHCOLREQD);
    EXPECT_EQ(e.ErrorField, "PHOTO");
    EXPECT_EQ(e.ErrorIndex, "Primary");
  }
  TIndexHeader none = NewHeader();
  // Without fields the primary index keeps the records in record order, and the header reports
  // that.
  none.SetPrimaryIndex(Index("", {}, 0), fields);
  EXPECT_TRUE(none.RecordOrder());
  EXPECT_NO_THROW(none.VerifyHeader(fields));  // no unique byte needed in record order
}

TEST(TIndexHeader, AddingSecondaryIndexesIsChecked) {
  TTestFields fields;
  TIndexHeader header = NewHeader();
  header.SetPrimaryIndex(Index("", {2}, 5), fields);
  EXPECT_EQ(header.AddSecondaryIndex(Index("ByName", {1}, 26), fields), 1);
  // Each case breaks one rule: no name, a name starting with a digit, a name that matches ByName
  // once the trailing space and the case are ignored, and a blob field.
  struct {
    const char* name;
    uint16_t field;
    uint16_t error;
  } cases[] = {
      {"", 1, KORVEL_INDEXNAMEREQUIRED},
      {"1st", 1, KORVEL_INVALIDINDEXNAME},
      {"byname ", 1, KORVEL_INDEXEXISTS},
      {"ByPhoto", 4, KORVEL_SEARCHCOLREQD},
  };
  for (auto c : cases) {
    EXPECT_EQ(RaisedCode([&] { header.AddSecondaryIndex(Index(c.name, {c.field}, 26), fields); }),
              c.error)
        << c.name;
  }
  EXPECT_TRUE(header.IndexNameExists("BYNAME"));
  EXPECT_FALSE(header.IndexNameExists(" ByName"));  // not trimmed
  // The refused additions left nothing behind, so these 29 indexes fill the table to exactly 30.
  // One left over from above would hit the limit too early.
  for (int i = 2; i <= 30; ++i) header.AddSecondaryIndex(Index("I" + std::to_string(i), {2}, 9), fields);
  EXPECT_EQ(header.SecondaryCount(), 30);
  EXPECT_EQ(RaisedCode([&] { header.AddSecondaryIndex(Index("More", {2}, 9), fields); }),
            KORVEL_INDEXLIMIT);
  EXPECT_NO_THROW(header.VerifyHeader(fields));
}

TEST(TIndexHeader, RemovedIndexIsParkedWithItsFreePages) {
  TTestFields fields;
  TIndexHeader header = NewHeader();
  for (int i = 1; i <= 30; ++i) header.AddSecondaryIndex(Index("I" + std::to_string(i), {2}, 9), fields);
  header.SetFreePageHead(1, 0);  // page counter 1: no pages yet
  // The indexes behind slot 1 move down by one, which takes I30 to slot 29, and the removed
  // descriptor goes to slot 30, just past the end.
  header.RemoveIndexDescriptor(1, true);
  EXPECT_EQ(header.SecondaryCount(), 29);
  EXPECT_EQ(header.GetIndexDescriptor(29).Name, "I30");
  EXPECT_EQ(header.GetIndexDescriptor(30).Name, "I1");  // parked

  TIndexHeader small = NewHeader();
  small.AddSecondaryIndex(Index("A", {2}, 9), fields);
  small.AddSecondaryIndex(Index("B", {2}, 9), fields);
  // The counter is raised so that page 7 lies within the file.
  small.SetPageCounter(10);
  small.SetFreePageHead(1, 7);
  // B moves down to slot 1, and A is parked in slot 2 together with its free list. C, added next,
  // takes slot 2 and inherits the list starting at page 7.
  small.RemoveIndexDescriptor(1, true);
  EXPECT_EQ(small.GetIndexDescriptor(1).Name, "B");
  EXPECT_EQ(small.FreePageHead(2), 7);
  EXPECT_EQ(small.AddSecondaryIndex(Index("C", {2}, 9), fields), 2);
  EXPECT_EQ(small.FreePageHead(2), 7);  // the new index takes the freed pages first
}

// Removals from a full table move the parked descriptors down: a list of free pages
// must end up in one slot at most, or two new indexes would take the same pages.
TEST(TIndexHeader, NoFreePageListIsParkedTwice) {
  TTestFields fields;
  TIndexHeader header = NewHeader();
  header.SetPageCounter(100);
  for (int i = 1; i <= 30; ++i) header.AddSecondaryIndex(Index("I" + std::to_string(i), {2}, 9), fields);
  for (int slot = 30; slot >= 28; --slot) {
    // Gives each removed index its own list: the heads are 50, 49 and 48 for slots 30, 29 and 28.
    // The three are then parked behind the 27 indexes left.
    header.SetFreePageHead(slot, slot + 20);
    header.RemoveIndexDescriptor(slot, true);
  }
  ASSERT_EQ(header.SecondaryCount(), 27);
  std::vector<int32_t> heads;
  for (int i = 1; i <= 3; ++i) {
    // Filling the slots again shows which list each new index inherits. Zero means none, and
    // several indexes may have none, so zeros are not collected.
    const int slot = header.AddSecondaryIndex(Index("N" + std::to_string(i), {2}, 9), fields);
    if (header.FreePageHead(slot) != 0) heads.push_back(header.FreePageHead(slot));
  }
  // adjacent_find sees only equal neighbours, so the heads have to be sorted first.
  std::sort(heads.begin(), heads.end());
  EXPECT_EQ(std::adjacent_find(heads.begin(), heads.end()), heads.end());
}

TEST(TIndexHeader, TemporaryIndexesStayOffDisk) {
  TTestFields fields;
  TIndexHeader header = NewHeader();
  header.AddSecondaryIndex(Index("Kept", {2}, 9), fields);
  const TIndexDescriptor temporary = ScratchIndex();
  header.AddSecondaryIndex(temporary, fields);
  uint8_t image[kIndexPageSize];
  header.ImageForDisk(image);
  EXPECT_EQ(image[13], 1);
  // Bytes 254 to 373 are slot 2, where the temporary index sits in memory. On disk they are zero,
  // and making the image leaves the header in memory as it was.
  EXPECT_TRUE(std::all_of(image + 14 + 240, image + 14 + 360, [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(header.SecondaryCount(), 2);
  EXPECT_EQ(header.GetIndexDescriptor(2).Name, "Scratch");
  header.DropTemporaryDescriptors();
  EXPECT_EQ(header.SecondaryCount(), 1);
  EXPECT_EQ(header.GetIndexDescriptor(2).Name, "");
}

// A persistent index after a temporary one closes up over its slot on disk, and in
// memory when the temporary ones are dropped.
TEST(TIndexHeader, PersistentIndexesCloseUpOverTemporaryOnes) {
  TTestFields fields;
  TIndexHeader header = NewHeader();
  header.AddSecondaryIndex(Index("First", {2}, 9), fields);
  const TIndexDescriptor temporary = ScratchIndex();
  header.AddSecondaryIndex(temporary, fields);
  header.AddSecondaryIndex(Index("Second", {1}, 26), fields);
  uint8_t image[kIndexPageSize];
  header.ImageForDisk(image);
  // Three indexes in memory become two on disk: Second moves from slot 3 to slot 2, so a slot
  // number from memory need not match the one on disk.
  EXPECT_EQ(image[13], 2);
  TIndexHeader onDisk = NewHeader();
  onDisk.TakeImage(image);
  EXPECT_EQ(onDisk.GetIndexDescriptor(1).Name, "First");
  EXPECT_EQ(onDisk.GetIndexDescriptor(2).Name, "Second");
  EXPECT_EQ(onDisk.GetIndexDescriptor(3).Name, "");
  EXPECT_EQ(header.GetIndexDescriptor(3).Name, "Second");  // memory keeps its slots
  header.DropTemporaryDescriptors();
  EXPECT_EQ(header.SecondaryCount(), 2);
  EXPECT_EQ(header.GetIndexDescriptor(2).Name, "Second");
  EXPECT_EQ(header.GetIndexDescriptor(3).Name, "");
}

// A removed temporary index leaves nothing behind: neither a count lowered on disk for
// the slot past the end nor pages of the temporary file for the next index of the slot;
// and a temporary index added to a slot does not take index-file pages parked there.
TEST(TIndexHeader, RemovedTemporaryIndexParksNothing) {
  TTestFields fields;
  TIndexHeader header = NewHeader();
  header.SetPageCounter(10);
  header.AddSecondaryIndex(Index("Kept", {2}, 9), fields);
  const TIndexDescriptor temporary = ScratchIndex();
  header.AddSecondaryIndex(temporary, fields);
  // Page numbers of the temporary file mean nothing in the index file. If this head were parked,
  // the next persistent index would take page 3 of the wrong file.
  header.SetFreePageHead(2, 3);  // a page of the temporary file
  header.RemoveIndexDescriptor(2, true);
  EXPECT_EQ(header.SecondaryCount(), 1);
  uint8_t image[kIndexPageSize];
  header.ImageForDisk(image);
  EXPECT_EQ(image[13], 1);
  EXPECT_EQ(header.AddSecondaryIndex(Index("Next", {2}, 9), fields), 2);
  EXPECT_EQ(header.FreePageHead(2), 0);

  header.SetFreePageHead(2, 7);  // pages of the index file
  header.RemoveIndexDescriptor(2, true);
  // The slot holds a parked list starting at page 7 of the index file. The temporary index must
  // start with no free pages instead, as its own pages lie in another file.
  EXPECT_EQ(header.AddSecondaryIndex(temporary, fields), 2);
  EXPECT_EQ(header.FreePageHead(2), 0);

  // The removed temporary index leaves the descriptor parked past the end where it was:
  // the pages another index freed stay for the next index.
  header.AddSecondaryIndex(Index("Gone", {2}, 9), fields);
  // Slot 3 is removed first and parks its list with head 8, then the temporary index in slot 2
  // goes. Last is added in slot 2 and must still get page 8.
  header.SetFreePageHead(3, 8);
  header.RemoveIndexDescriptor(3, true);
  header.RemoveIndexDescriptor(2, true);
  EXPECT_EQ(header.AddSecondaryIndex(Index("Last", {2}, 9), fields), 2);
  EXPECT_EQ(header.FreePageHead(2), 8);
}

// Applies one kind of damage at a time to a sound header and expects VerifyHeader to raise the
// matching error. The setters used for the damage do not check what they store, which is how bad
// values get in. The case called sound shows that the starting header passes, so an error in
// another case comes from its damage.
TEST(TIndexHeader, VerifyRefusesDamagedDescriptors) {
  TTestFields fields;
  struct {
    const char* what;
    std::function<void(TIndexHeader&)> damage;
    uint16_t error;
  } cases[] = {
      {"sound", [](TIndexHeader&) {}, 0},
      {"old version",
       [](TIndexHeader& h) {
         // Changes the copy, not the header's own page, and has the header take it over as if it
         // had been read from disk. Byte 8 holds the version, 5 in a new header.
         uint8_t image[kIndexPageSize];
         std::memcpy(image, h.Image(), kIndexPageSize);
         image[8] = 4;
         h.TakeImage(image);
       },
       KORVEL_OLDVERSION},
      {"gap in field list",
       [&](TIndexHeader& h) {
         TIndexDescriptor d = h.GetIndexDescriptor(1);
         // A zero ends the field list, so a number after it makes the list contradictory.
         d.FieldNumbers = {1, 0, 2};
         h.SetIndexNameAndFields(1, d);
       },
       KORVEL_HEADERCORRUPT},
      {"unknown field",
       [&](TIndexHeader& h) {
         TIndexDescriptor d = h.GetIndexDescriptor(1);
         // The catalog knows the fields 1 to 5 only.
         d.FieldNumbers = {9};
         h.SetIndexNameAndFields(1, d);
       },
       KORVEL_HEADERCORRUPT},
      {"field part above 522",
       [&](TIndexHeader& h) {
         TIndexDescriptor d = h.GetIndexDescriptor(1);
         // CODE has length 251, so three of them need at least 753 bytes, while two, at 502, would
         // stay below 522.
         d.FieldNumbers = {5, 5, 5};
         h.SetIndexNameAndFields(1, d);
       },
       KORVEL_HEADERCORRUPT},
      {"key length above 522",
       [&](TIndexHeader& h) {
         TIndexDescriptor d = h.GetIndexDescriptor(1);
         // One above the highest length allowed. The field list stays valid, so only the stored
         // length can cause the error.
         d.KeyLength = 523;
         h.SetIndexDescriptor(1, d);
       },
       KORVEL_HEADERCORRUPT},
      {"Sys Deleted key length", [&](TIndexHeader& h) {
         TIndexDescriptor d = h.GetIndexDescriptor(31);
         // The system descriptors are checked too, not only those of the primary and secondary
         // indexes.
         d.KeyLength = 60000;
         h.SetIndexDescriptor(31, d);
       },
       KORVEL_HEADERCORRUPT},
      {"root page beyond the file", [](TIndexHeader& h) { h.SetRootPage(1, 3); },
       KORVEL_HEADERCORRUPT},
      {"text index on a number",
       [&](TIndexHeader& h) {
         TIndexDescriptor d = h.GetIndexDescriptor(32);
         // Field 2 is an integer. The string and the memo set on every header below are accepted
         // for the text index.
         d.FieldNumbers = {2};
         h.SetIndexNameAndFields(32, d);
       },
       KORVEL_HEADERCORRUPT},
      {"bad name", [&](TIndexHeader& h) {
         TIndexDescriptor d = h.GetIndexDescriptor(1);
         d.Name = "9x";
         h.SetIndexNameAndFields(1, d);
       },
       KORVEL_HEADERCORRUPT},
      {"too many secondary indexes", [](TIndexHeader& h) { h.SetSecondaryCount(31); },
       KORVEL_HEADERCORRUPT},
  };
  for (const auto& c : cases) {
    // A fresh header for each case keeps the damage of one from reaching the next. Its page
    // counter is 1, so there are no index pages yet, and root page 3 lies beyond the file.
    TIndexHeader header = NewHeader();
    header.SetPrimaryIndex(Index("", {2}, 5), fields);
    header.AddSecondaryIndex(Index("ByName", {1}, 26), fields);
    TIndexDescriptor text = header.GetIndexDescriptor(32);
    text.FieldNumbers = {1, 3};
    header.SetIndexNameAndFields(32, text);
    c.damage(header);
    EXPECT_EQ(RaisedCode([&] { header.VerifyHeader(fields); }), c.error) << c.what;
  }
}
