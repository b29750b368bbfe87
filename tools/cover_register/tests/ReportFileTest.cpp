#include "tools/cover_register/ReportFile.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/access/AccessFile.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/files/ShownPath.h"
#include "platform/tests/ProgramWords.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/ToolsInstallation.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;

namespace {

// Two installations: A sends report files, B receives them.
class ReportFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(folder_.Linux("a"));
    std::filesystem::create_directories(folder_.Linux("b"));
    ToolsInstallation(folder_.Win("a")).Complete();
    ToolsInstallation(folder_.Win("b")).Complete();
  }
  std::string DirA() const { return folder_.Win("a") + "\\"; }
  std::string DirB() const { return folder_.Win("b") + "\\"; }

  static void PutCover(CGlobalVariant& global, int number, const char* unit, const char* leader) {
    ASSERT_TRUE(CDataOperate::ExecuteSql(
        global.GetSharedConnection(),
        Gbk("Insert Into 封面信息 (序号, 填报单位, 负责人) Values (") + std::to_string(number) + ", '" + Gbk(unit) +
            "', '" + Gbk(leader) + "')"));
  }
  // 序号, 填报单位 and 负责人 of B's covers by 序号.
  std::vector<std::string> CoversOfB() {
    platform::access::TADOConnection* conn = b_.GetSharedConnection();
    auto query = CDataOperate::OpenQuery(conn, Gbk("Select 序号, 填报单位, 负责人 From 封面信息 Order By 序号"));
    std::vector<std::string> rows;
    for (query->First(); !query->Eof(); query->Next())
      rows.push_back(query->Fields(0)->AsString() + "|" + query->Fields(1)->AsString() + "|" +
                     query->Fields(2)->AsString());
    return rows;
  }
  // A report file of A's own cover.
  std::string ExportFromA(const char* name = "vkqsb.dat") {
    const std::string path = folder_.Win(name);
    EXPECT_EQ(PlaceBlankReport(DirA(), path), "");
    EXPECT_TRUE(ReportFile(path).ExportCover(a_.GetSharedConnection()));
    return path;
  }

  platform::TempTestFolder folder_;
  CGlobalVariant a_{folder_.Win("a") + "\\"};
  CGlobalVariant b_{folder_.Win("b") + "\\"};
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
};

TEST_F(ReportFileTest, ReceivedCoverNeverTakesTheOwnCoversNumber) {
  PutCover(a_, 1, "下级甲", "甲");
  const std::string report = ExportFromA();
  // B has no own cover yet: the received one must not become number 1.
  ASSERT_TRUE(ReportFile(report).ReceiveCover(b_.GetSharedConnection()));
  EXPECT_EQ(CoversOfB(), (std::vector<std::string>{Gbk("2|下级甲|甲")}));
  // B's own cover comes later and the second receive updates the unit's row in place.
  PutCover(b_, 1, "本级", "本");
  ASSERT_TRUE(CDataOperate::ExecuteSql(a_.GetSharedConnection(), Gbk("Update 封面信息 Set 负责人='乙'")));
  const std::string again = ExportFromA("again.dat");
  ASSERT_TRUE(ReportFile(again).ReceiveCover(b_.GetSharedConnection()));
  EXPECT_EQ(CoversOfB(), (std::vector<std::string>{Gbk("1|本级|本"), Gbk("2|下级甲|乙")}));
  EXPECT_TRUE(dialogs_.Questions().empty());
}

TEST_F(ReportFileTest, ReceivedCoversFollowTheHighestNumber) {
  PutCover(b_, 1, "本级", "本");
  PutCover(b_, 5, "下级丙", "丙");
  PutCover(a_, 1, "下级丁", "丁");
  ASSERT_TRUE(ReportFile(ExportFromA()).ReceiveCover(b_.GetSharedConnection()));
  EXPECT_EQ(CoversOfB(), (std::vector<std::string>{Gbk("1|本级|本"), Gbk("5|下级丙|丙"), Gbk("6|下级丁|丁")}));
}

TEST_F(ReportFileTest, TheOwnUnitsNameOverwritesTheOwnCoverInPlace) {
  PutCover(b_, 1, "本级", "本");
  PutCover(a_, 1, "本级", "新");
  ASSERT_TRUE(ReportFile(ExportFromA()).ReceiveCover(b_.GetSharedConnection()));
  EXPECT_EQ(CoversOfB(), (std::vector<std::string>{Gbk("1|本级|新")}));
}

TEST_F(ReportFileTest, AFreshBlankIsAnEmptyReportFile) {
  PutCover(b_, 1, "本级", "本");
  const std::string path = folder_.Win("empty.dat");
  ASSERT_EQ(PlaceBlankReport(DirA(), path), "");
  // A has no cover: the export writes none.
  ASSERT_TRUE(ReportFile(path).ExportCover(a_.GetSharedConnection()));
  ASSERT_TRUE(ReportFile(path).ReceiveCover(b_.GetSharedConnection()));
  EXPECT_EQ(CoversOfB(), (std::vector<std::string>{Gbk("1|本级|本")}));
  EXPECT_TRUE(dialogs_.Questions().empty());
}

// The bytes of a database of the suite that is no report file (no 封面信息).
std::string ForeignDatabase() {
  platform::TempTestFolder folder;
  platform::access::CreateAccessDatabase(folder.Win("other.mdb"));
  return folder.ReadText("other.mdb");
}

TEST_F(ReportFileTest, AFileThatIsNoReportMergesNothingAndSaysWhy) {
  PutCover(a_, 1, "下级甲", "甲");
  std::string good = folder_.ReadText("a/vkqblank.dll");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const Case cases[] = {
      {"random", std::string(4096, '\x5a')},
      {"truncated", good.substr(0, good.size() / 2)},
      {"jet", std::string("\x00\x01\x00\x00Standard Jet DB", 19) + std::string(4000, '\0')},
      {"empty", ""},
      {"foreign", ForeignDatabase()},
  };
  PutCover(b_, 1, "本级", "本");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.Clear();
    folder_.WriteText(c.name, c.bytes);
    EXPECT_FALSE(ReportFile(folder_.Win(c.name)).ReceiveCover(b_.GetSharedConnection()));
    ASSERT_EQ(dialogs_.Messages().size(), 1u);
    // The program's words, naming the file as the user chose it.
    EXPECT_EQ(platform::tests::NotInProgramWords(dialogs_.Messages()[0].text, platform::Utf8ToGbk(folder_.Linux(c.name))),
              "");
    EXPECT_EQ(CoversOfB(), (std::vector<std::string>{Gbk("1|本级|本")}));
    EXPECT_EQ(folder_.ReadText(c.name), c.bytes);
  }
}

TEST_F(ReportFileTest, TheExportCopyNeverBlanksTheProgramsOwnFiles) {
  PutCover(a_, 1, "下级甲", "甲");
  const std::string working = folder_.ReadText("a/data/vkq.dat");
  const std::string blank = folder_.ReadText("a/vkqblank.dll");
  for (const std::string& target : {DirA() + "data\\vkq.dat", DirA() + "DATA\\VKQ.DAT", DirA() + "vkqblank.dll",
                                    DirA() + "data\\..\\data\\vkq.dat"}) {
    SCOPED_TRACE(target);
    // The refusal names the file as the user knows it, never in the inner form.
    const std::string refusal = PlaceBlankReport(DirA(), target);
    EXPECT_EQ(refusal, Gbk("不能上报到程序自己的数据文件：") + platform::ShownPath(target));
    EXPECT_EQ(platform::GbkToUtf8(refusal).find('\\'), std::string::npos) << refusal;
  }
  EXPECT_EQ(folder_.ReadText("a/data/vkq.dat"), working);
  EXPECT_EQ(folder_.ReadText("a/vkqblank.dll"), blank);
}

TEST_F(ReportFileTest, AFailedCopyLeavesTheTargetWhole) {
  folder_.WriteText("old.dat", "earlier report");
  // A damaged blank is not copied over the earlier file.
  const std::string blank = folder_.ReadText("a/vkqblank.dll");
  folder_.WriteText("a/vkqblank.dll", blank.substr(0, blank.size() / 2));
  EXPECT_NE(PlaceBlankReport(DirA(), folder_.Win("old.dat")), "");
  EXPECT_EQ(folder_.ReadText("old.dat"), "earlier report");
  // Nor is a missing blank, nor a target in a folder that does not exist.
  std::filesystem::remove(folder_.Linux("a/vkqblank.dll"));
  EXPECT_NE(PlaceBlankReport(DirA(), folder_.Win("old.dat")), "");
  EXPECT_EQ(platform::GbkToUtf8(PlaceBlankReport(DirA(), folder_.Win("old.dat"))).find('\\'), std::string::npos);
  EXPECT_EQ(folder_.ReadText("old.dat"), "earlier report");
  folder_.WriteText("a/vkqblank.dll", blank);
  // The file that cannot be written is named as a Linux path.
  EXPECT_EQ(PlaceBlankReport(DirA(), folder_.Win("missing\\x.dat")), Gbk("无法写入文件：") + folder_.Linux("missing/x.dat"));
  EXPECT_FALSE(std::filesystem::exists(folder_.Linux("missing")));
  // With a sound blank the earlier file is replaced.
  EXPECT_EQ(PlaceBlankReport(DirA(), folder_.Win("old.dat")), "");
  EXPECT_EQ(folder_.ReadText("old.dat"), blank);
}

}  // namespace
