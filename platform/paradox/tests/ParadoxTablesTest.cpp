// Every table the programs create is made, filled with random rows through a live
// query and read back through the layer; pxlib reads the same records and opens the
// primary index as a second reader.

#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "platform/dataset/TField.h"
#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/ParadoxFolder.h"
#include "platform/paradox/ParadoxWriter.h"
#include "platform/paradox/tests/PxLib.h"
#include "platform/paradox/TQuery.h"
#include "platform/paradox/TTable.h"
#include "platform/paradox/tests/ParadoxTestTables.h"
#include "platform/tests/TempTestFolder.h"

namespace platform {
namespace {

using paradox_test::ProgramTables;
using paradox_test::RandomBytes;
using paradox_test::RandomGbkText;
using paradox_test::WithoutUpdateTime;
using RowTexts = std::vector<std::string>;

// Row numbers run from 0 to 39. FillRandomRecord builds the key values from them, so a larger
// count must still give keys that fit and stay distinct.
constexpr int kRowsPerTable = 40;
// No number here has more than one decimal place, so a field with one place gives each back
// unrounded. 9999.9 uses all five digits of a decimal(5,1).
const char* const kBcdValues[] = {"0", "-3.5", "12.5", "9999.9", ""};

// An exception from ExecSQL passes through to the caller, which the test of creating a table twice
// relies on. The query is gone on return, so nothing stays open on the folder's tables.
void RunSql(const std::string& folder, const std::string& sql) {
  TQuery query;
  query.SetDatabaseName(folder);
  query.SQL().SetText(sql);
  query.ExecSQL();
}

// Sets every field of the record being appended to a random value; key fields get
// values unique to the row.
void FillRandomRecord(TQuery& query, std::mt19937& random, int row) {
  // A field that is not set here stays null, so the random skips below also test nulls. Key fields
  // are the ones marked Required, and their text and integer values do not depend on chance alone.
  for (int i = 0; i < query.FieldCount(); ++i) {
    TField* field = query.Fields(i);
    const bool key = query.FieldDefs()[i].Required;
    switch (field->DataType()) {
      case ftString: {
        const auto size = static_cast<size_t>(field->Size());
        // Adding 100000 and dropping the first digit pads the row number to five places: row 7
        // gives "100007", then "K00007". These six bytes fit the shortest text key among the
        // program tables, varchar(6), so cutting the random tail cannot make two keys equal.
        std::string text = key ? "K" + std::to_string(100000 + row).substr(1) : "";
        // The requested length runs from 0 to four bytes past the field's size, so some texts fit
        // and some must be cut.
        text += RandomGbkText(random, random() % (size + 5));
        field->SetAsString(text);
        // A long text is cut on a character boundary.
        EXPECT_EQ(field->AsString(), text.substr(0, GbkCutLength(text, size))) << field->FieldName();
        break;
      }
      case ftInteger:
        if (key) {
          // Row 0 gives -100, row 14 gives -2, row 15 gives 5 and row 39 gives 173, so the keys
          // are distinct and fall on both sides of zero.
          field->SetAsInteger(row * 7 - 100);
        } else if (random() % 8) {
          field->SetAsInteger(static_cast<int32_t>(random()));
        }
        break;
      case ftBCD: {
        const std::string value = kBcdValues[random() % std::size(kBcdValues)];
        field->SetAsString(value);
        // With no decimal places -3.5 could not come back as given, so only one-place fields are
        // compared at once. The other scales are checked when the table is read back.
        if (field->Size() == 1) {
          EXPECT_EQ(field->AsString(), value);
        }
        break;
      }
      case ftFloat:
        // A 32-bit integer divided by 64 is exact in a double and needs at most six decimals (1/64
        // is 0.015625). The six decimals of std::to_string, used later to compare the two readers,
        // therefore lose nothing. About one value in five is left null.
        if (random() % 5) field->SetAsFloat(static_cast<double>(static_cast<int32_t>(random())) / 64.0);
        break;
      case ftMemo:
      case ftBlob: {
        // Adding the row number to the random draw only shifts the choice; the remainder keeps the
        // index inside the size list.
        const size_t size = paradox_test::kBlobSizes[(random() + static_cast<unsigned>(row)) % std::size(paradox_test::kBlobSizes)];
        const std::string bytes = RandomBytes(random, size);
        field->SetAsString(bytes);
        break;
      }
      default: break;  // AUTOINC: numbered by the table
    }
  }
}

// The texts stand in field order, so an index into them is also an index into the query's
// FieldDefs, as KeyOf needs.
RowTexts CurrentTexts(const TQuery& query) {
  RowTexts texts;
  for (int i = 0; i < query.FieldCount(); ++i) texts.push_back(query.Fields(i)->AsString());
  return texts;
}

// Each key part ends with a \x01 byte, so the parts cannot run together: "a","bc" and "ab","c"
// give different keys. RandomGbkText never produces that byte.
std::string KeyOf(const TQuery& query, const RowTexts& texts) {
  std::string key;
  for (int i = 0; i < query.FieldCount(); ++i)
    if (const_cast<TQuery&>(query).FieldDefs()[i].Required) key += texts[static_cast<size_t>(i)] + '\x01';
  return key;
}

// The rows as pxlib reads them: every field but blobs, as text (nulls empty).
std::vector<RowTexts> ReadThroughPxlib(const std::string& dbPath, const ParadoxSchema& schema) {
  // The handler turns each pxlib message into a test failure. The null arguments leave pxlib with
  // its default memory functions.
  pxdoc_t* doc = PX_new2([](pxdoc_t*, int, const char* message, void*) { ADD_FAILURE() << "pxlib: " << message; },
                         nullptr, nullptr, nullptr);
  std::vector<RowTexts> rows;
  if (PX_open_file(doc, dbPath.c_str()) < 0) {
    ADD_FAILURE() << "pxlib cannot open " << dbPath;
    PX_delete(doc);
    return rows;
  }
  std::vector<char> record(static_cast<size_t>(PX_get_recordsize(doc)));
  for (int n = 0; n < PX_get_num_records(doc); ++n) {
    // Stopping early leaves fewer rows than the layer read, which the caller's size check reports.
    if (!PX_get_record(doc, n, record.data())) break;
    RowTexts texts;
    char* at = record.data();
    for (const ParadoxField& field : schema.Fields) {
      // This is the stored width, by which the position moves on at the end of the loop. It must
      // be right for blob fields too, although their content is not read, or every later field
      // would be read from the wrong place.
      const int bytes = ParadoxFieldBytes(field);
      std::string text;
      char* value = nullptr;
      long number = 0;
      double real = 0;
      switch (field.Type) {
        case ParadoxType::Alpha:
          if (PX_get_data_alpha(doc, at, bytes, &value) > 0) text = value;
          break;
        case ParadoxType::Long:
        case ParadoxType::AutoInc:
          // pxlib gives a null long (all bytes zero) as the lowest value.
          if (PX_get_data_long(doc, at, bytes, &number) > 0 && number != INT32_MIN) text = std::to_string(number);
          break;
        case ParadoxType::Number:
          if (PX_get_data_double(doc, at, bytes, &real) > 0) text = std::to_string(real);
          break;
        case ParadoxType::BCD:
          // For a BCD field pxlib is given the number of decimal places, not the stored width.
          // Both readers' texts go through NormalizeParadoxBcd, so differences in how they write
          // the same number do not count.
          if (PX_get_data_bcd(doc, reinterpret_cast<unsigned char*>(at), field.Size, &value) > 0)
            NormalizeParadoxBcd(value, field.Size, text);
          break;
        default: break;
      }
      // pxlib allocates the alpha and BCD texts, so they go back through the document's own free
      // function. The pointer is still null for the other types.
      if (value) doc->free(doc, value);
      texts.push_back(text);
      at += bytes;
    }
    rows.push_back(texts);
  }
  PX_close(doc);
  PX_delete(doc);
  return rows;
}

// The same fields as our reader gives them, in pxlib's forms.
std::vector<RowTexts> ReadThroughLayer(const ParadoxTableData& table) {
  std::vector<RowTexts> rows;
  for (const ParadoxRow& row : table.Rows) {
    RowTexts texts;
    for (size_t i = 0; i < row.size(); ++i) {
      const ParadoxField& field = table.Schema.Fields[i];
      std::string text;
      // Null cells and blobs both stay empty, matching what ReadThroughPxlib leaves for them.
      if (row[i] && !IsParadoxBlobType(field.Type)) {
        text = *row[i];
        // Parsing and printing again gives the six-decimal form used on the pxlib side, so "0.5"
        // becomes "0.500000".
        if (field.Type == ParadoxType::Number) text = std::to_string(std::stod(text));
        if (field.Type == ParadoxType::BCD) NormalizeParadoxBcd(*row[i], field.Size, text);
      }
      texts.push_back(text);
    }
    rows.push_back(texts);
  }
  return rows;
}

// pxlib opens the primary index as an index of the table's key, and its entries (the
// key, the data block, the block's record count), read here from the file's bytes as
// the format lays them out, count every record once.
void ExpectPxlibOpensThePrimaryIndex(const std::string& pxPath, const ParadoxTableData& table) {
  pxdoc_t* index = PX_new2([](pxdoc_t*, int, const char* message, void*) { ADD_FAILURE() << "pxlib: " << message; },
                           nullptr, nullptr, nullptr);
  ASSERT_EQ(PX_open_file(index, pxPath.c_str()), 0) << pxPath;
  // The header belongs to the document, so it is copied before the document is deleted.
  const pxhead_t head = *index->px_head;
  PX_close(index);
  PX_delete(index);
  EXPECT_EQ(head.px_filetype, pxfFileTypPrimIndex);
  EXPECT_EQ(head.px_numfields, table.Schema.KeyFieldCount);
  EXPECT_EQ(head.px_primarykeyfields, table.Schema.KeyFieldCount);
  // An index entry is the key followed by six bytes: the first two hold the data block and the
  // next two its record count.
  const int recordSize = table.Schema.KeySize() + 6;
  ASSERT_EQ(head.px_recordsize, recordSize);
  std::ifstream in(pxPath, std::ios::binary);
  const std::string px(std::istreambuf_iterator<char>(in), {});
  // One block of entries: its header gives the offset of the last entry.
  const size_t block = static_cast<size_t>(head.px_headersize);
  ASSERT_GE(px.size(), block + 6);
  // The offset is a signed 16-bit number, low byte first, counted from the first entry. With
  // ten-byte entries an offset of 20 means three entries, and 0 means one.
  const int lastOffset = static_cast<int16_t>(static_cast<unsigned char>(px[block + 4]) |
                                              (static_cast<unsigned char>(px[block + 5]) << 8));
  const int entries = lastOffset / recordSize + 1;
  EXPECT_EQ(entries, head.px_numrecords);
  long total = 0;
  for (int n = 0; n < entries; ++n) {
    // Skips the block's six-byte header, the entries before this one, then the key and the
    // two-byte block number.
    const size_t count = block + 6 + static_cast<size_t>(n * recordSize + table.Schema.KeySize() + 2);
    // The count is stored high byte first with its top bit flipped: bytes 80 28 read as 0x8028,
    // and the exclusive or gives 0x28, which is 40 records.
    total += ((static_cast<unsigned char>(px[count]) << 8) | static_cast<unsigned char>(px[count + 1])) ^ 0x8000;
  }
  EXPECT_EQ(total, static_cast<long>(table.Rows.size()));
}

// pxlib's own index reader reads the primary index: its level-1 entries count every
// record of the table once, each naming a data block of the .DB file, and pxlib
// takes the index as the primary index of the table. (Its reader takes an index's
// encryption from the header word alone, which must not say "in the data header".)
void ExpectPxlibReadsThePrimaryIndex(const std::string& dbPath, const std::string& pxPath, size_t rows) {
  const auto fail = [](pxdoc_t*, int, const char* message, void*) { ADD_FAILURE() << "pxlib: " << message; };
  pxdoc_t* index = PX_new2(fail, nullptr, nullptr, nullptr);
  pxdoc_t* data = PX_new2(fail, nullptr, nullptr, nullptr);
  ASSERT_EQ(PX_open_file(index, pxPath.c_str()), 0) << pxPath;
  ASSERT_EQ(PX_open_file(data, dbPath.c_str()), 0) << dbPath;
  EXPECT_EQ(PX_read_primary_index(index), 0);
  long total = 0;
  const auto* entries = static_cast<const pxpindex_t*>(index->px_data);
  // If the read left no entries the loop is skipped, and the total of 0 then fails the comparison
  // below.
  for (int n = 0; entries && n < index->px_datalen; ++n) {
    // Adding entries of higher levels would count the same records again.
    if (entries[n].level != 1) continue;
    total += entries[n].numrecords;
    EXPECT_GE(entries[n].blocknumber, 1);
    EXPECT_LE(entries[n].blocknumber, data->px_head->px_fileblocks);
  }
  EXPECT_EQ(total, static_cast<long>(rows));
  EXPECT_EQ(PX_add_primary_index(data, index), 0);
  // The data document goes first, so the index attached to it outlives it.
  PX_close(data);
  PX_delete(data);
  PX_close(index);
  PX_delete(index);
}

TEST(ParadoxTables, EveryProgramTableReadsBackAsWritten) {
  for (const auto& [table, sql] : ProgramTables()) {
    SCOPED_TRACE(table);
    TempTestFolder folder;
    RunSql(folder.Path(), sql);
    // The seed comes from the length of the table's name (STAN gives 4 * 7919 = 31676), so a
    // failing run can be repeated with the same rows.
    std::mt19937 random(static_cast<unsigned>(table.size()) * 7919u);
    std::map<std::string, RowTexts> written;
    {
      TQuery query;
      query.SetDatabaseName(folder.Path());
      query.SetRequestLive(true);
      query.SQL().SetText("Select * From " + table);
      query.Open();
      for (int row = 0; row < kRowsPerTable; ++row) {
        query.Append();
        FillRandomRecord(query, random, row);
        query.Post();
        // Taken after Post, so the expected texts include the AUTOINC number the table assigned
        // and any cut the field made.
        const RowTexts texts = CurrentTexts(query);
        written[KeyOf(query, texts)] = texts;
      }
      query.Close();
    }
    TQuery query;
    query.SetDatabaseName(folder.Path());
    query.SQL().SetText("Select * From " + table);
    query.Open();
    int count = 0;
    // Rows are looked up by key because the file's order need not be the order of posting.
    for (; !query.Eof(); query.Next(), ++count) {
      const RowTexts texts = CurrentTexts(query);
      const auto it = written.find(KeyOf(query, texts));
      ASSERT_NE(it, written.end()) << "a row that was not written";
      EXPECT_EQ(texts, it->second);
    }
    // The loop checks only the rows it meets, so a lost row shows up here.
    EXPECT_EQ(count, kRowsPerTable);

    const ParadoxTableData read = ParadoxFolder(folder.Path()).Read(table);
    const std::vector<RowTexts> byPxlib = ReadThroughPxlib(folder.Linux(table + ".DB"), read.Schema);
    const std::vector<RowTexts> byLayer = ReadThroughLayer(read);
    // The loop below indexes both lists by the same row number, so a difference in size must end
    // the test first.
    ASSERT_EQ(byPxlib.size(), byLayer.size());
    for (size_t row = 0; row < byLayer.size(); ++row) EXPECT_EQ(byPxlib[row], byLayer[row]) << "row " << row;
    ExpectPxlibOpensThePrimaryIndex(folder.Linux(table + ".PX"), read);
    ExpectPxlibReadsThePrimaryIndex(folder.Linux(table + ".DB"), folder.Linux(table + ".PX"), read.Rows.size());
    if (read.Schema.HasBlobs()) {
      EXPECT_EQ(folder.ReadText(table + ".MB").size() % 4096, 0u) << "whole blob blocks";
    }
  }
}

TEST(ParadoxTables, AutoIncNumbersFromTheStoredCounter) {
  TempTestFolder folder;
  RunSql(folder.Path(), "Create Table T (NAME varchar(10), NO AUTOINC, Primary Key(NAME, NO))");
  const auto append = [&](std::initializer_list<const char*> names) {
    TQuery query;
    query.SetDatabaseName(folder.Path());
    query.SetRequestLive(true);
    query.SQL().SetText("Select * From T");
    query.Open();
    std::vector<int> numbers;
    for (const char* name : names) {
      query.Append();
      query.FieldByName("NAME")->SetAsString(name);
      query.Post();
      numbers.push_back(query.FieldByName("NO")->AsInteger());
    }
    query.Close();
    return numbers;
  };
  // Numbers follow the order of posting, not the key order: "b" gets 1 although "a" sorts before
  // it.
  EXPECT_EQ(append({"b", "a", "c"}), (std::vector<int>{1, 2, 3}));
  const std::string db = folder.ReadText("T.DB");
  // The header keeps the last number given, 3, not the next one to give.
  EXPECT_EQ(static_cast<unsigned char>(db.at(0x49)), 3u);
  // The counter is kept by the file, also after the table is emptied.
  RunSql(folder.Path(), " Delete From T ");
  EXPECT_EQ(append({"x"}), (std::vector<int>{4}));
}

TEST(ParadoxTables, ARepeatedKeyIsAKeyViolationAndTheRowIsDropped) {
  TempTestFolder folder;
  RunSql(folder.Path(), "Create Table T (FNO Integer, FNAME varchar(10), Primary Key(FNO))");
  TQuery query;
  query.SetDatabaseName(folder.Path());
  query.SetRequestLive(true);
  query.SQL().SetText("Select * From T");
  query.Open();
  for (int number : {5, 6, 5}) {
    query.Append();
    query.FieldByName("FNO")->SetAsInteger(number);
    query.FieldByName("FNAME")->SetAsString("n" + std::to_string(number));
    try {
      query.Post();
    } catch (const EDBEngineError& error) {
      EXPECT_EQ(error.ErrorCode(), 0x2601);
      // The refused record is still being inserted, so it must be cancelled before the next
      // Append.
      query.Cancel();
    }
  }
  query.Close();
  TQuery count;
  count.SetDatabaseName(folder.Path());
  count.SQL().SetText("Select Count(*)  As aaa From T");
  count.Open();
  // Only 5 and 6 remain. This also catches a repeated key that was accepted, since the loop itself
  // does not fail when no exception comes.
  EXPECT_EQ(count.FieldByName("aaa")->AsInteger(), 2);
}

TEST(ParadoxTables, FieldDefinitionsReportThePersistentLayout) {
  TempTestFolder folder;
  RunSql(folder.Path(), ProgramTables()[0].Sql);
  TQuery query;
  query.SetDatabaseName(folder.Path());
  query.SQL().SetText(" Select * From Stan ");
  query.Open();
  struct Expected {
    const char* name;
    TFieldType type;
    int size;
  };
  // For a BCD field the size is the number of decimal places: FLEN, a decimal(5,1), reports 1. The
  // list follows the STAN statement, which must stay first in ProgramTables.
  const Expected layout[] = {{"FCODE", ftString, 7}, {"FMODE", ftString, 1},   {"FNAME", ftString, 40},
                             {"FTYPE", ftString, 1}, {"FLEN", ftBCD, 1},       {"FDZ", ftString, 15},
                             {"FPICT", ftString, 1}, {"AMEMO", ftMemo, 0},     {"FDefault", ftString, 40}};
  ASSERT_EQ(query.FieldDefs().Count(), static_cast<int>(std::size(layout)));
  for (int i = 0; i < query.FieldDefs().Count(); ++i) {
    const TFieldDef& def = query.FieldDefs()[i];
    EXPECT_EQ(def.Name, layout[i].name);
    EXPECT_EQ(def.DataType, layout[i].type) << def.Name;
    EXPECT_EQ(def.Size, layout[i].size) << def.Name;
  }
  EXPECT_TRUE(query.FieldDefs()[0].Required);
}

TEST(ParadoxTables, WhereParameterSelectsRows) {
  TempTestFolder folder;
  RunSql(folder.Path(), "Create Table CXTJ (FCXTJ_NAME Varchar(30), FAUTONO AUTOINC, Primary Key(FCXTJ_NAME,FAUTONO))");
  {
    TQuery query;
    query.SetDatabaseName(folder.Path());
    query.SetRequestLive(true);
    query.SQL().SetText(" Select * From CXTJ ");
    query.Open();
    // The name may repeat because the AUTOINC number is part of the key. The rows get 1, 2 and 3,
    // so selecting "a" must give 1 and 3.
    for (const char* name : {"a", "b", "a"}) {
      query.Append();
      query.FieldByName("FCXTJ_NAME")->SetAsString(name);
      query.Post();
    }
    query.Close();
  }
  TQuery query;
  query.SetDatabaseName(folder.Path());
  query.SQL().SetText(" Select * From CXTJ Where FCXTJ_NAME = :name ");
  query.ParamByName("name").SetAsString("a");
  query.Open();
  std::vector<int> numbers;
  for (; !query.Eof(); query.Next()) numbers.push_back(query.FieldByName("FAUTONO")->AsInteger());
  EXPECT_EQ(numbers, (std::vector<int>{1, 3}));
}

TEST(ParadoxTables, TablesAreFoundWithoutCaseAndDeletedWithTheirFamily) {
  TempTestFolder folder;
  RunSql(folder.Path(), ProgramTables()[1].Sql);  // DZLIST
  // The key and the blob field together make this a table with all three files, .DB, .PX and .MB,
  // whose deletion is checked below.
  RunSql(folder.Path(), "Create Table Memo1 (A Integer, M BLOB(0,1), Primary Key(A))");
  TTable table;
  table.SetDatabaseName(folder.Path());
  table.SetTableType(ttParadox);
  table.SetTableName("DzList");
  EXPECT_TRUE(table.Exists());
  table.SetTableName("Memo1.db");
  EXPECT_TRUE(table.Exists());
  table.DeleteTable();
  EXPECT_FALSE(table.Exists());
  for (const char* name : {"Memo1.DB", "Memo1.PX", "Memo1.MB"})
    EXPECT_FALSE(std::filesystem::exists(folder.Linux(name))) << name;
  EXPECT_TRUE(std::filesystem::exists(folder.Linux("DZLIST.DB")));
  try {
    table.DeleteTable();
    ADD_FAILURE() << "a missing table was deleted";
  } catch (const EDBEngineError& error) {
    EXPECT_EQ(error.ErrorCode(), kDbiNoSuchTable);
  }
  // Names that point outside the folder must raise an error from Exists rather than count as a
  // missing table. Setting such a name must not throw, as only Exists is inside the check.
  for (const char* name : {"..\\DZLIST", "a/b", "C:DZLIST"}) {
    table.SetTableName(name);
    EXPECT_THROW(table.Exists(), EDBEngineError) << name;
  }
}

TEST(ParadoxTables, CreatingATableThatExistsIsRefused) {
  TempTestFolder folder;
  RunSql(folder.Path(), "Create Table T (A Integer)");
  try {
    // The name differs only in case, so the refusal also shows that an existing table is found
    // without regard to case.
    RunSql(folder.Path(), "Create Table t (B Integer)");
    ADD_FAILURE() << "created twice";
  } catch (const EDBEngineError& error) {
    EXPECT_EQ(error.ErrorCode(), kDbiTableExists);
  }
}

TEST(ParadoxTables, TheSameTableGivesTheSameFiles) {
  ParadoxTableData table;
  table.Schema.Fields = {{"NAME", ParadoxType::Alpha, 10}, {"M", ParadoxType::Memo, 0}};
  table.Schema.KeyFieldCount = 1;
  for (int i = 0; i < 300; ++i) table.Rows.push_back({"N" + std::to_string(i), std::string(40, 'm')});
  const ParadoxFileSet first = BuildParadoxFiles(table, "T");
  // pxlib's second run gets other memory (its buffers' addresses must not reach the files).
  std::vector<std::unique_ptr<char[]>> held;
  // Eight blocks of each size (8, 20, 38, 65 and so on) stay allocated during the second build, so
  // its buffers are unlikely to land where the first build's did.
  for (size_t size = 8; size < 70000; size += size / 2 + 8) {
    for (int i = 0; i < 8; ++i) held.push_back(std::make_unique<char[]>(size));
  }
  const ParadoxFileSet second = BuildParadoxFiles(table, "T");
  // Comparing inside EXPECT_TRUE keeps whole binary files out of a failure message. The update
  // time is blanked because the two builds may fall in different seconds.
  EXPECT_TRUE(WithoutUpdateTime(first.Db) == WithoutUpdateTime(second.Db));
  EXPECT_TRUE(first.Px == second.Px);
  EXPECT_TRUE(first.Mb == second.Mb);
}

TEST(ParadoxTables, AValueTheFieldCannotHoldIsTheLayersError) {
  TempTestFolder folder;
  ParadoxTableData table;
  table.Schema.Fields = {{"NO", ParadoxType::Long, 0}, {"AMOUNT", ParadoxType::BCD, 0}};
  table.Rows = {{"1", "123456789012345678901234"}};  // a BCD of 24 digits: the file holds it
  // The write must succeed: the value fits the file and is refused only when the query opens the
  // table.
  ParadoxFolder(folder.Path()).Write("BIG", table);
  TQuery query;
  query.SetDatabaseName(folder.Path());
  query.SQL().SetText("Select * From BIG");
  try {
    query.Open();
    ADD_FAILURE() << "opened";
  } catch (const EDBEngineError& error) {
    EXPECT_NE(std::string(error.what()).find("BIG: field AMOUNT"), std::string::npos) << error.what();
  }
  // A failed Open must leave the query closed.
  EXPECT_FALSE(query.Active());
  ParadoxTableData notANumber;
  notANumber.Schema.Fields = {{"RATE", ParadoxType::Number, 0}};
  // Here the refusal comes at the write instead, since the text is not a number the field can
  // store.
  notANumber.Rows = {{"nan"}};
  EXPECT_THROW(ParadoxFolder(folder.Path()).Write("NAN", notANumber), EDBEngineError);
}

}  // namespace
}  // namespace platform
