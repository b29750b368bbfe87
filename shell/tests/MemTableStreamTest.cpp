// The in-memory-table stream: codecs, tokeniser, writer options, reader edge cases,
// random tables both ways, and cut or damaged streams.

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/errors/EConvertError.h"
#include "platform/text/Gbk.h"
#include "platform/dataset/DateTimeForms.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TMemTable.h"
#include "shell/memtable/MemTableCodecs.h"
#include "shell/memtable/MemTableStream.h"
#include "platform/tests/TempTestFolder.h"

namespace shell {
namespace {

using namespace platform;

// Each character is 0x20 plus six bits, taken from the low end of the bytes first. For "abc" (0x61
// 0x62 0x63) the groups are 33, 9, 54 and 24, which give A, ), V and 8.
TEST(SixBitCodec, KnownTextsAndLengths) {
  EXPECT_EQ(EncodeSixBit("abc"), "A)V8");
  EXPECT_EQ(DecodeSixBit("A)V8"), "abc");
  EXPECT_EQ(EncodeSixBit(""), "");
  EXPECT_EQ(DecodeSixBit(""), "");
  // There is no padding: n bytes need 8n/6 characters, rounded up. One byte gives 2, two give 3
  // and three give 4.
  for (size_t n = 1; n < 10; ++n) EXPECT_EQ(EncodeSixBit(std::string(n, '\xFF')).size(), (4 * n + 2) / 3);
}

TEST(SixBitCodec, RandomBytesRoundTripInsideTheRange) {
  // The seed is fixed, so a failing round comes back the same on the next run.
  std::mt19937 random(47);
  for (int round = 0; round < 500; ++round) {
    std::string bytes(random() % 70, '\0');
    for (char& b : bytes) b = static_cast<char>(random());
    const std::string text = EncodeSixBit(bytes);
    // Six bits have 64 values, so encoded text stays between 0x20 and 0x5F and cannot contain a
    // line end.
    for (char c : text) ASSERT_TRUE(c >= 0x20 && c <= 0x5F);
    ASSERT_EQ(DecodeSixBit(text), bytes);
  }
}

TEST(SixBitCodec, TextsNoEncodingHasAreRefused) {
  // A single character, or one left over after a group of four, holds only six bits and cannot
  // make a byte. The other three texts have a character just outside the range or above it: 0x61,
  // 0x7F and 0x1F.
  for (const char* bad : {"A", "A)V8A", "a)V8", "A)V\x7F", "A\x1FV8"})
    EXPECT_THROW(DecodeSixBit(bad), EConvertError) << bad;
}

TEST(CodedText, PairsBothWays) {
  // The explicit length is needed because the text contains a NUL, where a plain literal would
  // end. The pairs are %% for a percent sign, %c for CR, %n for LF and %0 for NUL.
  const std::string text("50%\r\nx\0y", 8);
  EXPECT_EQ(EncodeCodedText(text), "50%%%c%nx%0y");
  EXPECT_EQ(DecodeCodedText("50%%%c%nx%0y"), text);
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    std::string bytes(random() % 40, '\0');
    // Draws from six characters, four of which need a pair, so escapes often stand next to each
    // other.
    for (char& b : bytes) b = "%\r\n\0ab"[random() % 6];
    const std::string coded = EncodeCodedText(bytes);
    // CR, LF and NUL end a line for the reader, so none may be left in a coded value.
    ASSERT_EQ(coded.find_first_of(std::string("\r\n\0", 3)), std::string::npos);
    ASSERT_EQ(DecodeCodedText(coded), bytes);
  }
  // Refused are a percent sign at the very end, an unknown pair and a pair in the wrong case,
  // since only the lower-case %c stands for CR.
  for (const char* bad : {"%", "a%x", "%C"}) EXPECT_THROW(DecodeCodedText(bad), EConvertError) << bad;
}

TEST(LineTokenizerTest, TokensOfALine) {
  struct Case {
    std::string line;
    std::vector<std::string> tokens;  // "<null>" for the null token
  };
  // A null token and an empty one differ: nothing between delimiters is null, while "" is an empty
  // text. A leading delimiter yields a null token, but a trailing one adds nothing. Unquoted text
  // also counts as null, so plain gives one null token.
  const Case cases[] = {
      {R"("a","b",)", {"a", "b"}},
      {R"(,"a")", {"<null>", "a"}},
      {R"("a""b",,"c")", {"a\"b", "<null>", "c"}},
      {R"(junk"a"junk,"b")", {"a", "<null>", "b"}},  // the text after a token ends at a delimiter
      {R"("open)", {"open"}},
      {R"(plain)", {"<null>"}},
      {R"("")", {""}},
  };
  for (const Case& c : cases) {
    LineTokenizer tokens(c.line, '"', ',', ',');
    std::vector<std::string> got;
    while (!tokens.AtEnd()) got.push_back(tokens.Next().value_or("<null>"));
    EXPECT_EQ(got, c.tokens) << c.line;
    // Only the line whose quote is never closed may report itself as left open. Its text is still
    // handed out as a token, so the caller has to ask.
    EXPECT_EQ(tokens.LeftOpen(), c.line == R"("open)") << c.line;
  }
}

TEST(DefinitionItems, CommaTextRules) {
  // Unlike in the line tokenizer, a trailing comma does add an empty last item here. Spaces do not
  // split an item, so "x y" stays whole, and a text of blanks only has no items.
  EXPECT_EQ(SplitDefinitionItems(R"(String,6,"a, ""b""",x y,)"),
            (std::vector<std::string>{"String", "6", "a, \"b\"", "x", "y", ""}));
  EXPECT_EQ(SplitDefinitionItems("a,,b"), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_TRUE(SplitDefinitionItems("  ").empty());
}

// The data-rights table as the security object defines it.
void DefineDataRights(TMemTable& table) {
  // The order matters to the tests below: they address RightNo as field 3 and expect fmode to be
  // the first column. The table must not be open yet, so callers open it afterwards.
  table.FieldDefs().Add("fmode", ftString, 1);
  table.FieldDefs().Add("fcode", ftString, 6);
  table.FieldDefs().Add("fname", ftString, 40);
  table.FieldDefs().Add("RightNo", ftInteger);
}

void AddDataRight(TMemTable& table, const std::string& mode, const std::string& code, const std::string& name,
                  int right) {
  table.Append();
  table.FieldByName("fmode")->SetAsString(mode);
  table.FieldByName("fcode")->SetAsString(code);
  table.FieldByName("fname")->SetAsString(name);
  table.FieldByName("RightNo")->SetAsInteger(right);
  table.Post();
}

TEST(MemTableWriter, CanonicalFormWithDefinitions) {
  TMemTable table;
  DefineDataRights(table);
  table.Open();
  AddDataRight(table, "2", "A01", "a \"q\"", 1);
  // Sets only fcode, which leaves the other three fields null to show how nulls are written.
  table.Append();
  table.FieldByName("fcode")->SetAsString("A05");
  table.Post();
  // Each definition is one quoted token, so the quotes inside it are doubled. Every field in a
  // record line is followed by a delimiter, the last one too, and a null writes nothing between
  // delimiters: the second record becomes ,"A05",,, with four delimiters for four fields.
  const std::string expected =
      "\"@@FILE VERSION@@\",\"251\"\r\n"
      "\"@@TABLEDEF START@@\"\r\n"
      "\"fmode=String,1,\"\"fmode\"\",\"\"\"\",0,Data,\"\"\"\"\"\r\n"
      "\"fcode=String,6,\"\"fcode\"\",\"\"\"\",0,Data,\"\"\"\"\"\r\n"
      "\"fname=String,40,\"\"fname\"\",\"\"\"\",0,Data,\"\"\"\"\"\r\n"
      "\"RightNo=Integer,0,\"\"RightNo\"\",\"\"\"\",0,Data,\"\"\"\"\"\r\n"
      "\"@@INDEXDEF START@@\"\r\n"
      "\"@@INDEXDEF END@@\"\r\n"
      "\"@@TABLEDEF END@@\"\r\n"
      "\"fmode\",\"fcode\",\"fname\",\"RightNo\",\r\n"
      "\"2\",\"A01\",\"a \"\"q\"\"\",\"1\",\r\n"
      ",\"A05\",,,\r\n";
  EXPECT_EQ(SaveMemTable(table, kMemTableDefaultSave), expected);
  TMemTable back;
  // The new table has no fields of its own and is not opened here, so both must come from the
  // definitions in the text. The checks below also rely on the load leaving the table on its first
  // record.
  LoadMemTable(back, expected);
  ASSERT_EQ(back.RecordCount(), 2);
  EXPECT_EQ(back.FieldByName("fname")->AsString(), "a \"q\"");
  back.Next();
  EXPECT_TRUE(back.FieldByName("RightNo")->IsNull());
}

void ExpectSameTables(TMemTable& a, TMemTable& b);

// A table with a field of each kind of setting the writer's options look at.
class WriterOptions : public ::testing::Test {
 protected:
  WriterOptions() {
    table.FieldDefs().Add("Code", ftString, 4, true);
    table.FieldDefs().Add("Calc", ftInteger);
    table.FieldDefs().Add("Look", ftInteger);
    table.FieldDefs().Add("Hidden", ftInteger);
    table.FieldDefs().Add("Note", ftMemo);
    // Settings are addressed by the order of the Add calls above: 0 is Code, 1 Calc, 2 Look and 3
    // Hidden. Inserting a field in between would shift them.
    table.FieldSettings(1).kind = fkCalculated;
    table.FieldSettings(2).kind = fkLookup;
    table.FieldSettings(3).visible = false;
    table.FieldSettings(0).readOnly = true;
    table.IndexDefs().Add("ByCode", "Code", ixCaseInsensitive | ixUnique);
    table.Open();
    for (int i = 1; i <= 2; ++i) {
      table.Append();
      table.FieldByName("Code")->SetAsString("C" + std::to_string(i));
      // The calculated and lookup fields are given real values too, so a blank in the output comes
      // from the writer's flags and not from an empty field.
      for (const char* name : {"Calc", "Look", "Hidden"}) table.FieldByName(name)->SetAsInteger(i);
      table.FieldByName("Note")->SetAsString("n" + std::to_string(i));
      table.Post();
    }
  }
  TMemTable table;
};

TEST_F(WriterOptions, EachOption) {
  // The base for most cases. It leaves out calculated and lookup values, so record 1 is written as
  // "C1",,,"1","n1", with their columns kept but empty.
  const TMemTableSaveFlags data = mtfSaveData | mtfSaveNonVisible | mtfSaveBlobs;
  struct Case {
    const char* name;
    TMemTableSaveFlags flags;
    std::vector<std::string> present, absent;
  };
  // Without mtfSkipUnsaved an unsaved field keeps its column and writes nothing; with it, the
  // column also goes from the name line and the definitions. Without mtfSaveFieldKind a calculated
  // field is defined as Data. The definitions case also demands that no INV mark is written,
  // although Hidden is not visible.
  const Case cases[] = {
      {"data only", data, {"\"C1\",,,\"1\",\"n1\",\r\n"}, {"@@"}},
      {"calculated", data | mtfSaveCalculated, {"\"C1\",\"1\",,\"1\",\"n1\",\r\n"}, {}},
      {"lookup", data | mtfSaveLookup, {"\"C1\",,\"1\",\"1\",\"n1\",\r\n"}, {}},
      {"non-visible left out", mtfSaveData | mtfSaveBlobs, {"\"C1\",,,,\"n1\",\r\n"}, {}},
      {"blobs left out", mtfSaveData | mtfSaveNonVisible, {"\"C1\",,,\"1\",,\r\n"}, {}},
      {"skip unsaved", mtfSaveData | mtfSkipUnsaved, {"\"Code\",\r\n", "\"C1\",\r\n"}, {"Note"}},
      {"definitions",
       data | mtfSaveDef,
       {"\"@@FILE VERSION@@\",\"251\"\r\n", "Code=String,4,\"\"Code\"\",\"\"\"\",0,REQ,RO,Data,",
        "Calc=Integer,0,\"\"Calc\"\",\"\"\"\",0,Data,"},
       {"INDEXDEF", "INV"}},
      {"field kinds", data | mtfSaveDef | mtfSaveFieldKind, {",0,Calculated,", ",0,Lookup,"}, {}},
      {"index definitions",
       data | mtfSaveDef | mtfSaveIndexDef,
       {"\"@@INDEXDEF START@@\"\r\n\"ByCode=\"\"Code\"\",\"\"ByCode\"\",CASE,UNIQ\"\r\n\"@@INDEXDEF END@@\"\r\n"},
       {}},
      {"no field-name line", data | mtfSaveNoHeader, {}, {"\"Code\""}},
      {"skip unsaved with definitions", mtfSaveData | mtfSaveDef | mtfSkipUnsaved, {"Code=String"}, {"Calc=", "Note="}},
  };
  for (const Case& c : cases) {
    const std::string text = SaveMemTable(table, c.flags);
    for (const std::string& part : c.present) EXPECT_NE(text.find(part), std::string::npos) << c.name << "\n" << text;
    for (const std::string& part : c.absent) EXPECT_EQ(text.find(part), std::string::npos) << c.name << "\n" << text;
  }
}

// The codes of the table's records as a reader of the suite loads them from the text.
std::vector<std::string> CodesReadBack(const std::string& text) {
  // This table has only the Code field, so it depends on the name line to find its column and
  // drops the others.
  TMemTable back;
  back.FieldDefs().Add("Code", ftString, 4);
  back.Open();
  LoadMemTable(back, text);
  std::vector<std::string> codes;
  for (back.First(); !back.Eof(); back.Next()) codes.push_back(back.FieldByName("Code")->AsString());
  return codes;
}

TEST_F(WriterOptions, EachRestrictionAndTheOptionThatIgnoresIt) {
  TMemTable master;
  master.FieldDefs().Add("Code", ftString, 4);
  master.Open();
  master.Append();
  // The master stays on this record, so the detail case can match only C2.
  master.FieldByName("Code")->SetAsString("C2");
  master.Post();
  TDataSource source;
  source.SetDataSet(&master);
  struct Case {
    const char* name;
    std::function<void()> restrict;
    TMemTableSaveFlags ignore;
  };
  const Case cases[] = {
      {"filter",
       [&] {
         table.SetOnFilterRecord([](TDataSet& ds, bool& accept) { accept = ds.FieldByName("Code")->AsString() == "C2"; });
         table.SetFiltered(true);
       },
       mtfIgnoreFilter},
      {"range", [&] { table.SetRange({"Code", "C2", "C9"}); }, mtfIgnoreRange},
      {"master/detail",
       [&] {
         table.SetMasterFields("Code");
         table.SetDetailFields("Code");
         table.SetMasterSource(&source);
       },
       mtfIgnoreMasterDetail},
  };
  const TMemTableSaveFlags flags = mtfSaveData | mtfSkipUnsaved;
  // Each case removes its own flag from this set, which shows that ignoring the other two
  // restrictions does not lift the one in force.
  const TMemTableSaveFlags allIgnored = mtfIgnoreFilter | mtfIgnoreRange | mtfIgnoreMasterDetail;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.restrict();
    // Checks first that the restriction works on the table itself; otherwise the saves below would
    // prove nothing.
    ASSERT_EQ(table.RecordCount(), 1);
    EXPECT_EQ(CodesReadBack(SaveMemTable(table, flags)), (std::vector<std::string>{"C2"}));
    EXPECT_EQ(CodesReadBack(SaveMemTable(table, flags | (allIgnored & ~c.ignore))), (std::vector<std::string>{"C2"}));
    EXPECT_EQ(CodesReadBack(SaveMemTable(table, flags | c.ignore)), (std::vector<std::string>{"C1", "C2"}));
    EXPECT_EQ(table.RecordCount(), 1);  // the restriction is back
    // All three are lifted after each case, because the next one must start with only its own
    // restriction. Detaching the source also matters at the end: the table belongs to the fixture
    // and outlives the local source and master.
    table.SetFiltered(false);
    table.CancelRange();
    table.SetMasterSource(nullptr);
  }
}

TEST(MemTableWriter, ProgressReportsComeInOrder) {
  // A report comes at the start, after each 100 records and at the end, with the percentage
  // rounded down. For 250 records these are 0, 100/250 = 40, 200/250 = 80 and 100. When the count
  // is a multiple of 100, the final 100 must not come twice.
  const std::pair<int, std::vector<int>> cases[] = {
      {0, {0, 100}},
      {99, {0, 100}},
      {100, {0, 100}},
      {101, {0, 99, 100}},
      {250, {0, 40, 80, 100}},
      {1000, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
  };
  for (const auto& [records, expected] : cases) {
    TMemTable table;
    table.FieldDefs().Add("N", ftInteger);
    table.Open();
    for (int i = 0; i < records; ++i) {
      table.Append();
      table.Fields(0)->SetAsInteger(i);
      table.Post();
    }
    std::vector<int> reports;
    TMemTableStreamSettings settings;
    settings.onProgress = [&](int percent) { reports.push_back(percent); };
    SaveMemTable(table, kMemTableDefaultSave, settings);
    EXPECT_EQ(reports, expected) << records << " records";
  }
}

TEST(MemTableWriter, KeepLocalFormatsWritesTheProcesssTexts) {
  TMemTable table;
  table.FieldDefs().Add("D", ftDate);
  table.FieldDefs().Add("T", ftTime);
  table.FieldDefs().Add("DT", ftDateTime);
  table.FieldDefs().Add("F", ftFloat);
  table.Open();
  table.Append();
  table.FieldByName("D")->SetAsDateTime(TextToDate("2024-3-7"));
  table.FieldByName("T")->SetAsDateTime(TextToTime("9:05:00"));
  table.FieldByName("DT")->SetAsDateTime(TextToDateTime("2024-12-25 18:30:01"));
  table.FieldByName("F")->SetAsFloat(1.5);
  table.Post();
  const TMemTableSaveFlags flags = kMemTableDefaultSave;
  // By default, dates are written day first with two digits, as in 07/03/2024. With
  // mtfKeepLocalFormats they keep the form they have as text in the process, 2024-3-7.
  const std::pair<TMemTableSaveFlags, const char*> cases[] = {
      {flags, "\"07/03/2024\",\"09:05:00\",\"25/12/2024 18:30:01\",\"1.5\",\r\n"},
      {flags | mtfKeepLocalFormats, "\"2024-3-7\",\"9:05:00\",\"2024-12-25 18:30:01\",\"1.5\",\r\n"},
  };
  for (const auto& [caseFlags, line] : cases) {
    const std::string text = SaveMemTable(table, caseFlags);
    EXPECT_NE(text.find(line), std::string::npos) << text;
    TMemTable back;
    // The reader is not told which forms were used, yet both texts must give back the same values.
    LoadMemTable(back, text);
    ExpectSameTables(table, back);
  }
}

TEST_F(WriterOptions, DeltasRefusedAndAppendAddsToTheStream) {
  // The inner handler checks the message and throws again, so that the outer macro can check the
  // type. Without the rethrow the macro would report that nothing was thrown.
  EXPECT_THROW(
      {
        try {
          SaveMemTable(table, mtfSaveDeltas);
        } catch (const EConvertError& e) {
          EXPECT_STREQ(e.what(), "Saving deltas is supported only in binary format.");
          throw;
        }
      },
      EConvertError);
  TMemoryStream stream;
  stream.Write("head", 4);
  // Moves to the start on purpose: appending must write at the end of the stream and leave "head"
  // intact.
  stream.SetPosition(0);
  SaveMemTableToStream(table, stream, mtfSaveData | mtfSaveNoHeader | mtfSkipUnsaved | mtfAppend);
  EXPECT_EQ(std::string(stream.Bytes().begin(), stream.Bytes().end()), "head\"C1\",\r\n\"C2\",\r\n");
}

TEST_F(WriterOptions, FilesAreReplacedOrAppendedTo) {
  TempTestFolder folder;
  const std::string file = folder.Win("权限.tmp");
  const TMemTableSaveFlags flags = mtfSaveData | mtfSaveNoHeader | mtfSkipUnsaved;
  SaveMemTableToFile(table, file, flags);
  // The second save must replace the first, so the file still holds two lines.
  SaveMemTableToFile(table, file, flags);
  EXPECT_EQ(folder.ReadText("权限.tmp"), "\"C1\",\r\n\"C2\",\r\n");
  SaveMemTableToFile(table, file, flags | mtfAppend);
  // Each line is 7 bytes with its CR and LF, so two saves of two lines make 28.
  EXPECT_EQ(folder.ReadText("权限.tmp").size(), 28u);
  TMemTable back;
  back.FieldDefs().Add("Code", ftString, 4);
  back.Open();
  LoadMemTableFromFile(back, file);
  EXPECT_EQ(back.RecordCount(), 3);  // without a field-name line the first line is taken as one
  EXPECT_THROW(LoadMemTableFromFile(back, folder.Win("missing.tmp")), EConvertError);
}

TEST(MemTableReader, NamesMatchDisplayNamesIgnoringCase) {
  TMemTable table;
  DefineDataRights(table);
  // Gives RightNo a label that differs from its name, and the stream then uses RIGHT to reach it.
  // Columns may come in another order than the fields, and the unknown one is skipped along with
  // its values.
  table.FieldSettings(3).displayLabel = "Right";
  table.Open();
  LoadMemTable(table, "\"RIGHT\",\"FCODE\",\"unknown\",\r\n\"3\",\"A01\",\"x\",\r\n\"4\",\"A02\"\r\n");
  ASSERT_EQ(table.RecordCount(), 2);
  table.First();
  EXPECT_EQ(table.FieldByName("RightNo")->AsInteger(), 3);
  EXPECT_EQ(table.FieldByName("fcode")->AsString(), "A01");
  EXPECT_TRUE(table.FieldByName("fmode")->IsNull());
}

TEST(MemTableReader, EdgeCases) {
  struct Case {
    const char* name;
    std::string stream;
    std::function<void(TMemTable&)> check;
  };
  // An empty first name stands for the first field, here fmode. In the stream with NUL bytes the
  // length 24 also takes in the literal's own closing NUL, and only the two quoted values count as
  // records. The definitions case quotes a default holding a comma, which must not split it.
  const Case cases[] = {
      {"a leading delimiter maps the first column to the first field", ",\"fcode\"\r\n\"3\",\"A01\"\r\n",
       [](TMemTable& t) {
         EXPECT_EQ(t.FieldByName("fmode")->AsString(), "3");
         EXPECT_EQ(t.FieldByName("fcode")->AsString(), "A01");
       }},
      {"fewer tokens leave fields null, extra ones are dropped",
       "\"fmode\",\"fcode\"\r\n\"3\"\r\n\"4\",\"A2\",\"x\",\"y\"\r\n",
       [](TMemTable& t) {
         EXPECT_TRUE(t.FieldByName("fcode")->IsNull());
         t.Next();
         EXPECT_EQ(t.FieldByName("fcode")->AsString(), "A2");
       }},
      {"empty lines and NUL bytes are line ends", std::string("\"fcode\"\r\n\r\n\0\n\"A1\"\n\r\"A2\"", 24),
       [](TMemTable& t) { EXPECT_EQ(t.RecordCount(), 2); }},
      {"coded pairs", "\"fname\"\r\n\"50%%%c%n\"\r\n",
       [](TMemTable& t) { EXPECT_EQ(t.FieldByName("fname")->AsString(), "50%\r\n"); }},
      {"definitions with REQ before the kind",
       "\"@@TABLEDEF START@@\"\r\n\"B=Boolean,0,\"\"Label\"\",\"\"\"\",0,REQ,INV,Calculated,\"\"def,1\"\"\"\r\n"
       "\"@@TABLEDEF END@@\"\r\n\"LABEL\"\r\n\"true\"\r\n\"True\"\r\n",
       [](TMemTable& t) {
         // The stream was loaded into an open table with four fields. One is left, so definitions
         // in a stream replace the fields a table had.
         ASSERT_EQ(t.FieldDefs().Count(), 1);
         EXPECT_TRUE(t.FieldDefs()[0].Required);
         EXPECT_EQ(t.FieldSettings(0).kind, fkCalculated);
         EXPECT_EQ(t.FieldSettings(0).defaultExpression, "def,1");
         EXPECT_FALSE(t.FieldSettings(0).visible);
         EXPECT_FALSE(t.Fields(0)->AsBoolean());  // "true" is not the true text
         t.Next();
         EXPECT_TRUE(t.Fields(0)->AsBoolean());
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TMemTable table;
    DefineDataRights(table);
    table.Open();
    LoadMemTable(table, c.stream);
    table.First();
    c.check(table);
  }
}

TEST(MemTableReader, EmptyStreamLeavesTheTable) {
  TMemTable table;
  DefineDataRights(table);
  table.Open();
  AddDataRight(table, "1", "A01", "x", 1);
  // An empty stream has neither definitions nor a name line, so the record and the four fields
  // must stay as they were.
  LoadMemTable(table, "");
  EXPECT_EQ(table.RecordCount(), 1);
  EXPECT_EQ(table.FieldDefs().Count(), 4);
}

TEST(MemTableReader, LoadLimitStopsThereAndSaysSo) {
  // The empty line at the end is there for the limit of 3: no record follows it, so the load still
  // counts as complete.
  const std::string records = "\"fcode\"\r\n\"A1\"\r\n\"A2\"\r\n\"A3\"\r\n\r\n";
  struct Case {
    int limit;
    int loaded;
    bool complete;
  };
  // Zero and negative limits mean no limit. A limit of 2 leaves A3 unread and returns false, while
  // 3 reads everything and returns true.
  const Case cases[] = {{0, 3, true}, {-1, 3, true}, {1, 1, false}, {2, 2, false}, {3, 3, true}, {5, 3, true}};
  for (const Case& c : cases) {
    TMemTable table;
    DefineDataRights(table);
    table.Open();
    TMemTableStreamSettings settings;
    settings.loadLimit = c.limit;
    EXPECT_EQ(LoadMemTable(table, records, settings), c.complete) << c.limit;
    EXPECT_EQ(table.RecordCount(), c.loaded) << c.limit;
    table.Last();
    EXPECT_EQ(table.FieldByName("fcode")->AsString(), "A" + std::to_string(c.loaded)) << c.limit;
  }
}

TEST(MemTableReader, UnknownFieldType) {
  TMemTable table;
  const std::string line = "\"X=Widget,0,\"\"X\"\",\"\"\"\",0,Data,\"\"\"\"\"";
  try {
    LoadMemTable(table, "\"@@TABLEDEF START@@\"\r\n" + line + "\r\n\"@@TABLEDEF END@@\"\r\n");
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    // The message names the type and quotes the whole definition line, outer quotes included.
    EXPECT_EQ(std::string(e.what()), "Unknown field type (Widget) in CSV file. (" + line + ")");
  }
  EXPECT_FALSE(table.Active());
}

TEST(MemTableReader, BadValuesRaiseConversionErrors) {
  // An integer field must refuse a fraction as well as plain text; 1.5 is not rounded.
  for (const char* record : {"\"x\"", "\"1.5\""}) {
    TMemTable table;
    DefineDataRights(table);
    table.Open();
    EXPECT_THROW(LoadMemTable(table, std::string("\"RightNo\"\r\n") + record + "\r\n"), EConvertError) << record;
    // The failed record must not leave the table in an append or edit state, so the caller can go
    // on using it.
    EXPECT_EQ(table.State(), dsBrowse);
  }
}

// Every type the format accepts, with random values, nulls among them.
const std::vector<std::pair<TFieldType, int>> kAllTypes = {
    {ftString, 12},   {ftSmallint, 0},  {ftInteger, 0},    {ftWord, 0},       {ftBoolean, 0},
    {ftFloat, 0},     {ftCurrency, 0},  {ftBCD, 4},        {ftDate, 0},       {ftTime, 0},
    {ftDateTime, 0},  {ftBytes, 5},     {ftVarBytes, 9},   {ftAutoInc, 0},    {ftBlob, 0},
    {ftMemo, 0},      {ftGraphic, 0},   {ftFmtMemo, 0},    {ftParadoxOle, 0}, {ftDBaseOle, 0},
    {ftTypedBinary, 0}, {ftFixedChar, 7}, {ftLargeint, 0},  {ftADT, 0},        {ftArray, 0},
};

std::string RandomBytes(std::mt19937& random, size_t most, bool zero) {
  // Lengths run from 0 to most inclusive. With zero set to false the bytes are 1 to 255, so texts
  // contain no NUL.
  std::string bytes(random() % (most + 1), '\0');
  for (char& b : bytes) b = static_cast<char>(zero ? random() % 256 : 1 + random() % 255);
  return bytes;
}

void SetRandomValue(TField& field, std::mt19937& random, int row) {
  // About one value in five stays null. Auto-increment fields are always set, to the row number
  // plus one.
  if (field.DataType() != ftAutoInc && random() % 5 == 0) return;  // stays null
  if (field.DataType() == ftADT || field.DataType() == ftArray) return;  // no value of their own
  std::uniform_real_distribution<double> real(-1e12, 1e12);
  switch (field.DataType()) {
    case ftString:
    // Up to 14 bytes go into fields of size 12 and 7, so some texts are longer than their field.
    // That does no harm, as the later comparison uses what the table holds after the assignment.
    case ftFixedChar: return field.SetAsString(RandomBytes(random, 14, false));
    case ftSmallint: return field.SetAsInteger(static_cast<int>(random() % 65536) - 32768);
    case ftWord: return field.SetAsInteger(static_cast<int>(random() % 65536));
    case ftInteger: return field.SetAsInteger(static_cast<int32_t>(random()));
    case ftAutoInc: return field.SetAsInteger(row + 1);
    // Joins two 32-bit draws, the first shifted by 31, into a value from 0 to the largest 64-bit
    // integer. Negative numbers do not occur here.
    case ftLargeint: return field.SetAsLargeInt((static_cast<int64_t>(random()) << 31) ^ random());
    case ftBoolean: return field.SetAsBoolean(random() % 2);
    case ftFloat: return field.SetAsFloat(real(random) / (1 + random() % 1000));
    // A 32-bit integer divided by 10000 has at most four decimals.
    case ftCurrency: return field.SetAsFloat(static_cast<double>(static_cast<int32_t>(random())) / 10000.0);
    case ftBCD: return field.SetAsCurrency(static_cast<int64_t>(random()) * 1000 - 7);
    case ftDate: return field.SetAsDateTime(JoinDateTime(1 + static_cast<int32_t>(random() % 3'600'000), 0));
    // The day part is fixed, so only the time of day varies.
    case ftTime: return field.SetAsDateTime(JoinDateTime(kDateTimeDayDelta, static_cast<int32_t>(random() % kMillisecondsPerDay)));
    case ftDateTime:
      return field.SetAsDateTime(JoinDateTime(1 + static_cast<int32_t>(random() % 3'600'000),
                                              static_cast<int32_t>(random() % kMillisecondsPerDay)));
    case ftBytes:
    case ftVarBytes: {
      // The field's size is the upper limit, so these values are never too long for it, and zero
      // bytes are allowed.
      const std::string bytes = RandomBytes(random, static_cast<size_t>(field.Size()), true);
      return field.SetAsBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
    default: {
      const std::string bytes = RandomBytes(random, 60, true);
      return field.SetAsBytes(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    }
  }
}

void ExpectSameTables(TMemTable& a, TMemTable& b) {
  // These counts are asserted, not just expected, because the loops index both tables by the first
  // one's count. A failed assertion only leaves this helper; the calling test runs on.
  ASSERT_EQ(a.FieldDefs().Count(), b.FieldDefs().Count());
  for (int i = 0; i < a.FieldDefs().Count(); ++i) {
    EXPECT_EQ(a.FieldDefs()[i].Name, b.FieldDefs()[i].Name);
    EXPECT_EQ(a.FieldDefs()[i].DataType, b.FieldDefs()[i].DataType);
    EXPECT_EQ(a.FieldDefs()[i].Size, b.FieldDefs()[i].Size);
  }
  ASSERT_EQ(a.RecordCount(), b.RecordCount());
  a.First();
  b.First();
  for (; !a.Eof(); a.Next(), b.Next()) {
    for (int i = 0; i < a.FieldCount(); ++i) {
      TField* x = a.Fields(i);
      TField* y = b.Fields(i);
      // Compared before the values, so that a null which came back as an empty text is reported as
      // such.
      ASSERT_EQ(x->IsNull(), y->IsNull()) << x->FieldName() << " record " << a.RecNo();
      EXPECT_TRUE(x->AsVariant() == y->AsVariant()) << x->FieldName() << " record " << a.RecNo() << ": "
                                                    << x->AsString() << " / " << y->AsString();
    }
  }
}

TEST(MemTableRoundTrip, RandomTablesOfEveryTypeReadBackEqual) {
  std::mt19937 random(2026);
  for (int round = 0; round < 20; ++round) {
    TMemTable table;
    // Uses each type once, in table order, so field F0 is the string and F2 the integer that the
    // index below refers to.
    for (size_t i = 0; i < kAllTypes.size(); ++i)
      table.FieldDefs().Add("F" + std::to_string(i), kAllTypes[i].first, kAllTypes[i].second, random() % 3 == 0);
    for (int i = 0; i < table.FieldDefs().Count(); ++i) {
      // Clears the required mark that may have been drawn above, since the random records leave
      // fields null.
      table.FieldDefs()[i].Required = false;
      table.FieldSettings(i).displayLabel = random() % 2 ? Gbk("字段") + std::to_string(i) : "";
      table.FieldSettings(i).displayWidth = static_cast<int>(random() % 30);
      table.FieldSettings(i).editMask = random() % 2 ? "!99,\"x\"" : "";
      table.FieldSettings(i).defaultExpression = random() % 2 ? "'a, b'" : "";
    }
    table.IndexDefs().Add("ix", "F0;F2", ixDescending);
    table.Open();
    // From 0 to 11 records, so a table with definitions and no data is among the possible rounds.
    const int records = static_cast<int>(random() % 12);
    for (int r = 0; r < records; ++r) {
      table.Append();
      for (int i = 0; i < table.FieldCount(); ++i) SetRandomValue(*table.Fields(i), random, r);
      table.Post();
    }
    const std::string text = SaveMemTable(table, kMemTableDefaultSave | mtfSaveFieldKind);
    TMemTable back;
    LoadMemTable(back, text);
    ExpectSameTables(table, back);
    for (int i = 0; i < table.FieldDefs().Count(); ++i) {
      // Compares with the label the field shows, not with the setting: a label left empty is
      // written as the field's name and so comes back filled.
      EXPECT_EQ(back.FieldSettings(i).displayLabel, table.Fields(i)->DisplayLabel());
      EXPECT_EQ(back.FieldSettings(i).editMask, table.FieldSettings(i).editMask);
      EXPECT_EQ(back.FieldSettings(i).displayWidth, table.FieldSettings(i).displayWidth);
      EXPECT_EQ(back.FieldSettings(i).defaultExpression, table.FieldSettings(i).defaultExpression);
    }
    ASSERT_EQ(back.IndexDefs().Count(), 1);
    EXPECT_EQ(back.IndexDefs()[0].Fields, "F0;F2");
    EXPECT_EQ(back.IndexDefs()[0].Options, ixDescending);
    // Saving the loaded table must give the same text byte for byte. This also catches settings
    // that the comparisons above do not look at.
    EXPECT_EQ(SaveMemTable(back, kMemTableDefaultSave | mtfSaveFieldKind), text);
    // One broken round is enough to study, and later ones would only repeat its messages.
    if (HasFailure()) break;
  }
}

// Loads damaged bytes: either they load or the reader's error comes; never more.
void LoadDamaged(const std::string& bytes) {
  TMemTable table;
  DefineDataRights(table);
  table.Open();
  // Only standard exceptions are accepted as a refusal. Any other exception type, or a crash,
  // still fails the test.
  try {
    LoadMemTable(table, bytes);
  } catch (const std::exception&) {
  }
}

TEST(MemTableDamagedStreams, CutAndMutatedStreamsEndInTheError) {
  std::mt19937 random(99);
  TMemTable table;
  for (size_t i = 0; i < kAllTypes.size(); ++i) table.FieldDefs().Add("F" + std::to_string(i), kAllTypes[i].first, kAllTypes[i].second);
  table.IndexDefs().Add("ix", "F0", ixUnique);
  table.Open();
  // Four records keep the text short, which matters because it is loaded once for every possible
  // cut.
  for (int r = 0; r < 4; ++r) {
    table.Append();
    for (int i = 0; i < table.FieldCount(); ++i) SetRandomValue(*table.Fields(i), random, r);
    table.Post();
  }
  const std::string text = SaveMemTable(table, kMemTableDefaultSave);
  // Starts with a cut at 0, the empty stream, and goes through every prefix short of the whole
  // text.
  for (size_t cut = 0; cut < text.size(); ++cut) LoadDamaged(text.substr(0, cut));
  // The characters with a meaning for the format, plus a few ordinary ones and 0xFF. The length of
  // 14 includes the literal's closing NUL, so NUL is in the list twice.
  const std::string alphabet = std::string("\"%,=\r\n\0 9AZ@\xFF", 14);
  for (int round = 0; round < 3000; ++round) {
    std::string damaged = text;
    // Each round makes one to four changes: a character replaced, one to eight erased, or one
    // inserted. They add up, as each works on the result of the one before.
    for (int k = 0, n = 1 + static_cast<int>(random() % 4); k < n; ++k) {
      const size_t at = random() % damaged.size();
      switch (random() % 3) {
        case 0: damaged[at] = alphabet[random() % alphabet.size()]; break;
        case 1: damaged.erase(at, 1 + random() % 8); break;
        default: damaged.insert(at, 1, alphabet[random() % alphabet.size()]);
      }
      // Keeps at least one character, because the next change takes a remainder by the size, which
      // must not be zero.
      if (damaged.empty()) damaged = "\"";
    }
    LoadDamaged(damaged);
  }
  // A value cut inside its quotes, and definitions cut before their end.
  EXPECT_THROW(LoadMemTable(table, "\"F0\"\r\n\"abc"), EConvertError);
  // The definitions start but no end line follows, which must be an error even though the field
  // line itself could be read.
  EXPECT_THROW(LoadMemTable(table, "\"@@TABLEDEF START@@\"\r\n\"S=String,5,\"\"\"\",\"\"\"\",0\"\r\n"), EConvertError);
  // Sizes a definition may not choose, and announced columns with no bytes behind them.
  EXPECT_THROW(LoadMemTable(table, "\"@@TABLEDEF START@@\"\r\n\"S=String,2000000000,\"\"\"\",\"\"\"\",0\"\r\n"),
               EConvertError);
  EXPECT_THROW(LoadMemTable(table, "\"@@TABLEDEF START@@\"\r\n\"S=String,-5,\"\"\"\",\"\"\"\",0\"\r\n"),
               EConvertError);
  // Records too large for their lines: 200 fields of 8192 bytes, and 100000 lines of one byte each.
  std::string large = "\"@@TABLEDEF START@@\"\r\n";
  // One record of this table needs 200 times 8192 bytes, which is 1,638,400, for a line of two
  // bytes.
  for (int i = 0; i < 200; ++i) large += "\"S" + std::to_string(i) + "=String,8192,\"\"\"\",\"\"\"\",0\"\r\n";
  large += "\"@@TABLEDEF END@@\"\r\n\"S0\"\r\n";
  EXPECT_THROW(LoadMemTable(table, large + "x\n"), EConvertError);
  std::string manyLines = "\"@@TABLEDEF START@@\"\r\n";
  // A record now takes 40 times 8192, or 327,680 bytes, so 100,000 of them would need
  // 32,768,000,000 bytes for 200,000 bytes of lines. The load has to be refused for the total.
  for (int i = 0; i < 40; ++i) manyLines += "\"S" + std::to_string(i) + "=String,8192,\"\"\"\",\"\"\"\",0\"\r\n";
  manyLines += "\"@@TABLEDEF END@@\"\r\n\"S0\"\r\n";
  for (int i = 0; i < 100000; ++i) manyLines += "x\n";
  EXPECT_THROW(LoadMemTable(table, manyLines), EConvertError);
  TMemTable wide;
  DefineDataRights(wide);
  wide.Open();
  std::string records;
  for (int i = 0; i < 20000; ++i) records += "x\n";
  // The name line announces about 200,000 columns while the table has four fields. Visiting every
  // announced column for each of the 20,000 lines would take some four billion steps. These
  // records are small, so this load must succeed with every line counted.
  LoadMemTable(wide, std::string(200000, ',') + "\r\n" + records);
  EXPECT_EQ(wide.RecordCount(), 20000);
}

}  // namespace
}  // namespace shell
