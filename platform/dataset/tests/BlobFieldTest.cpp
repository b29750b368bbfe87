/*
 * Checks blob field edits, memory stream positions and record searches on small sets of data. Each
 * test builds its own dataset or stream, then drives it through one sequence in which later
 * expectations depend on the state left by earlier steps. The blob test moves between editing,
 * posting and cancelling; the search test runs first without and then with the filter switched on.
 */
#include <gtest/gtest.h>

#include "platform/dataset/tests/DataSetFixture.h"

using namespace platform;
using namespace platform::testing;

namespace {
std::unique_ptr<MemoryDataSet> MakeNotes() {
  auto ds = std::make_unique<MemoryDataSet>(std::vector<Column>{{"ID", ftInteger}, {"NOTE", ftMemo}});
  ds->Open();
  return ds;
}
}  // namespace

TEST(BlobFields, WritesWaitForPostAndCancelDropsThem) {
  auto ds = MakeNotes();
  auto* note = static_cast<TBlobField*>(ds->FieldByName("NOTE"));
  ds->Append();
  // The literal is split because \xFEa would read as one longer hex escape; the explicit length
  // keeps the count at four bytes.
  const std::string bytes("\xFF\xFE" "a\x81", 4);  // remark marker and a lone lead byte
  note->SetAsString(bytes);
  EXPECT_TRUE(note->Modified());
  EXPECT_TRUE(ds->Modified());
  EXPECT_EQ(note->AsString(), bytes);
  ds->Post();
  EXPECT_FALSE(note->Modified());
  EXPECT_EQ(ds->closedBlobs, 1);
  EXPECT_EQ(note->AsString(), bytes);  // read back through GetBlobFieldData
  EXPECT_EQ(note->AsVariant().AsString(), bytes);

  ds->Edit();
  note->SetAsString("changed");
  ds->Cancel();
  EXPECT_EQ(note->AsString(), bytes);

  TMemoryStream out;
  note->SaveToStream(out);
  EXPECT_EQ(out.Size(), 4);
  ds->Edit();
  TMemoryStream in;
  in.WriteBuffer("xyz", 3);
  note->LoadFromStream(in);
  ds->Post();
  EXPECT_EQ(note->AsString(), "xyz");
  // Post ended the edit, so a write now is refused.
  EXPECT_EQ(ErrorOf([&] { note->SetAsString("q"); }), "Dataset not in edit or insert mode");
}

TEST(Streams, MemoryStreamSeeksPastTheEnd) {
  TMemoryStream stream;
  stream.WriteBuffer("abcdef", 6);
  char buffer[8] = {};
  EXPECT_EQ(stream.Seek(-2, soEnd), 4);
  EXPECT_EQ(stream.Read(buffer, 8), 2);  // fewer than asked: the rest
  EXPECT_EQ(std::string(buffer, 2), "ef");
  EXPECT_EQ(stream.Seek(10, soBeginning), 10);
  EXPECT_EQ(stream.Read(buffer, 1), 0);
  EXPECT_THROW(stream.ReadBuffer(buffer, 1), EStreamError);
  stream.Write("g", 1);  // writing past the end fills the gap with zeros
  // The failed ReadBuffer moved nothing, so the byte went in at position 10 and the size became
  // 11.
  EXPECT_EQ(stream.Size(), 11);
  EXPECT_EQ(stream.Bytes()[8], 0);
  stream.SetSize(3);
  EXPECT_EQ(stream.Position(), 3);
  TMemoryStream copy;
  // Starts from the source's first byte although its position stands at 3, the end.
  EXPECT_EQ(copy.CopyFrom(stream, 0), 3);
  EXPECT_EQ(std::string(copy.Bytes().begin(), copy.Bytes().end()), "abc");
}

TEST(DataSetSearch, FindAndRecordNumbers) {
  auto ds = MakePeople(6);
  ds->SetOnFilterRecord([](TDataSet& d, bool& accept) { accept = d.FieldByName("ID")->AsInteger() % 2 == 0; });
  // Unfiltered, the find operations use the filter for the search only.
  EXPECT_TRUE(ds->FindFirst());
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 2);
  EXPECT_TRUE(ds->FindNext());
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 4);
  EXPECT_TRUE(ds->FindLast());
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 6);
  EXPECT_FALSE(ds->FindNext());
  EXPECT_FALSE(ds->Found());
  // The failed search left record 6 current, so the match before it is 4.
  EXPECT_TRUE(ds->FindPrior());
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 4);
  EXPECT_EQ(ds->RecordCount(), 6);
  ds->SetFiltered(true);
  ds->First();
  EXPECT_EQ(ds->RecordCount(), 3);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 2);
  // With the filter on, record numbers count the accepted rows 2, 4 and 6, so the third is 6.
  ds->SetRecNo(3);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 6);
  EXPECT_EQ(ds->RecNo(), 3);
  // Bookmarks compare in dataset order.
  const TBookmark six = ds->GetBookmark();
  ds->First();
  EXPECT_EQ(ds->CompareBookmarks(ds->GetBookmark(), six), -1);
  ds->GotoBookmark(six);
  EXPECT_EQ(ds->FieldByName("ID")->AsInteger(), 6);
  // Equality compares kinds as well, so ID must come as Integer and NAME as String.
  EXPECT_EQ(ds->FieldValues("ID;NAME"), Variant(std::vector<Variant>{int64_t{6}, "n6"}));
}
