// The steps of a comparison without its windows: the templates written from the
// working file, and the year row of each side found only by digits.

#include "tools/compare/ComparisonRun.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/compare/CDataOperate.h"
#include "tools/compare/CGlobalVariant.h"
#include "tools/compare/tests/SetSixUnits.h"
#include "tools/cover_register/ToolsInstallation.h"

using platform::Gbk;

namespace tools::compare {
namespace {

class ComparisonRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tools::cover_register::ToolsInstallation(folder_.Win("")).Complete();
    ASSERT_TRUE(fixtures::InsertSetSixUnits(Connection()));
  }
  std::string ExeDir() const { return folder_.Win("") + "\\"; }
  platform::access::TADOConnection* Connection() { return global_.GetSharedConnection(); }
  ComparisonRun Run(const std::string& exeDir) {
    return ComparisonRun(exeDir, [this] { return Connection(); });
  }

  platform::TempTestFolder folder_;
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
  CGlobalVariant global_{folder_.Win("") + "\\"};
};

TEST_F(ComparisonRunTest, ASideFindsItsUnitOnlyByDigits) {
  const struct {
    const char* set;
    const char* year;
    const char* unit;
    ComparedSide side;
    bool opened;
    const char* name;  // the unit found; "" for no row
  } cases[] = {
      {"6", "2011", "7", ComparedSide::A, true, "甲'局"},
      {"6", "2012", "12", ComparedSide::B, true, "丙处"},
      {"6", "2012", "7", ComparedSide::B, true, ""},         // no such unit that year
      {"6", "2011", "7 or 1=1", ComparedSide::A, true, ""},  // no digits: no row
      {"6", "2011", "", ComparedSide::A, true, ""},
      {"6", "2011' or '1'='1", "7", ComparedSide::A, true, ""},  // the year stays a text
      {"6 or 1=1", "2011", "7", ComparedSide::A, false, ""},     // no statement at all
      {"", "2011", "7", ComparedSide::A, false, ""},
  };
  const ComparisonRun run = Run(ExeDir());
  for (const auto& c : cases) {
    ComparisonChoices choices;
    choices.setNumber = c.set;
    (c.side == ComparedSide::A ? choices.yearA : choices.yearB) = c.year;
    (c.side == ComparedSide::A ? choices.unitNumberA : choices.unitNumberB) = c.unit;
    const std::string label = std::string(c.set) + " " + c.year + " " + c.unit;
    auto row = run.OpenComparedRow(choices, c.side);
    ASSERT_EQ(row != nullptr, c.opened) << label;
    if (!row) continue;
    if (*c.name == '\0') {
      EXPECT_TRUE(row->IsEmpty()) << label;
    } else {
      ASSERT_FALSE(row->IsEmpty()) << label;
      EXPECT_EQ(row->FieldByName(Gbk("单位"))->AsString(), Gbk(c.name)) << label;
      row->Next();
      EXPECT_TRUE(row->Eof()) << label;
    }
  }
  EXPECT_TRUE(dialogs_.Messages().empty());
}

TEST_F(ComparisonRunTest, TheTemplatesAreWrittenIntoTheProgramFolder) {
  ASSERT_TRUE(Run(ExeDir()).WriteTemplateFiles());
  for (const ComparisonTemplate& book : kComparisonTemplates) {
    const std::string stored = CDataOperate::QueryString(
        Connection(), "Select Template From WebPumpOut Where TemplateName='" + Gbk(book.name) + "'");
    ASSERT_FALSE(stored.empty()) << book.file;
    EXPECT_EQ(folder_.ReadText(book.file), stored) << book.file;
  }
  EXPECT_TRUE(dialogs_.Messages().empty());
}

TEST_F(ComparisonRunTest, ATemplateThatCannotBeWrittenIsToldAndStopsTheRun) {
  ASSERT_TRUE(CDataOperate::ExecuteSql(Connection(), Gbk("Delete From WebPumpOut Where TemplateName='离退休干部统计样表B'")));
  EXPECT_FALSE(Run(ExeDir()).WriteTemplateFiles());
  EXPECT_TRUE(std::filesystem::exists(folder_.Linux("TemplateA.xlsx")));
  EXPECT_FALSE(std::filesystem::exists(folder_.Linux("TemplateMinus.xlsx")));  // the run stopped at B

  const std::string missingFolder = folder_.Win("gone") + "\\";
  EXPECT_FALSE(Run(missingFolder).WriteTemplateFile(kComparisonTemplates[0]));
  const auto messages = dialogs_.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].text, Gbk("找不到模板：离退休干部统计样表B"));
  // The file is named as the user knows it: the Linux path, not its inner Windows form.
  EXPECT_EQ(messages[1].text, Gbk("无法建立文件：") + folder_.Linux("gone") + "/TemplateA.xlsx");
}

// Books that cannot go back over their templates are each told in the program's words,
// naming the file as the user knows it.
TEST_F(ComparisonRunTest, BooksThatCannotBeWrittenBackAreTold) {
  F1Workbook a, b, difference;
  Run(folder_.Win("gone") + "\\").WriteBooksBack(a, b, difference);
  const auto messages = dialogs_.Messages();
  ASSERT_EQ(messages.size(), 3u);
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(messages[i].text, Gbk("无法建立文件：") + folder_.Linux("gone") + "/" + kComparisonTemplates[i].file);
}

}  // namespace
}  // namespace tools::compare
