// Table creation with its checks, deletion, renaming, emptying and the header
// properties of open and closed cursors.

#include <functional>

#include "engine/storage/TDataHeader.h"
#include "engine/storage/tests/RecordsFixture.h"

using namespace korvel;
using namespace korvel::test;

namespace {

// Base() returns a definition by value, so a test can alter its copy freely; it is accepted
// unchanged, which the first case of DefinitionChecks confirms, so a refusal comes from the
// alteration.
class CreateTest : public RecordsTest {
 protected:
  // Id, Name (string 20), Memo; primary on Id, secondary on Name.
  static TTableCreateParams Base() {
    return Definition({Field("Id", edtInteger), Field("Name", edtString, 20), Field("Memo", edtBlob, 0, edsMemo)},
                      Index("", {1}, true), {Index("ByName", {2}, false)});
  }
};

// One row of DefinitionChecks: `change` edits a fresh Base(), and `expected` is the engine error
// that creating the table raises, 0 when it is accepted.
struct CreateCase {
  const char* name;
  std::function<void(TTableCreateParams&)> change;
  int expected;
};

TEST_F(CreateTest, DefinitionChecks) {
  const auto manyFields = [](size_t count) {
    // Replaces the base fields with `count` integers. They are pushed one by one, so the 1-based
    // FieldNo is set by hand, and the secondary index is dropped to leave the number of fields as
    // the only thing tested.
    return [count](TTableCreateParams& p) {
      p.Fields.clear();
      for (size_t i = 0; i < count; ++i) {
        p.Fields.push_back(Field(("F" + std::to_string(i)).c_str(), edtInteger));
        p.Fields.back().FieldNo = static_cast<uint16_t>(i + 1);
      }
      p.SecondaryCount = 0;
      p.Indexes[0] = Index("", {1}, true);
    };
  };
  // A secondary index over 519 key bytes: two 250-character strings and 14 bytes.
  const auto wideIndex = [](bool unique) {
    // A key part takes one byte more than the field's physical size, and a string's physical size
    // is its length plus one: 2 * (250 + 2) + (14 + 1) = 519. An index that is not unique adds a
    // 4-byte suffix, giving the 523 that is refused. The primary index is cleared because the base
    // one belongs to the replaced fields.
    return [unique](TTableCreateParams& p) {
      p.Fields = Definition({Field("A", edtString, 250), Field("B", edtString, 250), Field("C", edtBytes, 14)}).Fields;
      p.Indexes[0] = {};
      p.Indexes[1] = Index("Wide", {1, 2, 3}, unique);
    };
  };
  // Limits come as pairs where possible, the last accepted value beside the first refused one
  // (1024 and 1025 fields, names of 30 and 31 bytes). Indexes[0] is the primary index, secondary
  // ones start at slot 1, and the text index has its own slot, kTextIndex.
  const std::vector<CreateCase> cases = {
      {"accepted as given", [](TTableCreateParams&) {}, 0},
      {"1024 fields", manyFields(1024), 0},
      {"1025 fields", manyFields(1025), KORVEL_FLDLIMIT},
      {"blob block size 64", [](TTableCreateParams& p) { p.BlobBlockSize = 64; }, 0},
      {"blob block size 63", [](TTableCreateParams& p) { p.BlobBlockSize = 63; }, KORVEL_BLOBLIMIT},
      {"key of 519 bytes, unique", wideIndex(true), 0},
      {"key of 523 bytes with the suffix", wideIndex(false), KORVEL_INVALIDKEY},
      {"names differing only in case", [](TTableCreateParams& p) { p.Fields[1].Name = "ID"; }, KORVEL_INVALIDFIELDNAME},
      {"name starting with a digit", [](TTableCreateParams& p) { p.Fields[1].Name = "1st"; },
       KORVEL_INVALIDFIELDNAME},
      {"field name of 31 bytes", [](TTableCreateParams& p) { p.Fields[1].Name = std::string(31, 'n'); },
       KORVEL_INVALIDFIELDNAME},
      {"field name of 30 bytes", [](TTableCreateParams& p) { p.Fields[1].Name = std::string(30, 'n'); }, 0},
      {"same field number twice", [](TTableCreateParams& p) { p.Fields[2].FieldNo = 2; }, KORVEL_INVALIDFLDTYPE},
      {"type 0", [](TTableCreateParams& p) { p.Fields[1].FieldType = 0; }, KORVEL_INVALIDFLDTYPE},
      {"string of 251", [](TTableCreateParams& p) { p.Fields[1].Size = 251; }, KORVEL_INVALIDFLDTYPE},
      {"invalid default", [](TTableCreateParams& p) { p.Fields[0].DefaultValue = "many"; },
       KORVEL_INVALIDVCHKSTRUCT},
      {"memo in an index", [](TTableCreateParams& p) { p.Indexes[1] = Index("ByMemo", {3}, false); },
       KORVEL_SEARCHCOLREQD},
      {"unknown key field", [](TTableCreateParams& p) { p.Indexes[1] = Index("X", {9}, false); },
       KORVEL_INVALIDIDXDESC},
      {"gap in the key fields", [](TTableCreateParams& p) { p.Indexes[1].FieldNumbers[2] = 1; },
       KORVEL_INVALIDIDXDESC},
      {"secondary without fields", [](TTableCreateParams& p) { p.Indexes[1] = Index("Empty", {}, false); },
       KORVEL_INVALIDKEY},
      {"index name of 31 bytes", [](TTableCreateParams& p) { p.Indexes[1].Name = std::string(31, 'x'); },
       KORVEL_INVALIDINDEXNAME},
      {"index name starting with a digit", [](TTableCreateParams& p) { p.Indexes[1].Name = "9x"; },
       KORVEL_INVALIDINDEXNAME},
      {"index names differing only in case",
       [](TTableCreateParams& p) {
         // The count has to rise with the added slot, so that slot 2 is taken as a second
         // secondary index and its name is compared with "ByName" in slot 1.
         p.SecondaryCount = 2;
         p.Indexes[2] = Index("BYNAME", {1}, false);
       },
       KORVEL_INDEXEXISTS},
      {"more key fields than kept", [](TTableCreateParams& p) { p.Indexes[1].FieldCount = 17; }, KORVEL_INDEXLIMIT},
      {"31 secondary indexes", [](TTableCreateParams& p) { p.SecondaryCount = 31; }, KORVEL_INDEXLIMIT},
      {"33 secondary indexes", [](TTableCreateParams& p) { p.SecondaryCount = 33; }, KORVEL_INDEXLIMIT},
      {"empty password", [](TTableCreateParams& p) { p.Encrypted = true; }, KORVEL_INVALIDPASSWORD},
      {"password of blanks", [](TTableCreateParams& p) {
         p.Encrypted = true;
         p.Password = "   ";
       }, KORVEL_INVALIDPASSWORD},
      {"password of 16", [](TTableCreateParams& p) {
         p.Encrypted = true;
         p.Password = std::string(16, 'p');
       }, KORVEL_INVALIDPASSWORD},
      {"password of 15", [](TTableCreateParams& p) {
         // 15 characters is the longest password accepted; the case before it has one more.
         p.Encrypted = true;
         p.Password = std::string(15, 'p');
       }, 0},
      {"text index on a memo", [](TTableCreateParams& p) { p.Indexes[kTextIndex] = Index("Sys Text", {3}, false); },
       0},
      {"text index on an integer",
       [](TTableCreateParams& p) { p.Indexes[kTextIndex] = Index("Sys Text", {1}, false); }, KORVEL_SEARCHCOLREQD},
  };
  // A new table name for every case keeps the tables of accepted cases from colliding with later
  // ones, which would raise KORVEL_TABLEEXISTS instead of the expected code.
  int n = 0;
  for (const CreateCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTableCreateParams params = Base();
    c.change(params);
    const std::string name = "T" + std::to_string(n++);
    EXPECT_EQ(RaisedCode([&] { Create(name, params); }), c.expected);
    // A refused definition touches no file.
    if (c.expected != 0) EXPECT_FALSE(directory->TableExists(name, false));
  }
}

// The two refusals are met one after the other: a new cursor is not exclusive, and only once it is
// made so does the read-only setting become the reason.
TEST_F(CreateTest, CursorMustBeExclusiveAndWritable) {
  TDataCursor cursor(*directory);
  cursor.SetTableName("T");
  EXPECT_EQ(RaisedCode([&] { cursor.CreateTable(Base()); }), KORVEL_NEEDEXCLACCESS);
  cursor.SetExclusive(true);
  cursor.SetReadOnly(true);
  EXPECT_EQ(RaisedCode([&] { cursor.CreateTable(Base()); }), KORVEL_OSEACCES);
}

// From its offset a field takes one byte plus its physical size: Name 9 + 1 + 11 = 21, Money 21 +
// 1 + 34 = 56, When 56 + 1 + 8 = 65, the record size. Auto takes no room of its own, as its offset
// is that of the record id, so Money follows Name directly.
TEST_F(CreateTest, CreatedTableReopensWithDerivedOffsets) {
  TTableCreateParams params = Definition({Field("Name", edtString, 10), Field("Auto", edtInteger, 0, edsAutoInc),
                                          Field("Money", edtBCD), Field("When", edtTimeStamp)});
  params.Fields[2].Scale = 2;
  params.Fields[0].Size = 10;
  params.Fields[1].Size = 77;  // only strings and bytes keep a declared size
  Create("Derived", params);
  TDataCursor& cursor = Open("Derived");
  EXPECT_EQ(cursor.GetFieldDesc(1).Offset, 9);
  EXPECT_EQ(cursor.GetFieldDesc(1).PhysicalSize, 11);
  EXPECT_EQ(cursor.GetFieldDesc(2).Offset, 5);  // the record id
  EXPECT_EQ(cursor.GetFieldDesc(2).Size, 0);
  EXPECT_EQ(cursor.GetFieldDesc(3).Offset, 21);
  EXPECT_EQ(cursor.GetFieldDesc(3).PhysicalSize, 34);
  EXPECT_EQ(cursor.GetFieldDesc(3).PhysicalScale, 2);
  EXPECT_EQ(cursor.GetFieldDesc(4).Offset, 56);
  EXPECT_EQ(cursor.GetRecordSize(), 65);
  // The definition names no primary index, so the table falls back to record order.
  EXPECT_TRUE(cursor.PrimaryIndexIsRecordOrder());
  RecordBuffer record(cursor);
  cursor.AppendRecord(record.data(), false);
  cursor.AppendRecord(record.data(), true);
  // The second append writes the new record id back into the buffer, where field 2 reads it.
  EXPECT_EQ(record.Int(2), 2);
  EXPECT_EQ(cursor.GetLastAutoInc(), 2);
}

TEST_F(CreateTest, ExistingTableNeedsOverwrite) {
  Create("Once", Base());
  {
    TDataCursor& cursor = Open("Once");
    RecordBuffer record(cursor);
    // The record is there so that a count of 0 after overwriting proves the old contents were
    // replaced.
    record.SetInt(1, 1);
    cursor.AppendRecord(record.data(), false);
  }
  // Destroys the open cursor first, so that the refusal below is about the existing table and not
  // about its being in use.
  cursors.clear();
  EXPECT_EQ(RaisedCode([&] { Create("Once", Base()); }), KORVEL_TABLEEXISTS);
  TTableCreateParams params = Base();
  params.Overwrite = true;
  Create("Once", params);
  EXPECT_EQ(Open("Once").GetTableRecordCount(), 0);
}

TEST_F(CreateTest, DeleteRenameAndEmpty) {
  Create("Old", Base());
  TDataCursor named(*directory);
  named.SetTableName("Missing");
  EXPECT_EQ(RaisedCode([&] { named.DeleteTable(); }), KORVEL_OSENOENT);

  // Keeps the table in use, which is why the delete below is refused. The reference dangles once
  // cursors.clear() has run and must not be read after that.
  TDataCursor& user = Open("Old");
  named.SetTableName("Old");
  EXPECT_EQ(RaisedCode([&] { named.DeleteTable(); }), KORVEL_OSEACCES);
  cursors.clear();
  named.RenameTable("New");
  EXPECT_FALSE(directory->TableExists("Old", false));
  static_cast<void>(user);

  TDataCursor& exclusive = Open("New", true);
  for (int32_t id = 1; id <= 3; ++id) {
    RecordBuffer record(exclusive);
    record.SetInt(1, id);
    exclusive.AppendRecord(record.data(), false);
  }
  exclusive.EmptyTable();
  EXPECT_EQ(exclusive.GetTableRecordCount(), 0);
  // With no record to deliver, the call ends with KORVEL_EOF, so no buffer is passed.
  EXPECT_EQ(exclusive.GetNextRecord(nullptr), KORVEL_EOF);
  RecordBuffer record(exclusive);
  // Id 1 was in the table before it was emptied; the unique primary index takes it again only if
  // its old entries are gone.
  record.SetInt(1, 1);
  exclusive.AppendRecord(record.data(), false);
  cursors.clear();
  EXPECT_EQ(Consistency("New"), "");

  named.SetTableName("New");
  named.DeleteTable();
  EXPECT_FALSE(directory->TableExists("New", false));
}

// A closed cursor reads the header from the table's files. `closed` returns 3 and 7 at first and
// the new values later, so it must not keep what it read the first time.
TEST_F(CreateTest, PropertiesOpenAndClosed) {
  TTableCreateParams params = Base();
  params.Description = "people of the office";
  params.UserMajor = 3;
  params.UserMinor = 7;
  params.BlobBlockSize = 1024;
  Create("Props", params);
  TDataCursor closed(*directory);
  closed.SetTableName("Props");
  EXPECT_EQ(closed.GetUserMajorVersion(), 3);
  EXPECT_EQ(closed.GetUserMinorVersion(), 7);
  EXPECT_EQ(closed.GetBlobBlockSize(), 1024);
  EXPECT_EQ(closed.GetLanguageId(), 0);
  {
    TDataCursor& cursor = Open("Props", true);
    EXPECT_EQ(cursor.GetDescription(), "people of the office");
    // 18 bytes of every blob block are not data, which leaves 1006 of 1024.
    EXPECT_EQ(cursor.GetBlobBlockDataSize(), 1024 - 18);
    // The minor version comes before the major one in this call: 9 is read back as minor and 4 as
    // major. The last argument becomes the last auto-increment value.
    cursor.SetHeaderProperties("", "renamed", 9, 4, 100);
  }
  cursors.clear();
  EXPECT_EQ(closed.GetUserMajorVersion(), 4);
  EXPECT_EQ(closed.GetUserMinorVersion(), 9);
  EXPECT_EQ(closed.GetLastAutoInc(), 100);
  EXPECT_EQ(closed.GetDataHeader().Description, "renamed");
}

TEST_F(CreateTest, EncryptedTableAsksForItsPasswordWhenClosed) {
  TTableCreateParams params = Base();
  params.Encrypted = true;
  // The blanks around the password do not count: the table opens below with "secret" alone.
  params.Password = " secret ";
  Create("Locked", params);
  TDataCursor closed(*directory);
  closed.SetTableName("Locked");
  EXPECT_EQ(RaisedCode([&] { closed.GetDataHeader(); }), KORVEL_NOTSUFFTABLERIGHTS);
  // The handler is asked when the session holds no fitting password. It adds one to the session
  // and returns true, after which the header read that failed above succeeds.
  closed.SetPasswordHandler(nullptr, [this](void*, TDataCursor&) {
    session->AddPassword("secret");
    return true;
  });
  EXPECT_EQ(closed.GetDataHeader().Encrypted, 1);
}

}  // namespace
