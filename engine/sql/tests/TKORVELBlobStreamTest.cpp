// Blob streams over a memo field: opening and freeing, writing in the right states,
// reading and seeking at and past the end, bytes that are no text, damaged blob files.
#include <fstream>

#include "engine/sql/TKORVELBlobStream.h"
#include "engine/sql/tests/DataSetFixture.h"
#include "platform/dataset/FieldKinds.h"

namespace korvel::test {
namespace {

using namespace platform;
using korvel::testing::RaisedCode;

class BlobStreamTest : public DataSetTest {
 protected:
  void SetUp() override {
    DataSetTest::SetUp();
    TTableDefinition definition = PeopleDefinition();
    TFieldDescriptor memo;
    memo.Name = "Memo";
    memo.FieldType = edtBlob;
    memo.SubType = edsMemo;
    definition.Fields.push_back(memo);
    definition.Fields = LayFields(definition.Fields);
    MakeTable("M", definition);
  }

  // Opens the table with one record whose memo holds `text`.
  TestDataSet& WithMemo(const std::string& text) {
    TestDataSet& dataSet = OpenDataSet("M");
    dataSet.Append();
    dataSet.FieldByName("Num")->SetAsInteger(1);
    dataSet.FieldByName("Memo")->SetAsString(text);
    dataSet.Post();
    return dataSet;
  }

  static std::unique_ptr<TStream> Stream(TKORVELDataSet& dataSet, TBlobStreamMode mode) {
    return dataSet.CreateBlobStream(dataSet.FieldByName("Memo"), mode);
  }

  // A memo text of several blocks with a zero byte inside.
  static std::string LongText() {
    std::string text(1300, 'x');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 23);
    text[700] = '\0';
    return text;
  }
};

TEST_P(BlobStreamTest, ReadingInBrowseStateOpensTheBlobAndFreesItAfterwards) {
  TestDataSet& dataSet = WithMemo("hello");
  {
    std::unique_ptr<TStream> stream = Stream(dataSet, bmRead);
    EXPECT_EQ(dataSet.Handle()->OpenBlobCount(), 1u);
    EXPECT_EQ(stream->Size(), 5);
  }
  EXPECT_EQ(dataSet.Handle()->OpenBlobCount(), 0u);
}

TEST_P(BlobStreamTest, WritingOutsideEditOrInsertStateRaises) {
  TestDataSet& dataSet = WithMemo("hello");
  for (TBlobStreamMode mode : {bmWrite, bmReadWrite})
    EXPECT_EQ(RaisedMessage([&] { Stream(dataSet, mode); }), "Table is not in edit or insert mode.");
  EXPECT_EQ(RaisedMessage([&] { dataSet.FieldByName("Memo")->SetAsString("x"); }),
            "Table is not in edit or insert mode.");
  EXPECT_EQ(dataSet.FieldByName("Memo")->AsString(), "hello");
}

TEST_P(BlobStreamTest, WritingOnAnEmptyTableRaisesInsteadOfDroppingTheBytes) {
  TestDataSet& dataSet = OpenDataSet("M");
  ASSERT_TRUE(dataSet.IsEmpty());
  EXPECT_EQ(RaisedMessage([&] { Stream(dataSet, bmWrite); }), "Table is not in edit or insert mode.");
  // Reading an empty table's blob reads nothing.
  EXPECT_EQ(Stream(dataSet, bmRead)->Size(), 0);
}

TEST_P(BlobStreamTest, WritingToAReadOnlyFieldRaises) {
  TestDataSet& dataSet = WithMemo("hello");
  dataSet.Edit();
  dataSet.FieldByName("Memo")->SetReadOnly(true);
  EXPECT_EQ(RaisedMessage([&] { Stream(dataSet, bmReadWrite); }), "Field Memo cannot be modified.");
  dataSet.Cancel();
}

TEST_P(BlobStreamTest, AWriteStreamEmptiesTheBlobBeforeItsFirstWrite) {
  TestDataSet& dataSet = WithMemo("hello");
  dataSet.Edit();
  {
    std::unique_ptr<TStream> stream = Stream(dataSet, bmWrite);
    EXPECT_EQ(stream->Size(), 0);
    stream->WriteBuffer("xy", 2);
  }
  EXPECT_EQ(dataSet.FieldByName("Memo")->AsString(), "xy");
  dataSet.Post();
  EXPECT_EQ(dataSet.FieldByName("Memo")->AsString(), "xy");
  EXPECT_EQ(dataSet.Handle()->OpenBlobCount(), 0u);
}

TEST_P(BlobStreamTest, TheOldValueOfAChangedMemoIsItsPostedTextFromRelease324On) {
  TestDataSet& dataSet = WithMemo("before");
  dataSet.Edit();
  dataSet.FieldByName("Memo")->SetAsString("after");
  // Release 3.12 takes the changed blob for open in the old values too.
  if (IsRelease324())
    EXPECT_EQ(dataSet.FieldByName("Memo")->OldValue(), Variant("before"));
  else
    EXPECT_EQ(RaisedCode([&] { dataSet.FieldByName("Memo")->OldValue(); }), KORVEL_INVALIDBLOBHANDLE);
  EXPECT_EQ(dataSet.FieldByName("Memo")->AsString(), "after");
  dataSet.Post();
  EXPECT_EQ(dataSet.FieldByName("Memo")->AsString(), "after");
  EXPECT_EQ(dataSet.Handle()->OpenBlobCount(), 0u);
}

TEST_P(BlobStreamTest, ReadsStopAtTheEndAndSeeksMayPassIt) {
  TestDataSet& dataSet = WithMemo("hello");
  std::unique_ptr<TStream> stream = Stream(dataSet, bmRead);
  char bytes[100] = {};
  EXPECT_EQ(stream->Read(bytes, 100), 5);
  EXPECT_EQ(std::string(bytes, 5), "hello");
  EXPECT_EQ(stream->Position(), 5);
  EXPECT_EQ(stream->Read(bytes, 1), 0);
  EXPECT_EQ(stream->Seek(10, soBeginning), 10);
  EXPECT_EQ(stream->Read(bytes, 4), 0);
  EXPECT_EQ(stream->Position(), 10);
  EXPECT_EQ(stream->Seek(-2, soEnd), 3);
  EXPECT_EQ(stream->Read(bytes, 4), 2);
  EXPECT_EQ(std::string(bytes, 2), "lo");
  EXPECT_EQ(stream->Seek(-4, soCurrent), 1);
}

TEST_P(BlobStreamTest, TruncatingAReadWriteStreamCutsTheBlobAtThePosition) {
  TestDataSet& dataSet = WithMemo("hello");
  dataSet.Edit();
  {
    std::unique_ptr<TStream> stream = Stream(dataSet, bmReadWrite);
    EXPECT_EQ(stream->Size(), 5);
    stream->SetSize(2);
    EXPECT_EQ(stream->Size(), 2);
  }
  dataSet.Post();
  EXPECT_EQ(dataSet.FieldByName("Memo")->AsString(), "he");
}

TEST_P(BlobStreamTest, RemarkMarkerAndALoneLeadByteSurviveWritePostAndReopen) {
  const std::string bytes = std::string("\xFF\xFE", 2) + "abc" + std::string("\xB1", 1);
  TestDataSet& dataSet = WithMemo("");
  dataSet.Edit();
  Stream(dataSet, bmWrite)->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  dataSet.Post();
  dataSet.Close();
  dataSet.Open();
  EXPECT_EQ(dataSet.FieldByName("Memo")->AsString(), bytes);
  std::unique_ptr<TStream> stream = Stream(dataSet, bmRead);
  std::string read(bytes.size(), '\0');
  stream->ReadBuffer(read.data(), static_cast<int64_t>(read.size()));
  EXPECT_EQ(read, bytes);
}

TEST_P(BlobStreamTest, ADamagedBlobFileRaisesAndIsNeverReadAsEmpty) {
  {
    TestDataSet& dataSet = WithMemo("a memo in a block");
    dataSet.Close();
  }
  {
    // The first block's owner identifier no longer names the record's blob.
    std::fstream file(folder.Linux("M.BLB"), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file.is_open());
    file.seekp(512 + 10);
    file.write("\x7F\x7F\x7F\x7F", 4);
  }
  // The engine answers as for a record another user changed: read again once, then
  // the error is raised.
  TestDataSet& dataSet = OpenDataSet("M");
  EXPECT_EQ(RaisedCode([&] { dataSet.FieldByName("Memo")->AsString(); }), KORVEL_KEYORRECDELETED);
  EXPECT_EQ(dataSet.Handle()->OpenBlobCount(), 0u);
  EXPECT_EQ(RaisedCode([&] { Stream(dataSet, bmRead); }), KORVEL_KEYORRECDELETED);
}

// A memo set as text takes the text's bytes whole: set twice before the post the second
// text is what is stored, an empty text leaves the memo null, a text of several blocks
// (with a zero byte inside) comes back byte for byte after the table is opened again.
TEST_P(BlobStreamTest, AMemoSetAsTextStoresTheLastTextWhole) {
  const std::string longText = LongText();
  struct Case {
    const char* what;
    std::string first, second;
  } cases[] = {{"long then short", longText, "short"},
               {"short then long", "short", longText},
               {"text then empty", "text", ""},
               {"empty then text", "", "text"}};
  for (const Case& c : cases) {
    TestDataSet& dataSet = WithMemo("stored before");
    dataSet.Edit();
    dataSet.FieldByName("Memo")->SetAsString(c.first);
    dataSet.FieldByName("Memo")->SetAsString(c.second);
    EXPECT_EQ(dataSet.FieldByName("Memo")->AsString(), c.second) << c.what;
    dataSet.Post();
    dataSet.Close();
    dataSet.Open();
    EXPECT_EQ(dataSet.FieldByName("Memo")->AsString(), c.second) << c.what;
    EXPECT_EQ(dataSet.FieldByName("Memo")->IsNull(), c.second.empty()) << c.what;
    EXPECT_EQ(dataSet.Handle()->OpenBlobCount(), 0u) << c.what;
    dataSet.Delete();
  }
}

// Record after record the cursor serves a blob from the buffer of one it freed: a memo
// never carries bytes of the one before it, whether it is shorter, empty, read before
// it is set, or written from a place past its end without emptying it first (the gap
// reads as zero bytes), also when a read after each post opened and freed the stored
// memo. Read back into one kept text, each value leaves exactly its bytes there.
TEST_P(BlobStreamTest, EachRecordsMemoHoldsOnlyItsOwnBytes) {
  const std::string longText = LongText();
  struct Case {
    const char* what;
    std::string text;
    int64_t offset;
  } cases[] = {{"long", longText, 0},          {"short", "short", 0}, {"empty", "", 0},
               {"long again", longText, 0},    {"written past its end", "tail", 6},
               {"one byte", "z", 0},           {"empty again", "", 0}};
  TestDataSet& dataSet = OpenDataSet("M");
  int32_t number = 0;
  for (const Case& c : cases) {
    dataSet.Append();
    dataSet.FieldByName("Num")->SetAsInteger(++number);
    EXPECT_EQ(Stream(dataSet, bmRead)->Size(), 0) << c.what;
    if (c.offset == 0) {
      dataSet.FieldByName("Memo")->SetAsString(c.text);
    } else {
      std::unique_ptr<TStream> stream = Stream(dataSet, bmReadWrite);
      stream->Seek(c.offset, soBeginning);
      stream->WriteBuffer(c.text.data(), static_cast<int64_t>(c.text.size()));
    }
    dataSet.Post();
    EXPECT_EQ(Stream(dataSet, bmRead)->Size(), c.offset + static_cast<int64_t>(c.text.size())) << c.what;
  }
  dataSet.Close();
  dataSet.Open();
  dataSet.First();
  // One text kept for every value read: each read leaves exactly its value there.
  std::string kept;
  auto& memo = dynamic_cast<TBlobField&>(*dataSet.FieldByName("Memo"));
  for (const Case& c : cases) {
    ASSERT_FALSE(dataSet.Eof()) << c.what;
    const std::string expected = std::string(static_cast<size_t>(c.offset), '\0') + c.text;
    EXPECT_EQ(memo.AsString(), expected) << c.what;
    memo.ReadValue(kept);
    EXPECT_EQ(kept, expected) << c.what;
    EXPECT_EQ(memo.IsNull(), expected.empty()) << c.what;
    dataSet.Next();
  }
  EXPECT_TRUE(dataSet.Eof());
}

INSTANTIATE_TEST_SUITE_P(Releases, BlobStreamTest, ::testing::Values(EngineRelease::R312, EngineRelease::R324),
                         ReleaseName);

}  // namespace
}  // namespace korvel::test
