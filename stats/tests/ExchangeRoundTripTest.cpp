// Submissions from installation A onto a medium folder and receives into installation
// B: single units, a batch, a set with a sub-table fewer, cancels, and submissions
// that fail or are cancelled leaving no manifest on the medium.
#include <gtest/gtest.h>

#include "stats/BatchReceiver.h"
#include "stats/MediumWriter.h"
#include "stats/ReceiveMedium.h"
#include "stats/ReportSetReceiver.h"
#include "stats/SubmissionBuilder.h"
#include "stats/SubmissionManifest.h"
#include "stats/tests/ExchangeFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

// Submit saves the manifest, builds the sets and writes them from installation A; Receive takes
// the medium, loads the manifest and passes its sets into installation B. The medium folder is all
// that links the two, so comparing A's and B's tables afterwards covers both halves.
class ExchangeRoundTripTest : public fixtures::ExchangeFixture {
 protected:
  // Submits `units` of A's `sets` to the medium as the submission forms do; the
  // manifest's first line is `unitLine`.
  MediumWriter::Outcome Submit(const std::vector<std::string>& units, const std::vector<std::string>& sets,
                               bool batch, const std::string& unitLine, int cancelAtFile = 0) {
    const ExchangeNames names = NamesOf(*a);
    // Five two-byte characters, ten bytes in GBK. The manifest carries them whole, but the
    // receiver's field keeps four, so the round trip shows that the cut falls between characters.
    a->settings().reporter = Gbk("王五六七八");
    a->settings().phone = "010-12345678";
    SubmissionManifest manifest{unitLine, a->settings().reporter, a->settings().phone, sets};
    EXPECT_TRUE(manifest.Save(names.SubmittedManifest()));
    SubmissionBuilder builder(a->exeDir());
    const std::string error = builder.Build(units, sets, batch);
    EXPECT_EQ(error, "");
    fixtures::RecordedProgress progress;
    progress.cancelAtFile = cancelAtFile;
    return MediumWriter(names, builder.sets()).Write(progress);
  }
  // Receives into B's unit `unitItem` what the medium holds, as the receive forms do.
  void Receive(const std::string& unitItem, fixtures::RecordedProgress& progress) {
    const ExchangeNames names = NamesOf(*b);
    ASSERT_EQ(TakeReportSetMedium(names), ReportSetReceiver::Mode::Engine);
    const SubmissionManifest manifest = *SubmissionManifest::Load(names.ReceivedManifest());
    ReportSetReceiver(names, ReportSetReceiver::Mode::Engine, progress)
        .Receive(unitItem, manifest.sets, manifest.reporter, manifest.phone);
  }
  bool MediumHas(const std::string& name) const { return std::filesystem::exists(medium.Linux(name)); }
};

TEST_F(ExchangeRoundTripTest, AUnitsSetsArriveByteForByte) {
  for (int set : {1, 2}) {
    MakeSet(*a, set);
    FillUnit(*a, 4, Gbk("甲单位"));
    FillUnit(*a, 5, Gbk("乙单位"));
    MakeSet(*b, set);
  }
  // FillUnit works on the current set, so B gets a unit 4 of its own in set 2 and none in set 1.
  // The receive thus has to add a row in one set and fill an existing row in the other.
  MakeCurrent(*b, 2);
  FillUnit(*b, 4, Gbk("本地名"));
  ASSERT_EQ(Submit({"4"}, {Gbk("1.基本"), Gbk("2.补充")}, false, Gbk("4.甲单位")), MediumWriter::Outcome::Written);
  EXPECT_TRUE(MediumHas("sbtb5.dat"));
  EXPECT_TRUE(MediumHas("dat5/sb2.idx"));
  EXPECT_TRUE(std::filesystem::exists(folderA.Linux("public/sbtb105.dat")));

  fixtures::RecordedProgress progress;
  Receive(Gbk("4.甲单位"), progress);
  EXPECT_TRUE(dialogs.Messages().empty());
  // Three files a set (.dat, .idx and .blb) for two sets make 6 steps, and the position must reach
  // the end of the range.
  EXPECT_EQ(progress.range, 6);
  EXPECT_EQ(progress.Position(), 6);
  std::string allSent;
  for (int set : {1, 2}) {
    const auto sent = UnitValues(*a, set, 4);
    const auto got = UnitValues(*b, set, 4);
    for (const auto& [name, value] : SubTableValues(sent)) allSent += value;
    EXPECT_EQ(SubTableValues(got), SubTableValues(sent)) << set;
    EXPECT_EQ(got.at(Gbk("填报人")), Gbk("王五六七")) << "cut at a character";
    EXPECT_EQ(got.at(Gbk("电话号码")), "010-12345678");
  }
  // Checks the test data itself: unless the sent values hold these bytes, the comparison above
  // proves nothing about them. The NUL is built by count because a string made from a literal NUL
  // would be empty, and an empty string is found in any text.
  for (const std::string& piece : {std::string("\xFF\xFE"), std::string(1, '\0'), std::string(";")})
    EXPECT_NE(allSent.find(piece), std::string::npos);
  // Set 1 had no unit 4, so its new row takes the name after the dot in the unit item; set 2 keeps
  // the name B had already given.
  EXPECT_EQ(UnitValues(*b, 1, 4).at(Gbk("单位")), Gbk("甲单位"));
  EXPECT_EQ(UnitValues(*b, 2, 4).at(Gbk("单位")), Gbk("本地名"));
  EXPECT_TRUE(UnitValues(*b, 1, 5).empty());
}

TEST_F(ExchangeRoundTripTest, TheSummaryUnitIsSubmittedUnderTheOrganisation) {
  MakeSet(*a, 1);
  FillUnit(*a, 0, Gbk("统计汇总"));
  MakeSet(*b, 1);
  a->settings().reportUnit = Gbk("某局");
  // For unit 0 the line names the organisation with the unit in brackets: 0.统计汇总 and 某局 give
  // 某局(统计汇总).
  const std::string line = *SingleSubmissionUnitLine(Gbk("0.统计汇总"), a->settings().reportUnit);
  ASSERT_EQ(Submit({"0"}, {Gbk("1.基本")}, false, line), MediumWriter::Outcome::Written);
  // One CRLF-ended line each for unit, reporter and phone, then one for the set. The reporter
  // still has all five characters here, so the cut to four happens on receipt.
  EXPECT_EQ(medium.ReadText("sbtb5.dat"), Gbk("某局(统计汇总)\r\n王五六七八\r\n010-12345678\r\n1.基本\r\n"));
  fixtures::RecordedProgress progress;
  Receive(Gbk("0.统计汇总"), progress);
  EXPECT_EQ(SubTableValues(UnitValues(*b, 1, 0)), SubTableValues(UnitValues(*a, 1, 0)));
}

TEST_F(ExchangeRoundTripTest, AReceiverWithASubTableFewerTakesWhatItHas) {
  MakeSet(*a, 1);
  FillUnit(*a, 4, Gbk("甲"));
  MakeSet(*b, 1, 2);
  ASSERT_EQ(Submit({"4"}, {Gbk("1.基本")}, false, Gbk("4.甲")), MediumWriter::Outcome::Written);
  fixtures::RecordedProgress progress;
  Receive(Gbk("4.甲"), progress);
  auto sent = SubTableValues(UnitValues(*a, 1, 4));
  const auto got = SubTableValues(UnitValues(*b, 1, 4));
  // The three fields of sub-table 3 have no place in B. With them erased the maps must be equal,
  // so B neither loses nor invents a field of sub-tables 1 and 2.
  for (const std::string& name : {TableTextFieldName(3), AppendixFieldName(3), StatusFieldName(3)}) sent.erase(name);
  EXPECT_EQ(got, sent);
}

TEST_F(ExchangeRoundTripTest, ABatchOfThreeUnitsInTwoSetsFillsAnEmptyReceiver) {
  const std::string names[] = {Gbk("一二三四五六七八九十一二三四五六"), Gbk("第二单位"), Gbk("第三单位")};
  for (int set : {1, 2}) {
    MakeSet(*a, set);
    for (int unit = 1; unit <= 3; ++unit) FillUnit(*a, unit, names[unit - 1]);
    MakeSet(*b, set);
  }
  const std::vector<std::string> sets = {Gbk("1.基本"), Gbk("2.补充")};
  ASSERT_EQ(Submit({"1", "2", "3"}, sets, true, BatchSubmissionUnitLine(Gbk("某局"))),
            MediumWriter::Outcome::Written);

  const ExchangeNames namesB = NamesOf(*b);
  ASSERT_TRUE(TakeBatchManifest(namesB));
  const SubmissionManifest manifest = *SubmissionManifest::Load(namesB.ReceivedManifest());
  const auto units = BatchReceiver::BatchUnits(namesB, manifest.sets);
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(units[0].second, "1." + names[0]);
  std::vector<std::string> unitItems;
  for (const auto& unit : units) unitItems.push_back(unit.second);
  fixtures::RecordedProgress progress;
  EXPECT_TRUE(BatchReceiver(namesB, progress).Receive(unitItems, manifest.sets, manifest.reporter, manifest.phone));
  EXPECT_TRUE(dialogs.Messages().empty());
  for (int set : {1, 2}) {
    EXPECT_EQ(UnitCount(*b, set), 4) << "the summary unit and three";
    for (int unit = 1; unit <= 3; ++unit) {
      const auto got = UnitValues(*b, set, unit);
      EXPECT_EQ(SubTableValues(got), SubTableValues(UnitValues(*a, set, unit))) << set << " " << unit;
      EXPECT_EQ(got.at(Gbk("单位")), names[unit - 1]);
    }
  }
}

TEST_F(ExchangeRoundTripTest, AReceiveCancelledInTheSecondOfThreeSetsKeepsTheFirst) {
  for (int set : {1, 2, 3}) {
    MakeSet(*a, set);
    FillUnit(*a, 4, Gbk("甲"));
    MakeSet(*b, set);
  }
  ASSERT_EQ(Submit({"4"}, {Gbk("1.基本"), Gbk("2.补充"), Gbk("3.其他")}, false, Gbk("4.甲")),
            MediumWriter::Outcome::Written);
  fixtures::RecordedProgress progress;
  progress.cancelAtFile = 5;  // while the second set's .blb is copied
  Receive(Gbk("4.甲"), progress);
  // Files 1 to 3 belong to set 1, so the cancel at file 5 comes after that set's files are
  // through, and its data stays.
  EXPECT_EQ(SubTableValues(UnitValues(*b, 1, 4)), SubTableValues(UnitValues(*a, 1, 4)));
  // The cancelled set takes nothing, not even the unit's row.
  EXPECT_TRUE(UnitValues(*b, 2, 4).empty());
  EXPECT_TRUE(UnitValues(*b, 3, 4).empty());
  EXPECT_EQ(progress.files.size(), 5u);
}

TEST_F(ExchangeRoundTripTest, ACancelledOrFailingSubmissionLeavesNoManifest) {
  MakeSet(*a, 1);
  FillUnit(*a, 4, Gbk("甲"));
  MakeSet(*a, 2);
  FillUnit(*a, 4, Gbk("甲"));
  const std::vector<std::string> sets = {Gbk("1.基本"), Gbk("2.补充")};
  ASSERT_EQ(Submit({"4"}, sets, false, Gbk("4.甲")), MediumWriter::Outcome::Written);
  ASSERT_TRUE(MediumHas("sbtb5.dat"));
  // The manifest of the full submission is still on the medium, so its absence afterwards shows
  // that a cancelled write removes an earlier one too.
  EXPECT_EQ(Submit({"4"}, sets, false, Gbk("4.甲"), 2), MediumWriter::Outcome::Cancelled);
  EXPECT_FALSE(MediumHas("sbtb5.dat"));

  ASSERT_EQ(Submit({"4"}, sets, false, Gbk("4.甲")), MediumWriter::Outcome::Written);
  // The write just before has put sb2.blb back. It must go first, as a directory cannot be created
  // under the name of an existing file.
  std::filesystem::remove(medium.Linux("dat5/sb2.blb"));
  std::filesystem::create_directory(medium.Linux("dat5/sb2.blb"));  // a copy onto it fails
  EXPECT_EQ(Submit({"4"}, sets, false, Gbk("4.甲")), MediumWriter::Outcome::Failed);
  EXPECT_FALSE(MediumHas("sbtb5.dat"));
  MediumWriter::Report(MediumWriter::Outcome::Failed, NamesOf(*a));
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text,
            Gbk("\r\n上报盘文件复制失败，请检查软盘!\r\n(上报盘文件夹: ") + platform::Utf8ToGbk(medium.Path()) + ")\r\n");
  EXPECT_EQ(dialogs.Messages()[0].caption, Gbk("系统提示"));
}

TEST_F(ExchangeRoundTripTest, TheSystemNumberNamesTheFiles) {
  struct Case {
    int number;
    const char* systemNumber;
    const char* manifest;
  };
  // The last digit of the system number picks the manifest name: 105 gives 5, 100 gives 0. A
  // stored 0 is read back as "9", hence sbtb9.dat.
  const Case cases[] = {{105, "105", "sbtb5.dat"}, {100, "100", "sbtb0.dat"}, {0, "9", "sbtb9.dat"}};
  for (const Case& c : cases) {
    a->tb.SetFiltered(false);
    // The empty body leaves the cursor on the first row whose 归口 is 0, the row to edit; the loop
    // relies on the table holding such a row.
    for (a->tb.First(); a->tb.FieldByName(Gbk("归口"))->AsInteger() != 0; a->tb.Next()) {
    }
    a->tb.Edit();
    a->tb.FieldByName(Gbk("编号"))->SetAsInteger(c.number);
    a->tb.Post();
    MakeCurrent(*a, 1);
    std::string number;
    a->tbbh(number);
    EXPECT_EQ(number, c.systemNumber);
    EXPECT_EQ(ExchangeNames(a->exeDir(), "A:", number).MediumManifest(), std::string("A:\\") + c.manifest);
  }
}

TEST_F(ExchangeRoundTripTest, ABatchReceiveSkipsWhatItCannotTake) {
  for (int set : {1, 2}) {
    MakeSet(*a, set);
    FillUnit(*a, 1, Gbk("一"));
  }
  MakeCurrent(*a, 1);
  FillUnit(*a, 2, Gbk("二"));
  MakeSet(*b, 2);
  MakeSet(*b, 1);
  // Set 2 holds no row of unit 2; set 3 is not made in B.
  const ExchangeNames namesA = NamesOf(*a);
  // The sets need different unit lists, hence two builds and two writes to the same medium. Each
  // manifest names just its own set.
  for (const auto& [units, set] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"1", "2"}, Gbk("1.基本")}, {{"1"}, Gbk("2.补充")}}) {
    SubmissionBuilder builder(a->exeDir());
    ASSERT_EQ(builder.Build(units, {set}, true), "");
    fixtures::RecordedProgress progress;
    ASSERT_TRUE((SubmissionManifest{"x", "r", "p", {set}}.Save(namesA.SubmittedManifest())));
    ASSERT_EQ(MediumWriter(namesA, builder.sets()).Write(progress), MediumWriter::Outcome::Written);
  }
  // After the second write the manifest names set 2 alone; this one lists both, so that set 1's
  // files, still on the medium, are read as well. The numbers alone select the sets, so the text
  // after the dot need not match.
  medium.WriteText("sbtb5.dat", "x\r\nr\r\np\r\n1.a\r\n2.b\r\n");
  const ExchangeNames namesB = NamesOf(*b);
  ASSERT_TRUE(TakeBatchManifest(namesB));
  EXPECT_TRUE(BatchReceiver::BatchUnits(namesB, {}).empty()) << "a manifest without sets lists no units";
  fixtures::RecordedProgress progress;
  // Set 3 is reported once for each of the two units; unit 2 in set 2 is passed over without a
  // message. Neither makes the result false.
  EXPECT_TRUE(BatchReceiver(namesB, progress).Receive({"2.x", "1.y"}, {"1.a", "2.b", "3.c"}, "r", "p"));
  EXPECT_EQ(SubTableValues(UnitValues(*b, 1, 2)), SubTableValues(UnitValues(*a, 1, 2)));
  EXPECT_TRUE(UnitValues(*b, 2, 2).empty()) << "no row of unit 2 in set 2: nothing made";
  EXPECT_EQ(SubTableValues(UnitValues(*b, 2, 1)), SubTableValues(UnitValues(*a, 2, 1)));
  std::vector<std::string> messages;
  for (const auto& message : dialogs.Messages()) messages.push_back(message.text);
  const std::string notMade = Gbk("\r\n  系 统 未 创 建 套 表 (3)!  \r\n");
  EXPECT_EQ(messages, (std::vector<std::string>{notMade, notMade}));

  dialogs.Clear();
  // An item without a number before the dot is an error, not something to skip, and makes the
  // result false even with a valid unit ahead of it.
  EXPECT_FALSE(BatchReceiver(namesB, progress).Receive({"1.y", "x.z"}, {"1.a"}, "r", "p"));
  EXPECT_EQ(dialogs.Messages().back().text, Gbk("\r\n套 表 接 收 单 位 编 号 错 误 !\r\n"));
}

TEST_F(ExchangeRoundTripTest, AnAbsentFloppyIsNotMadeButAChosenFolderIs) {
  MakeSet(*a, 1);
  FillUnit(*a, 4, Gbk("甲"));
  SubmissionBuilder builder(a->exeDir());
  ASSERT_EQ(builder.Build({"4"}, {Gbk("1.基本")}, false), "");
  const ExchangeNames absent(a->exeDir(), platform::LinuxPathToWin(medium.Linux("floppy")), "105");
  ASSERT_TRUE((SubmissionManifest{"4.x", "r", "p", {Gbk("1.基本")}}.Save(absent.SubmittedManifest())));
  fixtures::RecordedProgress progress;
  // The false argument forbids making the medium folder, so the write fails and leaves no trace of
  // it.
  EXPECT_EQ(MediumWriter(absent, builder.sets(), false).Write(progress), MediumWriter::Outcome::Failed);
  EXPECT_FALSE(std::filesystem::exists(medium.Linux("floppy")));
  const ExchangeNames chosen(a->exeDir(), platform::LinuxPathToWin(medium.Linux("x/y")) + "\\", "105");
  // No new manifest is saved: both name sets share A's folder and number 105, so the one saved
  // through `absent` serves again. The write makes both levels of x/y and accepts the trailing
  // backslash.
  EXPECT_EQ(MediumWriter(chosen, builder.sets()).Write(progress), MediumWriter::Outcome::Written);
  EXPECT_TRUE(std::filesystem::exists(medium.Linux("x/y/dat5/sb1.dat")));
  EXPECT_TRUE(std::filesystem::exists(medium.Linux("x/y/sbtb5.dat")));
}

TEST_F(ExchangeRoundTripTest, BuildingStopsAtTheFirstErrorOrSkipsTheBatchSetsUnit) {
  MakeSet(*a, 1);
  FillUnit(*a, 4, Gbk("甲"));
  MakeSet(*a, 2);
  struct Case {
    std::vector<std::string> units;
    std::vector<std::string> sets;
    bool batch;
    const char* error;
    std::vector<int> built;
  };
  // Build takes the sets in order and keeps those finished before an error: 1.x then 9.x fails on
  // 9 and still lists 1. Set 2 was made after the fill and has no unit 4. In a batch it is passed
  // over silently, but set 1, which has 4 and lacks 7, stops the build with nothing listed.
  const Case cases[] = {
      {{"4"}, {"1.x", "9.x"}, false, "系统没有找到9套表!", {1}},
      {{"4"}, {".x", "1.x"}, false, "上报套表编号错误!", {}},
      {{"4"}, {"x", "1.x"}, false, "上报套表编号错误!", {}},
      {{"4"}, {"2.x", "1.x"}, false, "套表2没有找到相应单位(4)的数据!", {}},
      {{"4"}, {"1.x", "2.x"}, false, "套表2没有找到相应单位(4)的数据!", {1}},
      {{"4", "7"}, {"2.x", "1.x"}, true, "套表1没有找到相应单位(7)的数据!", {}},
      {{"x"}, {"1.x"}, false, "套表1没有找到相应单位(x)的数据!", {}},
  };
  for (const Case& c : cases) {
    SubmissionBuilder builder(a->exeDir());
    EXPECT_EQ(builder.Build(c.units, c.sets, c.batch), Gbk(c.error)) << c.error;
    EXPECT_EQ(builder.sets(), c.built) << c.error;
  }
}

}  // namespace
