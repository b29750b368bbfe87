// Media that do not hold what a receive expects: missing files, submission tables
// that are cut, foreign, encrypted, empty or of two rows, values that do not convert,
// and DOS files that the reader refuses or that stop short. Each gives its message
// or leaves the unit's data as it was, and nothing outside public, temp and data
// changes in the receiving installation.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "platform/dataset/TFieldDefs.h"
#include "platform/dataset/TIndexDefs.h"
#include "platform/files/ShownPath.h"
#include "stats/DosCellText.h"
#include "stats/FloppyQuery.h"
#include "stats/MediumWriter.h"
#include "stats/ReceiveMedium.h"
#include "stats/ReceivedTable.h"
#include "stats/ReportSetReceiver.h"
#include "stats/SubmissionBuilder.h"
#include "stats/SubmissionManifest.h"
#include "stats/UserTable.h"
#include "stats/tests/DbaseFileFixture.h"
#include "stats/tests/ExchangeFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

class ExchangeBadInputTest : public fixtures::ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    MakeSet(*a, 1);
    FillUnit(*a, 4, Gbk("甲"));
    FillUnit(*a, 5, Gbk("乙"));
    MakeSet(*b, 1);
    FillUnit(*b, 4, Gbk("本地"));
    before = UnitValues(*b, 1, 4);
  }
  // Receives into B's unit 4 from the medium; the messages shown.
  std::vector<std::string> ReceiveIntoB() {
    const ExchangeNames names = NamesOf(*b);
    const std::optional<ReportSetReceiver::Mode> mode = TakeReportSetMedium(names);
    if (mode) {
      std::vector<std::string> sets;
      if (*mode == ReportSetReceiver::Mode::Engine) sets = SubmissionManifest::Load(names.ReceivedManifest())->sets;
      else sets = {Gbk("1.基本")};
      fixtures::RecordedProgress progress;
      ReportSetReceiver(names, *mode, progress).Receive(Gbk("4.甲"), sets, "r", "p");
    }
    std::vector<std::string> texts;
    for (const platform::MessageRequest& message : dialogs.Messages()) texts.push_back(message.text);
    return texts;
  }
  // Every file of B outside public, temp and data, with its bytes.
  std::map<std::string, std::string> FilesOutsideWorkFolders() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folderB.Path())) {
      const std::string relative = std::filesystem::relative(entry.path(), folderB.Path()).string();
      const std::string top = relative.substr(0, relative.find('/'));
      if (top == "public" || top == "temp" || top == "data" || !entry.is_regular_file()) continue;
      files[relative] = folderB.ReadText(relative);
    }
    return files;
  }
  // A's unit 5 of set 2 (of set 1's layout) submitted onto the medium beside set 1.
  void SubmitOtherSetOfA() {
    const ExchangeNames names = NamesOf(*a);
    SubmissionBuilder builder(a->exeDir());
    ASSERT_EQ(builder.Build({"5"}, {Gbk("2.补充")}, false), "");
    fixtures::RecordedProgress progress;
    ASSERT_EQ(MediumWriter(names, builder.sets()).Write(progress), MediumWriter::Outcome::Written);
  }
  // Every file of a folder of an installation, with its bytes.
  static std::map<std::string, std::string> FilesOf(const platform::TempTestFolder& folder, const std::string& sub) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.Linux(sub)))
      if (entry.is_regular_file()) files[entry.path().filename().string()] = folder.ReadText(sub + "/" + entry.path().filename().string());
    return files;
  }
  std::string FailedDat() const { return Gbk("\r\n套表数据文件(") + platform::ShownPath(Medium() + "\\dat5\\sb1.dat") + Gbk(")接收失败!\r\n"); }

  std::map<std::string, std::string> before;
};

// A refused table leaves the unit's row as it was, its reporter and telephone too:
// the set's data table keeps every byte, and the message says what is wrong.
TEST_F(ExchangeBadInputTest, UnsuitableSubmissionTablesChangeNothing) {
  MakeSet(*a, 2);
  FillUnit(*a, 5, Gbk("乙"));
  MakeCurrent(*a, 1);
  SubmitFromA({"4"});
  const std::string good = medium.ReadText("dat5/sb1.dat");
  struct Case {
    const char* name;
    std::function<void()> spoil;
    ReceivedDamage damage;
  };
  const Case cases[] = {
      {"cut", [&] { medium.WriteText("dat5/sb1.dat", good.substr(0, good.size() / 2)); }, ReceivedDamage::Cut},
      {"random bytes", [&] {
         std::string bytes(good.size(), '\0');
         for (char& c : bytes) c = static_cast<char>(random());
         medium.WriteText("dat5/sb1.dat", bytes);
       }, ReceivedDamage::NotATable},
      {"another set's data file beside this one's index", [&] {
         SubmitOtherSetOfA();
         medium.WriteText("dat5/sb1.dat", medium.ReadText("dat5/sb2.dat"));
       }, ReceivedDamage::Mismatched},
      {"encrypted", [&] {
         medium.WriteText("dat5/sb1.dat", folderA.ReadText("public/user.DAT"));
         medium.WriteText("dat5/sb1.idx", folderA.ReadText("public/user.IDX"));
       }, ReceivedDamage::Unreadable},
      {"foreign table under the installation's password", [&] {
         InstallUserTablePassword(b->exeDir());
         // The user table has no blob file: the submission's stays beside it.
         medium.WriteText("dat5/sb1.dat", folderB.ReadText("public/user.DAT"));
         medium.WriteText("dat5/sb1.idx", folderB.ReadText("public/user.IDX"));
       }, ReceivedDamage::ForeignLayout},
      {"empty", [&] { medium.WriteText("dat5/sb1.dat", ""); }, ReceivedDamage::Cut},
      {"two rows", [&] { SubmitFromA({"4", "5"}); }, ReceivedDamage::RowCount},
      {"no rows", [&] {
         SubmitFromA({"4"});
         korvel::TKORVELTable sb;
         sb.SetDatabaseName(Medium() + "\\dat5\\");
         sb.SetTableName("sb1");
         sb.Open();
         sb.Delete();
         sb.Close();
       }, ReceivedDamage::RowCount},
  };
  const auto outside = FilesOutsideWorkFolders();
  const auto setFiles = FilesOf(folderB, "data/1");
  for (const Case& c : cases) {
    SubmitFromA({"4"});
    c.spoil();
    dialogs.Clear();
    EXPECT_EQ(ReceiveIntoB(), std::vector<std::string>{FailedDat() + ReceivedDamageText(c.damage) + "\r\n"})
        << c.name;
    EXPECT_TRUE(FilesOf(folderB, "data/1") == setFiles) << c.name << ": the set's files changed";
  }
  EXPECT_EQ(FilesOutsideWorkFolders(), outside);
}

TEST_F(ExchangeBadInputTest, AValueThatDoesNotConvertCancelsTheSetOnly) {
  MakeSet(*a, 2);
  FillUnit(*a, 4, Gbk("甲"));
  MakeSet(*b, 2);
  // Set 1's table carries a text where the status is a number.
  {
    std::filesystem::create_directories(medium.Linux("dat5"));
    korvel::TKORVELTable data, sb;
    data.SetDatabaseName(a->exeDir() + "data\\1\\");
    data.SetTableName("data");
    data.Open();
    sb.SetDatabaseName(Medium() + "\\dat5\\");
    sb.SetTableName("sb1");
    for (int i = 0; i < data.FieldCount(); ++i) {
      const platform::TFieldDef& def = data.FieldDefs()[i];
      const bool status = def.Name == StatusFieldName(1);
      sb.FieldDefs().Add(def.Name, status ? platform::ftString : def.DataType, status ? 10 : def.Size);
    }
    sb.IndexDefs().Add(Gbk("编号"), Gbk("编号"), platform::ixPrimary | platform::ixUnique);
    sb.CreateTable();
    sb.Open();
    sb.Append();
    sb.FieldByName(Gbk("编号"))->SetAsInteger(4);
    sb.FieldByName(TableTextFieldName(1))->SetAsString("1,2;");
    sb.FieldByName(StatusFieldName(1))->SetAsString("abc");
    sb.Post();
    sb.Close();
    data.Close();
  }
  // Set 2 comes from A's submission; the manifest lists both.
  const ExchangeNames names = NamesOf(*a);
  SubmissionBuilder builder(a->exeDir());
  ASSERT_EQ(builder.Build({"4"}, {Gbk("2.补充")}, false), "");
  fixtures::RecordedProgress progress;
  ASSERT_TRUE((SubmissionManifest{"4.x", "r", "p", {Gbk("2.补充")}}.Save(names.SubmittedManifest())));
  ASSERT_EQ(MediumWriter(names, builder.sets()).Write(progress), MediumWriter::Outcome::Written);
  medium.WriteText("sbtb5.dat", "4.x\r\nr\r\np\r\n1.a\r\n2.b\r\n");

  EXPECT_EQ(ReceiveIntoB(),
            std::vector<std::string>{FailedDat() + ReceivedDamageText(ReceivedDamage::ForeignLayout) + "\r\n"});
  EXPECT_EQ(UnitValues(*b, 1, 4), before);
  EXPECT_EQ(SubTableValues(UnitValues(*b, 2, 4)), SubTableValues(UnitValues(*a, 2, 4)));
}

TEST(SubmissionManifestText, OnlyGbkLinesOfAManifestsFormRead) {
  const std::string longest(SubmissionManifest::kLongestLine, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    bool manifest;
  };
  const Case cases[] = {
      {"written", Gbk("4.甲\r\n张三\r\n010-1\r\n1.基本\r\n"), true},
      {"LF ends, no last end", Gbk("4.甲\n张三\n1\n1.基本"), true},
      {"empty", "", true},
      {"longest lines", longest + "\r\n" + longest, true},
      {"a line too long", longest + "x\r\n", false},
      {"a line too long at the end", "a\r\n" + longest + "x", false},
      {"NUL", std::string("4.a\r\nb\0c\r\n", 9), false},
      {"control byte", "4.a\r\n\x1b[2J\r\n", false},
      {"lone CR", "4.a\rb\r\n", false},
      {"lead byte without trail", "4.a\r\n\xB0\r\n", false},
      {"lead byte at the end", "4.a\r\n\xB0", false},
      {"byte 0x80", "\x80\r\n", false},
      {"byte 0xFF", "\xFF\xFE\r\n", false},
      {"DEL", "a\x7F\r\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SubmissionManifest::IsManifestText(c.bytes), c.manifest) << c.name;
}

// A manifest of random bytes is refused by every receive and by the floppy query,
// naming the medium's file; nothing is shown or received.
TEST_F(ExchangeBadInputTest, ARandomManifestIsRefused) {
  SubmitFromA({"4"});
  std::string bytes(2048, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  medium.WriteText("sbtb5.dat", bytes);
  const ExchangeNames names = NamesOf(*b);
  const std::string refused =
      Gbk("\r\n  上报盘文件“") + medium.Linux("sbtb5.dat") + Gbk("”不是上报盘的说明文件，请检查软盘!  \r\n");
  const std::vector<std::pair<const char*, std::function<bool()>>> takers = {
      {"report sets", [&] { return TakeReportSetMedium(names).has_value(); }},
      {"batch", [&] { return TakeBatchManifest(names); }},
      {"sub-tables", [&] { return TakeSubTableMedium(names, "1").has_value(); }},
      {"floppy query", [&] { return FloppyQuery(*b, names).TakeManifest(); }},
  };
  for (const auto& [name, take] : takers) {
    dialogs.Clear();
    EXPECT_FALSE(take()) << name;
    ASSERT_EQ(dialogs.Messages().size(), 1u) << name;
    EXPECT_EQ(dialogs.Messages()[0].text, refused) << name;
  }
  // A DOS unit text of random bytes likewise.
  std::filesystem::remove(medium.Linux("sbtb5.dat"));
  medium.WriteText("sbdw.txt", bytes);
  medium.WriteText("tb5.dbf", fixtures::DbaseFile({{"目录", 4}, {"表名", 20}}, {{{"1", "基本"}}}));
  dialogs.Clear();
  EXPECT_FALSE(TakeReportSetMedium(names).has_value());
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text,
            Gbk("\r\n  上报盘文件“") + medium.Linux("sbdw.txt") + Gbk("”不是上报盘的说明文件，请检查软盘!  \r\n"));
  EXPECT_EQ(UnitValues(*b, 1, 4), before);
}

// A receive folder without the batch manifest is named as the user knows it.
TEST_F(ExchangeBadInputTest, AMissingBatchManifestNamesTheFolderAsALinuxPath) {
  EXPECT_FALSE(TakeBatchManifest(NamesOf(*b)));
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text,
            Gbk("\r\n  读取数据文件“") + medium.Linux("SBTB5") + Gbk(".DAT “错误，请检查接收目录!  \r\n"));
}

TEST_F(ExchangeBadInputTest, MissingFilesOnTheMedium) {
  using fixtures::DbaseFile;
  const std::string sets = DbaseFile({{"目录", 4}, {"表名", 20}}, {{{"1", "基本"}}});
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // on the medium
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"nothing", {}, {Gbk("\r\n  读取数据文件“SBTB5.DAT(DOS版为sbdw5.txt)”错误，请检查软盘!  \r\n")}},
      {"no set list", {{"sbdw.txt", "x"}}, {Gbk("\r\n  读取数据文件“TB5.DBF)”错误，请检查软盘!  \r\n")}},
      {"manifest without its tables", {{"sbtb5.dat", "4.x\r\nr\r\np\r\n1.a\r\n"}}, {FailedDat()}},
      {"DOS medium", {{"sbdw.txt", "x"}, {"tb5.dbf", sets}}, {}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(medium.Path());
    std::filesystem::create_directories(medium.Path());
    std::filesystem::remove(folderB.Linux("public/sbtb5.dat"));
    for (const auto& [name, bytes] : c.files) medium.WriteText(name, bytes);
    dialogs.Clear();
    EXPECT_EQ(ReceiveIntoB(), c.messages) << c.name;
    EXPECT_EQ(SubTableValues(UnitValues(*b, 1, 4)).at(TableTextFieldName(2)), before.at(TableTextFieldName(2)))
        << c.name;
  }
}

// A DOS file that cannot be read refuses its set with the file's message: the unit's
// row keeps every value, its reporter too. A file the medium lacks (3.dbf) leaves its
// sub-table's text; a file without records gives an empty text.
TEST_F(ExchangeBadInputTest, ADosFileThatCannotBeReadRefusesTheSet) {
  using fixtures::DbaseFile;
  const std::vector<fixtures::DbaseField> fields = {{"HH", 2}, {"L1", 4}, {"L2", 4}, {"L3", 4}};
  const std::string whole = DbaseFile(fields, {{{"1", "1", "2", "3"}}, {{"2", "4", "5", "6"}}});
  std::string memo = whole;
  memo[0] = '\x83';
  medium.WriteText("sbdw.txt", Gbk("某单位\r\n"));
  medium.WriteText("tb5.dbf", DbaseFile({{"目录", 4}, {"表名", 20}}, {{{"1", "基本"}}}));
  std::filesystem::create_directories(medium.Linux("1"));
  medium.WriteText("1/1.dbf", whole);
  medium.WriteText("1/1b.dbf", DbaseFile({{"HH", 2}, {"F1", 4}, {"F2", 4}}, {{{"", "7", "8"}}}));
  struct Case {
    const char* name;
    std::string bytes;  // of 2.dbf
    std::optional<std::string> text;  // 表2 afterwards; nothing: as it was
  };
  const Case cases[] = {
      {"0x83", memo, std::nullopt},
      {"cut header", whole.substr(0, 50), std::nullopt},
      {"short records", whole.substr(0, whole.size() - 5), std::nullopt},
      {"no records", DbaseFile(fields, {}), std::string()},
      {"whole", whole, std::string("1,2,3;4,5,6;")},
  };
  for (const Case& c : cases) {
    medium.WriteText("1/2.dbf", c.bytes);
    std::filesystem::remove(medium.Linux("1/3.dbf"));
    dialogs.Clear();
    const std::vector<std::string> refused{Gbk("\r\n套表数据文件(") + medium.Linux("1/2.dbf") + Gbk(")接收失败!\r\n")};
    EXPECT_EQ(ReceiveIntoB(), c.text ? std::vector<std::string>{} : refused) << c.name;
    const auto after = UnitValues(*b, 1, 4);
    if (!c.text) {
      EXPECT_EQ(after, before) << c.name;
      continue;
    }
    EXPECT_EQ(after.at(TableTextFieldName(1)), "1,2,3;4,5,6;") << c.name;
    EXPECT_EQ(after.at(AppendixFieldName(1)), "7,8,") << c.name;
    EXPECT_EQ(after.at(TableTextFieldName(2)), *c.text) << c.name;
    EXPECT_EQ(after.at(TableTextFieldName(3)), before.at(TableTextFieldName(3))) << c.name;
    for (int n : {1, 2, 3}) EXPECT_EQ(after.at(StatusFieldName(n)), "9") << c.name;
    EXPECT_EQ(after.at(Gbk("填报人")), "r");
  }
}

// A DOS receive cancelled at its first file reads no file, leaves the set's unit row
// as it was and goes to no further set.
TEST_F(ExchangeBadInputTest, ACancelledDosReceiveReadsNoFurtherFile) {
  using fixtures::DbaseFile;
  MakeSet(*b, 2);
  MakeCurrent(*b, 1);
  std::filesystem::create_directories(medium.Linux("1"));
  medium.WriteText("1/1.dbf", DbaseFile({{"HH", 2}, {"L1", 4}}, {{{"1", "5"}}}));
  medium.WriteText("1/2.dbf", DbaseFile({{"HH", 2}, {"L1", 4}}, {{{"1", "6"}}}));
  fixtures::RecordedProgress progress;
  progress.cancelAtFile = 1;
  const ExchangeNames names = NamesOf(*b);
  ReportSetReceiver(names, ReportSetReceiver::Mode::Dos, progress).Receive(Gbk("4.甲"), {"1.a", "2.b"}, "", "");
  const auto after = UnitValues(*b, 1, 4);
  EXPECT_EQ(after, before);
  EXPECT_TRUE(UnitValues(*b, 2, 4).empty());
  EXPECT_EQ(progress.files.size(), 1u);
  EXPECT_EQ(progress.range, 200);
  EXPECT_EQ(progress.Position(), 100);
}

}  // namespace
