// Restructuring a table: which way a definition change takes and which files it
// leaves, the data-lost hook's protocol (and no silent loss without a hook), and no
// data lost when any file step fails: the original files stay byte for byte and no
// stray file is left. Also a work directory on another file system, many blob rows,
// kept record identifiers and encryption.

#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineRelease.h"
#include "engine/base/FileFaultSeam.h"
#include "engine/storage/TTableRestructureParams.h"
#include "engine/storage/TableFileNames.h"
#include "engine/storage/tests/RecordsFixture.h"
#include "platform/tests/TempTestFolder.h"

using namespace korvel;
using namespace korvel::test;

namespace {

constexpr int kName = 1, kAmount = 2, kNote = 3, kId = 4;

// File name -> size and a hash of the bytes (a difference is not printed whole).
using TFiles = std::map<std::string, std::pair<size_t, size_t>>;

// With `unstamped` the data files' header write stamps (change counter and time) are
// left out: a table written in place and put back counts its header writes on.
TFiles FolderFiles(const std::string& path, bool unstamped = false) {
  TFiles files;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    if (unstamped && entry.path().extension() == ".DAT" && bytes.size() >= 35) {
      std::fill_n(bytes.begin(), 4, '\0');
      std::fill_n(bytes.begin() + 27, 8, '\0');
    }
    files[entry.path().filename().string()] = {bytes.size(), std::hash<std::string>()(bytes)};
  }
  return files;
}

std::map<std::string, std::string> FolderBytes(const std::string& path) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    std::ifstream in(entry.path(), std::ios::binary);
    files[entry.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  return files;
}

std::set<std::string> Names(const TFiles& files) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : files) names.insert(name);
  return names;
}

struct TLoss {
  int32_t cause;
  std::string context;
  bool operator==(const TLoss&) const = default;
};

class RestructureTest : public RecordsTest {
 protected:
  platform::TempTestFolder privateFolder;

  void SetUp() override {
    RecordsTest::SetUp();
    SetEngineRelease(EngineRelease::R324);
    session->SetPrivateDir(privateFolder.Win(""));
  }

  static TTableCreateParams Table() {
    TTableCreateParams params = Definition({Field("Name", edtString, 20), Field("Amount", edtInteger),
                                            Field("Note", edtBlob, 0, edsMemo), Field("Id", edtInteger, 0, edsAutoInc)},
                                           {}, {Index("ByName", {kName}, false)});
    params.Indexes[kTextIndex] = Index("Sys Text", {kName, kNote}, false);
    return params;
  }

  // A table of `rows` records (every third with a note, the second one deleted).
  void Make(const std::string& name, int rows, const TTableCreateParams& params = Table()) {
    Create(name, params);
    TDataCursor& cursor = Open(name);
    for (int i = 1; i <= rows; ++i) {
      RecordBuffer record(cursor);
      record.SetText(kName, "name" + std::to_string(i % 7));
      record.SetInt(kAmount, i);
      if (i % 3 == 0) record.PutMemo(kNote, "memo of row " + std::to_string(i));
      cursor.AppendRecord(record.data(), false);
      cursor.FreeRecordBlobs(record.data());
    }
    if (rows >= 2) {
      cursor.SetIndexNumber(kRecordOrderIndex);
      cursor.GotoPhysicalRecordNo(2);
      cursor.DeleteRecord(nullptr, false);
    }
    cursors.clear();
  }

  // The table's definition as it is, to be changed by a test.
  TTableRestructureParams Current(const std::string& name) {
    const TTableRestructureParams params = CurrentDefinition(Open(name));
    cursors.clear();
    return params;
  }

  void Restructure(const std::string& name, const TTableRestructureParams& params,
                   std::vector<TLoss>* losses = nullptr, int stopAskingAfter = -1, int stopAfter = -1) {
    TDataCursor& cursor = NewCursor(name, true);
    if (losses != nullptr) {
      cursor.SetDataLostHook(nullptr, [=](void*, int32_t cause, std::string_view context, bool& goOn, bool& stop) {
        losses->push_back({cause, std::string(context)});
        if (static_cast<int>(losses->size()) == stopAskingAfter) stop = true;
        if (static_cast<int>(losses->size()) == stopAfter) goOn = false;
      });
    }
    cursor.RestructureTable(params);
    cursors.clear();
  }

  // The names of the live records, with their identifiers, in record order or in the
  // order of the named index.
  std::vector<std::string> Rows(const std::string& name, const char* index = nullptr) {
    TDataCursor& cursor = Open(name);
    std::vector<std::string> rows;
    if (index != nullptr) {
      cursor.SetIndexName(index);
    } else {
      cursor.SetIndexNumber(kRecordOrderIndex);
    }
    cursor.SetToBegin();
    RecordBuffer record(cursor);
    while (cursor.GetNextRecord(record.data()) == 0) {
      rows.push_back(std::to_string(GetU32(record.data() + kRecordOffIdentifier)) + ":" + record.Text(kName));
    }
    cursors.clear();
    return rows;
  }
};

TEST_F(RestructureTest, EachChangeTakesItsWayAndLeavesItsFiles) {
  struct Case {
    const char* what;
    std::function<void(TTableRestructureParams&)> change;
    std::set<std::string> backups;
  } cases[] = {
      {"renamed field", [](TTableRestructureParams& p) { p.Definition.Fields[1].Name = "Total"; }, {}},
      {"new description", [](TTableRestructureParams& p) { p.Definition.Description = "about"; }, {}},
      {"added index",
       [](TTableRestructureParams& p) {
         p.Definition.SecondaryCount = 2;
         p.Definition.Indexes[2] = Index("ByAmount", {kAmount}, true);
       },
       {"IBK"}},
      {"dropped index", [](TTableRestructureParams& p) { p.Definition.SecondaryCount = 0; }, {"IBK"}},
      {"keyed primary", [](TTableRestructureParams& p) { p.Definition.Indexes[0] = Index("", {kId}, true); }, {"IBK"}},
      {"stop words",
       [](TTableRestructureParams& p) {
         p.Definition.HasStopWords = true;
         p.Definition.StopWords = {"name3"};
       },
       {"IBK"}},
      {"text index fields", [](TTableRestructureParams& p) { p.Definition.Indexes[kTextIndex] = Index("", {kName}, false); },
       {"IBK"}},
      {"added index, no backup",
       [](TTableRestructureParams& p) {
         p.Definition.SecondaryCount = 2;
         p.Definition.Indexes[2] = Index("ByAmount", {kAmount}, false);
         p.NoBackup = true;
       },
       {}},
      {"longer field", [](TTableRestructureParams& p) { p.Definition.Fields[0].Size = 30; }, {"DBK", "IBK", "BBK"}},
      {"added field",
       [](TTableRestructureParams& p) {
         TFieldDescriptor added = Field("Extra", edtString, 5);
         added.FieldNo = 50;
         p.Definition.Fields.push_back(added);
       },
       {"DBK", "IBK", "BBK"}},
      {"blob block size", [](TTableRestructureParams& p) { p.Definition.BlobBlockSize = 1024; }, {"DBK", "IBK", "BBK"}},
      {"longer field, no backup",
       [](TTableRestructureParams& p) {
         p.Definition.Fields[0].Size = 30;
         p.NoBackup = true;
       },
       {}},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string name = "w" + std::to_string(n++);
    Make(name, 12);
    const std::vector<std::string> before = Rows(name);
    TTableRestructureParams params = Current(name);
    c.change(params);
    Restructure(name, params);
    std::set<std::string> expected = {name + ".DAT", name + ".IDX", name + ".BLB"};
    for (const std::string& backup : c.backups) expected.insert(name + "." + backup);
    std::set<std::string> present;
    for (const std::string& file : Names(FolderFiles(folder.Path()))) {
      if (file.rfind(name + ".", 0) == 0) present.insert(file);
    }
    EXPECT_EQ(present, expected) << c.what;
    EXPECT_TRUE(FolderFiles(privateFolder.Path()).empty()) << c.what;
    EXPECT_EQ(Rows(name), before) << c.what;
    EXPECT_EQ(Consistency(name), "") << c.what;
  }
}

TEST_F(RestructureTest, DescriptorChangesReachTheTable) {
  Make("d", 3);
  TTableRestructureParams params = Current("d");
  params.Definition.Fields[1].Name = "Total";
  params.Definition.Description = "about";
  params.LastAutoInc = 100;
  Restructure("d", params);
  TDataCursor& cursor = Open("d");
  EXPECT_EQ(cursor.GetTableFieldDesc(2).Name, "Total");
  EXPECT_EQ(cursor.GetDescription(), "about");
  EXPECT_EQ(cursor.GetLastAutoInc(), 100);
  // The descriptor read in place is the one looked up, and there is none to read in
  // place outside the fields or while the cursor is a restructure's target.
  const int count = static_cast<int>(params.Definition.Fields.size());
  for (int n = 0; n <= count + 1; ++n) {
    const TFieldDescriptor* inPlace = cursor.TableFieldInPlace(n);
    ASSERT_EQ(inPlace != nullptr, n >= 1 && n <= count) << n;
    if (inPlace != nullptr) {
      EXPECT_EQ(inPlace->Name, cursor.GetTableFieldDesc(n).Name) << n;
    }
  }
  cursor.SetRestructureTarget(true);
  EXPECT_EQ(cursor.TableFieldInPlace(2), nullptr);
  cursor.SetRestructureTarget(false);
}

TEST_F(RestructureTest, DroppedFieldIsReportedUntilTheHookStopsAsking) {
  Make("h", 6);
  const std::vector<std::string> before = Rows("h");
  TTableRestructureParams params = Current("h");
  params.Definition.Fields.erase(params.Definition.Fields.begin() + 1);  // Amount
  std::vector<TLoss> losses;
  Restructure("h", params, &losses, 2);
  EXPECT_EQ(losses, (std::vector<TLoss>{{kLossFieldDropped, "Amount"}, {kLossFieldDropped, "Amount"}}));
  EXPECT_EQ(Rows("h"), before);
  EXPECT_EQ(Consistency("h"), "");
}

TEST_F(RestructureTest, AnAddedIndexIsTheOnlyOneBuilt) {
  Make("a", 30);
  const int32_t byNameRoot = Open("a").GetIndexDesc(1).RootPage;
  cursors.clear();
  TTableRestructureParams params = Current("a");
  params.Definition.SecondaryCount = 2;
  params.Definition.Indexes[2] = Index("ByAmount", {kAmount}, true);
  Restructure("a", params);
  TDataCursor& cursor = Open("a");
  EXPECT_EQ(cursor.GetIndexDesc(1).RootPage, byNameRoot);
  EXPECT_NE(cursor.GetIndexDesc(2).RootPage, 0);
  cursors.clear();
  EXPECT_EQ(Consistency("a"), "");
}

// Indexes built from gathered, sorted keys (an index added in place, one added to the
// open table, one of a table copied into a new one) order the records exactly as indexes that took each record's key as it
// was appended: the same keys, the same slots, the same order both ways.
TEST_F(RestructureTest, IndexesBuiltAtOnceWalkAsIndexesFilledKeyByKey) {
  constexpr int kRows = 3000;  // several leaf levels' worth of keys
  const TIndexDescriptor byName = Index("ByName", {kName}, false);
  const TIndexDescriptor byAmount = Index("ByAmount", {kAmount}, true);
  TTableCreateParams keyed = Definition({Field("Name", edtString, 20), Field("Amount", edtInteger)}, {},
                                        {byName, byAmount});
  TTableCreateParams plain = Definition({Field("Name", edtString, 20), Field("Amount", edtInteger)}, {}, {});
  for (const auto& [name, params] : {std::pair{"keyed", keyed}, std::pair{"plain", plain}}) {
    Create(name, params);
    TDataCursor& cursor = Open(name);
    for (int i = 1; i <= kRows; ++i) {
      RecordBuffer record(cursor);
      record.SetText(kName, "n" + std::to_string(i * 7919 % 613));  // repeats, out of slot order
      record.SetInt(kAmount, i * 4001 % 10007);                      // distinct, out of slot order
      cursor.AppendRecord(record.data(), false);
    }
    cursors.clear();
  }
  TTableRestructureParams params = Current("plain");
  params.Definition.SecondaryCount = 2;
  params.Definition.Indexes[1] = byName;
  params.Definition.Indexes[2] = byAmount;
  Restructure("plain", params);
  EXPECT_EQ(Consistency("plain"), "");

  for (const char* index : {"ByName", "ByAmount"}) {
    const std::vector<std::string> rows = Rows("keyed", index);
    EXPECT_EQ(rows.size(), static_cast<size_t>(kRows)) << index;
    EXPECT_EQ(Rows("plain", index), rows) << index;
  }

  // The same built on the open table.
  TDataCursor& open = Open("plain", true);
  open.DeleteIndex("ByName", true);
  open.DeleteIndex("ByAmount", true);
  TIndexDescriptor added = byAmount;
  added.KeyLength = 0;  // the cursor works it out
  open.AddIndex(added, 0);
  cursors.clear();
  EXPECT_EQ(Rows("plain", "ByAmount"), Rows("keyed", "ByAmount"));
  EXPECT_EQ(Consistency("plain"), "");

  // And copied into a new table, whose non-unique index is built after the copy.
  params = Current("plain");
  params.Definition.SecondaryCount = 2;
  params.Definition.Indexes[2] = byName;
  params.Definition.Fields[0].Size = 30;
  Restructure("plain", params);
  EXPECT_EQ(Consistency("plain"), "");
  for (const char* index : {"ByName", "ByAmount"}) EXPECT_EQ(Rows("plain", index), Rows("keyed", index)) << index;
}

// A table copied into a new one builds its primary and unique indexes too after the
// copy, from the keys gathered on the way: the records that a repeated key keeps out,
// the violations reported, the records kept and each index's order are those of a table
// filled record by record, keys coming ascending (one comparison each) or out of order,
// in a table whose keys compare as bytes and in one with a language.
TEST_F(RestructureTest, ACopyKeepsOutTheRecordsOfRepeatedKeysAsAppendsOneByOneWould) {
  constexpr int kRows = 2500;  // several leaves' worth of keys
  constexpr int kKey = 1, kText = 2;
  using TRow = std::pair<int32_t, std::string>;
  const auto rowsOf = [&](const std::string& name, int index) {
    TDataCursor& cursor = Open(name);
    cursor.SetIndexNumber(index);
    cursor.SetToBegin();
    std::vector<TRow> rows;
    RecordBuffer record(cursor);
    while (cursor.GetNextRecord(record.data()) == 0) rows.emplace_back(record.Int(kKey), record.Text(kText));
    cursors.clear();
    return rows;
  };
  const std::vector<std::pair<const char*, int32_t (*)(int)>> keyOrders = {
      {"ascending", [](int i) { return i / 3; }},              // repeats of the last key
      {"out of order", [](int i) { return i * 7919 % 1601; }},  // repeats anywhere
  };
  for (const uint16_t language : {uint16_t{0}, uint16_t{1033}}) {
    for (const auto& [what, keyOf] : keyOrders) {
      SCOPED_TRACE(language);
      const std::string tag = what[0] + std::to_string(language);
      const std::string source = "s" + tag, reference = "r" + tag;
      TTableCreateParams plain = Definition({Field("Key", edtInteger), Field("Text", edtString, 20)}, {}, {});
      plain.LanguageId = language;
      Create(source, plain);
      TDataCursor& cursor = Open(source);
      std::vector<TRow> rows;
      for (int i = 1; i <= kRows; ++i) {
        rows.emplace_back(keyOf(i), "t" + std::to_string(i * 4001 % 2003));  // the text repeats too
        RecordBuffer record(cursor);
        record.SetInt(kKey, rows.back().first);
        record.SetText(kText, rows.back().second);
        cursor.AppendRecord(record.data(), false);
      }
      cursors.clear();
      TTableRestructureParams params = Current(source);
      params.Definition.Indexes[0] = Index("", {kKey}, true);
      params.Definition.SecondaryCount = 1;
      params.Definition.Indexes[1] = Index("ByText", {kText}, true);
      params.Definition.Fields[1].Size = 30;  // the records are copied
      std::vector<TLoss> losses;
      Restructure(source, params, &losses);
      EXPECT_EQ(Consistency(source), "") << what;

      Create(reference, params.Definition);
      TDataCursor& filled = Open(reference);
      std::vector<TLoss> refused;
      for (const auto& [key, text] : rows) {
        RecordBuffer record(filled);
        record.SetInt(kKey, key);
        record.SetText(kText, text);
        try {
          filled.AppendRecord(record.data(), false);
        } catch (const EKORVELEngineError& error) {
          ASSERT_EQ(error.ErrorCode, KORVEL_KEYVIOL) << what;
          refused.push_back({kLossKeyViolation, error.ErrorIndex});
        }
      }
      cursors.clear();
      EXPECT_GT(refused.size(), 500u) << what;
      EXPECT_EQ(losses, refused) << what;
      for (int index : {int{kRecordOrderIndex}, 0, 1}) {
        EXPECT_EQ(rowsOf(source, index), rowsOf(reference, index)) << what << " index " << index;
      }
    }
  }
}

// A table without blobs is copied as record images written in large runs and its old
// records read in runs straight from the file: the new data file's records are byte for
// byte those of a table of the new definition filled record by record with the same
// identifiers (as the copy filled it before), plain and enciphered, with deleted slots
// (which leave no slot behind), a null value and a field's default, over more records
// than one run reads, and a value that the check of the new definition refuses; its
// indexes, whose keys are made straight from the records (one of two fields,
// upper-cased and descending, under a language too), hold the keys the records give.
TEST_F(RestructureTest, ACopiedTableHasTheRecordBytesOfOneFilledRecordByRecord) {
  constexpr int kRows = 3000;
  constexpr int kKey = 1, kText = 2, kCount = 3, kNumber = 4;
  struct TKept {
    int32_t key;
    std::string text;
    int32_t count;  // -999999 for null
    uint32_t identifier;
  };
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted);
    const std::string source = encrypted ? "ce" : "cp", reference = encrypted ? "re" : "rp";
    TTableCreateParams plain =
        Definition({Field("Key", edtInteger), Field("Text", edtString, 20), Field("Count", edtInteger),
                    Field("Number", edtInteger, 0, edsAutoInc)},
                   {}, {Index("ByText", {kText}, false), Index("ByCountText", {kCount, kText}, false)});
    plain.Indexes[0] = Index("", {kKey}, true);
    plain.Indexes[2].CaseInsensitive = true;  // keys of two fields, upper-cased, descending
    plain.Indexes[2].Descending = true;
    plain.LanguageId = encrypted ? 1033 : 0;
    EncipherIf(encrypted, plain, "secret");
    Create(source, plain);
    TDataCursor& cursor = Open(source);
    for (int i = 1; i <= kRows; ++i) {
      RecordBuffer record(cursor);
      record.SetInt(kKey, i * 7919 % 10007 - 5000);  // distinct, some below zero
      // Some texts of two-byte characters, some empty (stored as null).
      const std::string text = i % 11 == 0 ? "\xD6\xD0\xCE\xC4" + std::to_string(i) : "t" + std::to_string(i * 4001 % 2003);
      record.SetText(kText, i % 13 == 0 ? std::string() : text);
      if (i % 5 != 0) record.SetInt(kCount, i % 97);  // every fifth null
      cursor.AppendRecord(record.data(), false);
    }
    cursor.SetIndexNumber(kRecordOrderIndex);
    for (int slot : {2, 1000, 1001, 2999}) {
      cursor.GotoPhysicalRecordNo(slot);
      cursor.DeleteRecord(nullptr, false);
    }
    std::vector<TKept> kept;
    cursor.SetToBegin();
    RecordBuffer read(cursor);
    while (cursor.GetNextRecord(read.data()) == 0) {
      kept.push_back({read.Int(kKey), read.Text(kText), read.Int(kCount), GetU32(read.data() + kRecordOffIdentifier)});
    }
    cursors.clear();

    TTableRestructureParams params = Current(source);
    params.Definition.Fields[kText - 1].Size = 30;
    params.Definition.Fields[kCount - 1].DefaultValue = "7";
    params.Definition.Fields[kCount - 1].MaxValue = "95";  // counts 96 are lost
    if (encrypted) params.Definition.Password = "secret";
    std::vector<TLoss> losses;
    Restructure(source, params, &losses);
    EXPECT_EQ(Consistency(source), "");

    // The reference: the live records appended one by one, identifiers given.
    Create(reference, params.Definition);
    TDataCursor& filled = Open(reference);
    filled.SetSuppressAutoInc(true);
    std::vector<TLoss> refused;
    for (const TKept& row : kept) {
      RecordBuffer record(filled);
      record.SetInt(kKey, row.key);
      if (row.text != "<null>") record.SetText(kText, row.text);
      if (row.count != -999999) record.SetInt(kCount, row.count);
      record.SetInt(kNumber, static_cast<int32_t>(row.identifier));
      try {
        filled.AppendRecord(record.data(), false);
      } catch (const EKORVELEngineError& error) {
        refused.push_back({kLossCheckFailed, error.ErrorField});
      }
    }
    cursors.clear();
    const std::map<std::string, std::string> files = FolderBytes(folder.Path());
    const std::string& copied = files.at(source + ".DAT");
    const std::string& appended = files.at(reference + ".DAT");
    const size_t records = kDataHeaderSize + kFieldDescriptorSize * 4;
    ASSERT_EQ(copied.size(), appended.size());
    EXPECT_TRUE(copied.compare(records, std::string::npos, appended, records, std::string::npos) == 0);
    EXPECT_FALSE(refused.empty());
    EXPECT_EQ(losses, refused);
    for (const char* index : {"ByText", "ByCountText"}) EXPECT_EQ(Rows(source, index), Rows(reference, index));
    EXPECT_EQ(Consistency(reference), "");
  }
}

// The text index of a table copied into a new one is built after the copy from every
// record's words, sorted once: it holds the keys that the table's own, filled record by
// record, held (a walk in its order meets the same records), and searches find them.
TEST_F(RestructureTest, ATextIndexBuiltAfterTheCopyWalksAsTheOneFilledRecordByRecord) {
  Make("tx", 900);  // names and memos share words; one record deleted
  TDataCursor& cursor = Open("tx");
  RecordBuffer record(cursor);
  record.SetText(kName, "Cat cat CAT");
  record.PutMemo(kNote, "cat " + std::string(70, 'x') + "a " + std::string(70, 'x') + "b memo");
  cursor.AppendRecord(record.data(), false);
  cursor.FreeRecordBlobs(record.data());
  cursors.clear();
  const auto textOrder = [&] {
    TDataCursor& walked = Open("tx");
    walked.SetIndexNumber(kTextIndex);
    walked.SetToBegin();
    RecordBuffer row(walked);
    std::vector<std::string> rows;
    while (walked.GetNextRecord(row.data()) == 0) {
      rows.push_back(std::to_string(GetU32(row.data() + kRecordOffIdentifier)) + ":" + row.Text(kName));
    }
    cursors.clear();
    return rows;
  };
  const std::vector<std::string> before = textOrder();
  ASSERT_GT(before.size(), 1500u);  // several leaves of keys
  TTableRestructureParams params = Current("tx");
  params.Definition.Fields[0].Size = 30;  // the records are copied
  Restructure("tx", params);
  EXPECT_EQ(textOrder(), before);
  EXPECT_EQ(Consistency("tx"), "");
}

// Of two new unique indexes that both meet a key twice, the rebuild names the one whose
// repeat comes at the lower slot, as filling them record by record would: here the
// second index, although the first is built first.
TEST_F(RestructureTest, TheFirstRepeatedKeyInSlotOrderEndsARebuild) {
  Create("r", Definition({Field("Name", edtString, 20), Field("Amount", edtInteger)}, {}, {}));
  TDataCursor& cursor = Open("r");
  const std::vector<std::pair<std::string, int>> rows = {{"a", 1}, {"b", 2}, {"c", 2}, {"a", 3}};
  for (const auto& [text, amount] : rows) {
    RecordBuffer record(cursor);
    record.SetText(kName, text);
    record.SetInt(kAmount, amount);
    cursor.AppendRecord(record.data(), false);
  }
  cursors.clear();
  const TFiles original = FolderFiles(folder.Path());
  TTableRestructureParams params = Current("r");
  params.Definition.SecondaryCount = 2;
  params.Definition.Indexes[1] = Index("ByName", {kName}, true);
  params.Definition.Indexes[2] = Index("ByAmount", {kAmount}, true);
  std::vector<TLoss> losses;
  EXPECT_EQ(RaisedCode([&] { Restructure("r", params, &losses); }), KORVEL_KEYVIOL);
  EXPECT_EQ(losses, (std::vector<TLoss>{{kLossKeyViolation, "ByAmount"}}));
  EXPECT_EQ(FolderFiles(folder.Path()), original);
}

// With a hook that goes on, an unconvertible value is reported and stored as far as
// it converted; the record stays.
TEST_F(RestructureTest, UnconvertedValuesAreReportedAndTheRecordsKept) {
  Make("c", 5);
  TTableRestructureParams params = Current("c");
  params.Definition.Fields[0].FieldType = edtInteger;
  params.Definition.Fields[0].Size = 0;
  params.Definition.SecondaryCount = 0;
  params.Definition.Indexes[kTextIndex] = Index("", {kNote}, false);
  std::vector<TLoss> losses;
  Restructure("c", params, &losses);
  EXPECT_EQ(losses.size(), 4u);  // five records, one deleted
  for (const TLoss& loss : losses) EXPECT_EQ(loss, (TLoss{kLossNotConverted, "Name"}));
  EXPECT_EQ(Open("c").GetTableRecordCount(), 4);
  cursors.clear();
  EXPECT_EQ(Consistency("c"), "");
}

TEST_F(RestructureTest, StoppedCopyLeavesTheTableAsItWas) {
  Make("s", 6);
  const TFiles original = FolderFiles(folder.Path());
  TTableRestructureParams params = Current("s");
  params.Definition.Fields.erase(params.Definition.Fields.begin() + 1);
  std::vector<TLoss> losses;
  Restructure("s", params, &losses, -1, 3);
  EXPECT_EQ(losses.size(), 3u);
  EXPECT_EQ(FolderFiles(folder.Path()), original);
  EXPECT_TRUE(FolderFiles(privateFolder.Path()).empty());
}

// Without a hook a record that cannot be carried over ends the restructure with its
// error; nothing is dropped silently.
TEST_F(RestructureTest, WithoutAHookALostRecordEndsTheRestructure) {
  struct Case {
    const char* what;
    std::function<void(TTableRestructureParams&)> change;
    uint16_t code;
    int32_t cause;
    std::string context;
  } cases[] = {
      {"required new field",
       [](TTableRestructureParams& p) {
         TFieldDescriptor must = Field("Must", edtInteger);
         must.FieldNo = 60;
         must.Required = true;
         p.Definition.Fields.push_back(must);
       },
       KORVEL_REQDERR, kLossCheckFailed, "Must"},
      {"text into integer",
       [](TTableRestructureParams& p) {
         p.Definition.Fields[0].FieldType = edtInteger;
         p.Definition.Fields[0].Size = 0;
         p.Definition.SecondaryCount = 0;
         p.Definition.Indexes[kTextIndex] = Index("", {kNote}, false);
       },
       KORVEL_INVALIDFLDTYPE, kLossNotConverted, "Name"},
      {"duplicate in a new unique index (rebuild)",
       [](TTableRestructureParams& p) { p.Definition.Indexes[1].Unique = true; }, KORVEL_KEYVIOL, kLossKeyViolation,
       "ByName"},
      {"duplicate in a unique index (copy)",
       [](TTableRestructureParams& p) {
         p.Definition.Indexes[1].Unique = true;
         p.Definition.Fields[0].Size = 30;
       },
       KORVEL_KEYVIOL, kLossKeyViolation, "ByName"},
  };
  int n = 0;
  for (const Case& c : cases) {
    for (const bool withHook : {false, true}) {
      const std::string name = "n" + std::to_string(n++);
      Make(name, 9);
      const TFiles original = FolderFiles(folder.Path());
      TTableRestructureParams params = Current(name);
      c.change(params);
      std::vector<TLoss> losses;
      const uint16_t code = RaisedCode([&] { Restructure(name, params, withHook ? &losses : nullptr, -1, 1); });
      cursors.clear();
      if (!withHook) {
        EXPECT_EQ(code, c.code) << c.what;
      }
      if (withHook) {
        ASSERT_FALSE(losses.empty()) << c.what;
        EXPECT_EQ(losses.front(), (TLoss{c.cause, c.context})) << c.what;
      }
      EXPECT_EQ(FolderFiles(folder.Path()), original) << c.what << (withHook ? " with a hook" : "");
      EXPECT_TRUE(FolderFiles(privateFolder.Path()).empty()) << c.what;
    }
  }
}

TEST_F(RestructureTest, CopyKeepsBlobsIdentifiersAndEncryption) {
  Make("b", 200);
  TDataCursor& cursor = Open("b");
  for (int slot = 1; slot <= 200; ++slot) {
    cursor.GotoPhysicalRecordNo(slot);
    RecordBuffer record(cursor);
    if (cursor.GetCurrentRecord(record.data(), false) != 0 || cursor.GetPhysicalRecordNo() != slot) continue;
    record.PutMemo(kNote, "note " + std::to_string(slot));
    cursor.ModifyRecord(record.data(), true, false);
    cursor.FreeRecordBlobs(record.data());
  }
  cursors.clear();
  const std::vector<std::string> before = Rows("b");
  TTableRestructureParams params = Current("b");
  params.Definition.Fields[0].Size = 40;
  params.Definition.Encrypted = true;
  params.Definition.Password = "secret";
  Restructure("b", params);
  EXPECT_FALSE(session->HasPassword("secret"));
  EXPECT_NE(RaisedCode([&] { Open("b"); }), 0);
  cursors.clear();
  session->AddPassword("secret");
  EXPECT_EQ(Rows("b"), before);
  TDataCursor& reopened = Open("b");
  RecordBuffer record(reopened);
  reopened.SetIndexNumber(kRecordOrderIndex);
  reopened.SetToBegin();
  int notes = 0;
  while (reopened.GetNextRecord(record.data()) == 0) {
    const std::optional<std::string> note =
        reopened.MemoFieldText(reopened.FindTableFieldDescByNumber(kNote), record.data());
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->rfind("note ", 0), 0u);
    ++notes;
  }
  EXPECT_EQ(notes, 199);
  EXPECT_EQ(reopened.GetLastAutoInc(), 200);
  cursors.clear();
  EXPECT_EQ(Consistency("b"), "");
}

TEST_F(RestructureTest, InMemoryTableIsCopiedWithoutBackups) {
  TDataDirectory* memory = session->OpenDirectory("Memory", "", false);
  const auto cursorOn = [&](bool exclusive) {
    auto cursor = std::make_unique<TDataCursor>(*memory);
    cursor->SetTableName("m");
    cursor->SetInMemory(true);
    cursor->SetExclusive(exclusive);
    return cursor;
  };
  cursorOn(true)->CreateTable(Table());
  {
    auto cursor = cursorOn(false);
    cursor->Open();
    for (int i = 1; i <= 3; ++i) {
      RecordBuffer record(*cursor);
      record.SetText(kName, "row" + std::to_string(i));
      cursor->AppendRecord(record.data(), false);
    }
  }
  TTableRestructureParams params;
  {
    auto cursor = cursorOn(false);
    cursor->Open();
    params = CurrentDefinition(*cursor);
  }
  params.Definition.Fields[0].Size = 30;
  cursorOn(true)->RestructureTable(params);
  auto cursor = cursorOn(false);
  cursor->Open();
  EXPECT_EQ(cursor->GetTableRecordCount(), 3);
  EXPECT_EQ(cursor->GetTableFieldDesc(kName).Size, 30);
  for (std::string_view backup : {kDataBackupExt, kIndexBackupExt, kBlobBackupExt}) {
    EXPECT_FALSE(ProcessFileList().FileExists(TableFileName("", "m", backup), true)) << backup;
  }
  cursor.reset();
  session->CloseDirectory(memory, false);
}

TEST_F(RestructureTest, WorkDirectoryOnAnotherFileSystem) {
  if (!std::filesystem::exists("/dev/shm")) GTEST_SKIP() << "no second file system";
  const std::string other = "/dev/shm/korvel-restructure-" + std::to_string(::getpid());
  std::filesystem::create_directories(other);
  session->SetPrivateDir(platform::LinuxPathToWin(other));
  Make("o", 20);
  const std::vector<std::string> before = Rows("o");
  TTableRestructureParams params = Current("o");
  params.Definition.Fields[0].Size = 30;
  Restructure("o", params);
  EXPECT_EQ(Rows("o"), before);
  EXPECT_EQ(Consistency("o"), "");
  EXPECT_TRUE(std::filesystem::is_empty(other));
  std::filesystem::remove_all(other);
}

// Every file step of a restructure fails once in turn: the restructure either
// completes, or fails with the table's files as they were and nothing left behind.
TEST_F(RestructureTest, AFailingFileStepLosesNothing) {
  constexpr uint64_t kCloseSteps = 2;
  struct Case {
    const char* what;
    std::function<void(TTableRestructureParams&)> change;
    bool inPlace;
    std::function<bool(const TTableRestructureParams&)> changed;
  } cases[] = {
      {"copy", [](TTableRestructureParams& p) { p.Definition.Fields[0].Size = 30; }, false, {}},
      {"copy, no backup",
       [](TTableRestructureParams& p) {
         p.Definition.Fields[0].Size = 30;
         p.NoBackup = true;
       },
       false, {}},
      {"rebuild",
       [](TTableRestructureParams& p) {
         p.Definition.SecondaryCount = 2;
         p.Definition.Indexes[2] = Index("ByAmount", {kAmount}, true);
         p.Definition.HasStopWords = true;
         p.Definition.StopWords = {"memo"};
       },
       true, [](const TTableRestructureParams& p) { return p.Definition.SecondaryCount == 2; }},
      {"descriptors", [](TTableRestructureParams& p) { p.Definition.Fields[1].Name = "Total"; }, true,
       [](const TTableRestructureParams& p) { return p.Definition.Fields[1].Name == "Total"; }},
  };
  for (const Case& c : cases) {
    Make("f", 5);
    const TFiles original = FolderFiles(folder.Path());
    const TFiles unstamped = FolderFiles(folder.Path(), true);
    const std::map<std::string, std::string> originalBytes = FolderBytes(folder.Path());
    TTableRestructureParams params = Current("f");
    c.change(params);
    const auto reset = [&] {
      cursors.clear();
      for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) std::filesystem::remove(entry);
      for (const auto& entry : std::filesystem::directory_iterator(privateFolder.Path())) std::filesystem::remove(entry);
      for (const auto& [file, bytes] : originalBytes) folder.WriteText(file, bytes);
    };
    ArmFileFaults({.Step = 0});
    Restructure("f", params);
    const uint64_t steps = FileStepsCounted();
    DisarmFileFaults();
    ASSERT_GT(steps, 5u) << c.what;
    for (uint64_t step = 1; step <= steps; ++step) {
      reset();
      bool failed = false;
      {
        TFileFaultScope fault({.Step = step});
        failed = RaisedCode([&] { Restructure("f", params); }) != 0;
      }
      cursors.clear();
      // A table changed in place is complete before the close lets go of its journal;
      // a failure there (the last steps) leaves the changed table, whole.
      const bool afterChange = c.inPlace && step + kCloseSteps > steps;
      if (failed && afterChange && FolderFiles(folder.Path(), true) != unstamped) {
        EXPECT_EQ(Consistency("f"), "") << c.what << ", step " << step;
        EXPECT_TRUE(c.changed(Current("f"))) << c.what << ", step " << step << " " << ::testing::PrintToString(FolderFiles(folder.Path(), true)) << " vs " << ::testing::PrintToString(unstamped);
      } else if (failed) {
        EXPECT_EQ(FolderFiles(folder.Path(), c.inPlace), c.inPlace ? unstamped : original) << c.what << ", step " << step;
        EXPECT_EQ(Names(FolderFiles(privateFolder.Path())), std::set<std::string>()) << c.what << ", step " << step;
      } else {
        EXPECT_EQ(Consistency("f"), "") << c.what << ", step " << step;
      }
    }
    reset();
    cursors.clear();
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) std::filesystem::remove(entry);
  }
}

TEST_F(RestructureTest, ProgressIsReportedInSteps) {
  Make("p", 40);
  TTableRestructureParams params = Current("p");
  params.Definition.Fields[0].Size = 30;
  TDataCursor& cursor = NewCursor("p", true);
  std::vector<int32_t> reported;
  cursor.SetRestructureProgressHook(nullptr, [&](void*, int32_t percent) { reported.push_back(percent); });
  cursor.RestructureTable(params);
  ASSERT_FALSE(reported.empty());
  EXPECT_EQ(reported.back(), 100);
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
}

}  // namespace
