/*
 * Runs TmainData on a test installation folder and checks what it derives from the settings file,
 * the rights level and the set's tables. A test writes settings or tables first, then builds a
 * TmainData on the folder and makes a set current with ReadSettings, syswrite or SwitchSet. Item
 * states, status text, set folder and the rewritten file are compared afterwards. Further tests
 * cover the static helpers for copying and drives, and the look-up of a system's number in the
 * catalogue.
 */
#include "stats/TmainData.h"

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/files/WinPath.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "stats/tests/InstallationFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

class TmainDataTest : public fixtures::InstallationFixture {
 protected:
  TmainDataTest() : use_(dialogs) {}

  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use_;
};

// The states of the governed items for each 级别, with the set's tables present or
// missing, at the first call and at a later call that follows a call with the other
// availability: the result depends on the rights and the tables only.
TEST_F(TmainDataTest, ItemStatesFollowRightsAndTablesWhateverCameBefore) {
  using enum MainItem;
  // `state` gives the expected flag for a level and for tables present or missing; the lambdas
  // capture nothing, so they convert to plain function pointers.
  struct Expect {
    MainItem item;
    bool (*state)(int level, bool tables);
  };
  static const Expect kExpected[] = {
      {TBG02, [](int, bool t) { return t; }},
      {TBG11, [](int, bool t) { return t; }},
      {TBG13, [](int, bool t) { return t; }},
      {TBG01, [](int l, bool t) { return (l == 2 || l == 3) && t; }},
      {TBG21, [](int l, bool t) { return (l == 2 || l == 3) && t; }},
      {TBG22, [](int l, bool) { return l == 2 || l == 3; }},
      {N23, [](int l, bool) { return l == 2 || l == 3; }},
      {BarQuery, [](int, bool t) { return t; }},
      {BarPrint, [](int, bool t) { return t; }},
      {BarEntry, [](int l, bool t) { return (l == 2 || l == 3) && t; }},
      {BarCompute, [](int l, bool t) { return (l == 2 || l == 3) && t; }},
      {BarExchange, [](int l, bool) { return l == 2 || l == 3; }},
      {Excel1, [](int l, bool t) { return (l == 2 || l == 3) && t; }},
      {N37, [](int l, bool t) { return (l == 2 || l == 3) && t; }},
      {N31, [](int l, bool) { return l == 2 || l == 3; }},
      {N32, [](int l, bool) { return l == 2 || l == 3; }},
      {N33, [](int l, bool) { return l == 3; }},
      {N34, [](int l, bool) { return l == 3; }},
      {N24, [](int l, bool t) { return l == 3 && t; }},
  };
  // Items in this range are hidden when not available, while the others are disabled but stay
  // visible. The comparison relies on the enumerators from BarEntry to BarExchange standing
  // together.
  const auto isBar = [](MainItem item) { return item >= BarEntry && item <= BarExchange; };

  MakeSetTables("7", false);
  // Level 4 expects the same as level 0: the rights are tied to 2 and 3 exactly, not to a minimum.
  for (int level : {0, 2, 3, 4}) {
    for (bool tables : {true, false}) {
      for (bool later : {false, true}) {
        auto main = std::make_unique<TmainData>(ExeDir(), level);
        main->settings().setNo = "7";
        // With `tables` true the earlier call runs without the data table, which the round before
        // removed; with `tables` false the table is made for that call and removed again.
        if (later) {
          // An earlier call with the other availability.
          if (!tables) MakeSetTables("7");
          main->syswrite("S(7.N)");
          // TmainData holds the set's tables open, so it is dropped before the data table is
          // removed.
          main.reset();
          if (!tables) RemoveDataTable("7");
          main = std::make_unique<TmainData>(ExeDir(), level);
          main->settings().setNo = "7";
        }
        if (tables) MakeSetTables("7");
        main->syswrite("S(7.N)");
        SCOPED_TRACE("level " + std::to_string(level) + (tables ? ", tables" : ", no tables") +
                     (later ? ", later call" : ", first call"));
        for (const Expect& e : kExpected) {
          const ItemState& state = StateOf(main->ItemStates(), e.item);
          const bool expected = e.state(level, tables);
          if (isBar(e.item)) {
            EXPECT_EQ(state.visible, expected) << static_cast<int>(e.item);
            EXPECT_TRUE(state.enabled);
          } else {
            EXPECT_EQ(state.enabled, expected) << static_cast<int>(e.item);
            EXPECT_TRUE(state.visible);
          }
        }
        EXPECT_EQ(main->SetStatusText(), tables ? Gbk(" 当前套表:") + "S(7.N)" : "");
        EXPECT_EQ(main->zb.Active(), tables);
        EXPECT_EQ(main->data.Active(), tables);
        main.reset();
        if (tables) RemoveDataTable("7");
      }
    }
  }
}

TEST_F(TmainDataTest, ReadingTheSettingsMakesTheCaptionCurrent) {
  MakeSetTables("7");
  WriteSettings(Gbk("离退休(7.年报)") + "\r\n7\r\n");
  TmainData main(ExeDir(), 3);
  int changes = 0;
  main.OnStateChanged = [&] { ++changes; };
  main.ReadSettings();
  EXPECT_EQ(main.setCaption(), Gbk("离退休(7.年报)"));
  EXPECT_EQ(main.systemName(), Gbk("离退休"));
  EXPECT_EQ(main.SetFolder(), ExeDir() + "data\\7\\");
  EXPECT_TRUE(main.SetTablesPresent());
  EXPECT_EQ(main.SetStatusText(), Gbk(" 当前套表:离退休(7.年报)"));
  EXPECT_EQ(changes, 1);
}

// A set number names a folder below data\ only when it is all digits.
TEST_F(TmainDataTest, ASetNumberThatIsNotAllDigitsNamesNoSet) {
  // These two folders exist, so their numbers are refused for their form and not for missing
  // tables.
  MakeSetTables("x");
  MakeSetTables("..\\elsewhere");
  for (const char* setNo : {"", "x", "..\\elsewhere", "7a", " 7", "-7"}) {
    WriteSettings("S(" + std::string(setNo) + ".N)\r\n" + setNo + "\r\n");
    TmainData main(ExeDir(), 3);
    main.ReadSettings();
    EXPECT_EQ(main.SetFolder(), "") << setNo;
    EXPECT_FALSE(main.SetTablesPresent()) << setNo;
    EXPECT_FALSE(StateOf(main.ItemStates(), MainItem::TBG01).enabled) << setNo;
  }
  EXPECT_TRUE(IsSetNumber("0012"));
}

TEST_F(TmainDataTest, ABadGridColourLineIsReportedAndLeavesNoSet) {
  MakeSetTables("7");
  // Caption, number and tables are in order here, so the empty status text and the disabled item
  // come from the colour line alone.
  WriteSettings("S(7.N)\r\n7\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\nwhite\r\n");
  TmainData main(ExeDir(), 3);
  main.ReadSettings();
  ASSERT_EQ(dialogs.ErrorReports().size(), 1u);
  EXPECT_EQ(main.SetStatusText(), "");
  EXPECT_FALSE(StateOf(main.ItemStates(), MainItem::TBG01).enabled);
}

// Switching the set rewrites lines 0 and 1 only; a cover line another program wrote
// since the start stays.
TEST_F(TmainDataTest, SwitchingTheSetRewritesItsLinesOnly) {
  WriteSettings("S(1.A)\r\n1\r\n");
  TmainData main(ExeDir(), 3);
  main.ReadSettings();
  // The file changes after `main` has read it: the date can survive only if SwitchSet reads the
  // file again before writing.
  WriteSettings("S(1.A)\r\n1\r\n2003.1.1\r\n");
  MakeSetTables("7");
  EXPECT_TRUE(main.SwitchSet("S", "7.N"));
  EXPECT_EQ(main.setNo(), "7");
  EXPECT_EQ(main.setCaption(), "S(7.N)");
  EXPECT_TRUE(main.SetTablesPresent());
  EXPECT_TRUE(install.ReadText("public/data.dat").starts_with("S(7.N)\r\n7\r\n2003.1.1\r\n"));

  // Without a point the item has no number: the switch still succeeds, but leaves no current set.
  EXPECT_TRUE(main.SwitchSet("S", "nodot"));
  EXPECT_EQ(main.setNo(), "");
  EXPECT_FALSE(main.SetTablesPresent());
}

TEST_F(TmainDataTest, AFailedRewriteIsShownAndKeepsTheFile) {
  WriteSettings("S(1.A)\r\n1\r\n");
  TmainData main(ExeDir(), 3);
  main.ReadSettings();
  // The file keeps one value per line, so a value with a line break cannot be stored. The rewrite
  // has to fail with one message and leave the old bytes.
  main.settings().pictureFile = "bad\r\nline";
  EXPECT_FALSE(main.RewriteSettings(platform::SettingsPart::Look));
  EXPECT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(install.ReadText("public/data.dat"), "S(1.A)\r\n1\r\n");
}

TEST_F(TmainDataTest, CopyReplacesAReadOnlyTarget) {
  platform::TempTestFolder folder;
  folder.WriteText("source", "new");
  folder.WriteText("target", "old");
  // Only reading is permitted, so mycp has to get past the write protection to replace the file.
  std::filesystem::permissions(folder.Linux("target"), std::filesystem::perms::owner_read);
  EXPECT_TRUE(TmainData::mycp(folder.Win("source"), folder.Win("target")));
  EXPECT_EQ(folder.ReadText("target"), "new");
  EXPECT_FALSE(TmainData::mycp(folder.Win("missing"), folder.Win("target")));
}

TEST_F(TmainDataTest, VolumeIdTellsWhetherTheDriveCanBeRead) {
  platform::TempTestFolder folder;
  platform::SetDriveRoot('A', folder.Path());
  EXPECT_EQ(TmainData::VolumeID('A'), "1");
  // This root does not exist, as with a drive that has no medium.
  platform::SetDriveRoot('A', folder.Linux("no-medium"));
  EXPECT_EQ(TmainData::VolumeID('A'), "0");
  // The mapping does not belong to an object of this test, so it is undone by hand.
  platform::ClearDriveRoots();
}

}  // namespace

namespace {

// The number of the current system: the catalogue's row of its name with 归口 0.
TEST_F(TmainDataTest, SystemNumberComesFromTheCatalogue) {
  {
    korvel::TKORVELTable tb;
    tb.SetDatabaseName(ExeDir() + "public\\");
    tb.SetTableName("tb");
    tb.Open();
    // S2 and T have 归口 1 and so are sets, not systems; O'K has a quote the look-up must cope with;
    // Z has number 0.
    const std::tuple<int, const char*, int> rows[] = {{5, "S", 0}, {3, "S2", 1}, {4, "T", 1}, {6, "O'K", 0}, {0, "Z", 0}};
    for (const auto& [number, name, group] : rows) {
      tb.Append();
      tb.FieldByName(Gbk("编号"))->SetAsInteger(number);
      tb.FieldByName(Gbk("名称"))->SetAsString(name);
      tb.FieldByName(Gbk("归口"))->SetAsInteger(group);
      tb.Post();
    }
  }
  struct Case {
    const char* caption;
    std::string number;
  };
  // The name before the bracket is looked up, not the number inside it: S gives 5. Z, stored as 0,
  // gives 9. T is no system and `nothing` is not in the catalogue, so both leave the caller's
  // string as it was.
  const Case cases[] = {
      {"S(5.A)", "5"}, {"Z(1.A)", "9"}, {"O'K(6.A)", "6"}, {"T(4.A)", "unchanged"}, {"nothing", "unchanged"},
  };
  for (const Case& c : cases) {
    TmainData main(ExeDir(), 3);
    main.syswrite(c.caption);
    std::string number = "unchanged";
    main.tbbh(number);
    EXPECT_EQ(number, c.number) << c.caption;
  }
}

}  // namespace
