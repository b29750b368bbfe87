// The workbook buttons without their window: the working files, the messages, the
// desktop's workbook program asked and started (stand-ins here).
#include "tools/cover_register/WorkbookJobs.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/documents/XlsxReader.h"
#include "platform/system/ProgramStart.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/common/CGlobalVariant.h"
#include "tools/cover_register/ToolsInstallation.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;

namespace {

// Each test gets its own completed installation, its own TMPDIR and scripted dialogs. The document
// opener and the program check are process wide, so they are replaced in SetUp and put back in
// TearDown.
class WorkbookJobsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ToolsInstallation(folder_.Win("")).Complete();
    connection_.SetConnectionString(AccessConnectionString(folder_.Win("data\\vkq.dat")));
    const char* tmp = std::getenv("TMPDIR");
    // Empty text stands for a variable that was not set; TearDown then removes TMPDIR instead of
    // setting it to nothing.
    keptTmp_ = tmp ? tmp : "";
    // With a temporary folder of its own, temp.xlsx there can be told apart from temp.xlsx in the
    // program folder.
    std::filesystem::create_directory(folder_.Linux("tmp"));
    ::setenv("TMPDIR", folder_.Linux("tmp").c_str(), 1);
    // The setter hands back the opener that was in use. The lambda holds this fixture's address,
    // so it must not stay installed after the test.
    keptOpener_ = platform::SetDocumentOpener([this](const std::string& path) {
      opened_.push_back(path);
      return openWorks_;
    });
    keptCheck_ = platform::SetDocumentProgramCheck([this](const std::string&) { return programThere_; });
  }
  void TearDown() override {
    platform::SetDocumentOpener(keptOpener_);
    platform::SetDocumentProgramCheck(keptCheck_);
    if (keptTmp_.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", keptTmp_.c_str(), 1);
  }
  // Each call makes a new object on the shared connection, and steps_ counts the progress calls of
  // all of them.
  WorkbookJobs Jobs() { return WorkbookJobs(folder_.Win(""), &connection_, [this] { ++steps_; }); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& message : dialogs_.Messages()) texts.push_back(message.text);
    return texts;
  }

  // Members are destroyed in reverse order, so the connection goes before the folder that holds
  // its database, and use_ before the dialogs_ it refers to.
  platform::TempTestFolder folder_;
  platform::access::TADOConnection connection_;
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
  std::vector<std::string> opened_;
  bool openWorks_ = true, programThere_ = true;
  int steps_ = 0;
  std::string keptTmp_;
  platform::DocumentOpener keptOpener_;
  platform::DocumentProgramCheck keptCheck_;
};

TEST_F(WorkbookJobsTest, SaveAsXlsOpensTheProgramFoldersWorkbook) {
  connection_.Execute(Gbk("Insert Into 退休省级干部登记表 (自动编号, 序号, 姓名) Values (1, 1, 'T1')"));
  ASSERT_TRUE(Jobs().SaveRegisterAsXls(RegisterKind::TX, Gbk("甲"), ""));
  EXPECT_EQ(opened_, (std::vector<std::string>{folder_.Win("temp.xlsx")}));
  const std::optional<platform::Workbook> read = platform::ReadXlsx(folder_.Win("temp.xlsx"));
  ASSERT_TRUE(read);
  // Find(5, 2) is cell C6, the name column in the first data row of the TX register.
  EXPECT_EQ(read->sheets.at(0).Find(5, 2)->text, "T1");
  EXPECT_TRUE(Messages().empty());
  EXPECT_GT(steps_, 2);
}

// Both buttons must give the message and stop before writing, so neither the program folder nor
// the temporary folder gets a workbook.
TEST_F(WorkbookJobsTest, WithoutAWorkbookProgramNothingIsWritten) {
  programThere_ = false;
  EXPECT_FALSE(Jobs().SaveRegisterAsXls(RegisterKind::LX, "", ""));
  EXPECT_FALSE(Jobs().ShowAddressBook());
  EXPECT_EQ(Messages(), (std::vector<std::string>{Gbk("没有安装Excel"), Gbk("没有安装Excel")}));
  EXPECT_FALSE(std::filesystem::exists(folder_.Linux("temp.xlsx")));
  EXPECT_FALSE(std::filesystem::exists(folder_.Linux("tmp/temp.xlsx")));
  EXPECT_TRUE(opened_.empty());
}

TEST_F(WorkbookJobsTest, TheAddressBookComesFromTheBlankAndSaysDone) {
  connection_.Execute(Gbk("Insert Into 封面信息 (序号, 填报单位代码, 套表编号, 填报单位) Values (2, '7', '5', 'U7')"));
  ASSERT_TRUE(Jobs().ShowAddressBook());
  // The address book is written to the temporary folder, unlike the register, which goes to the
  // program folder.
  EXPECT_EQ(opened_, (std::vector<std::string>{WorkbookJobs::TemporaryWorkbookPath()}));
  EXPECT_EQ(WorkbookJobs::TemporaryWorkbookPath(), folder_.Win("tmp\\temp.xlsx"));
  const std::optional<platform::Workbook> read = platform::ReadXlsx(folder_.Win("tmp\\temp.xlsx"));
  ASSERT_TRUE(read);
  // Find(2, 1) is cell B3, the unit name of the first entry.
  EXPECT_EQ(read->sheets.at(0).Find(2, 1)->text, "U7");
  EXPECT_EQ(Messages(), (std::vector<std::string>{Gbk("完成")}));
}

TEST_F(WorkbookJobsTest, AMissingTemplateOrAFailedOpenSaysTheFileCouldNotBeRead) {
  connection_.Execute("Update WebPumpOut Set Template=Null Where TemplateID=2");
  EXPECT_FALSE(Jobs().SaveRegisterAsXls(RegisterKind::LX, "", ""));
  EXPECT_EQ(Messages(), (std::vector<std::string>{Gbk("读取文件失败")}));
  // Printing uses template 1, so the loss of template 2 does not affect it.
  EXPECT_TRUE(Jobs().PreparePrint(true, {"2014", ""}));  // template 1 is still there
  // Clearing the messages lets the last check count only the two failures that follow.
  dialogs_.Clear();
  connection_.Execute("Update WebPumpOut Set Template=Null Where TemplateID=1");
  EXPECT_FALSE(Jobs().PreparePrint(true, {"2014", ""}));
  // The TX template has not been touched, so this failure comes from the opener returning false.
  // It gives the same message as a missing template.
  openWorks_ = false;
  EXPECT_FALSE(Jobs().SaveRegisterAsXls(RegisterKind::TX, "", ""));
  EXPECT_EQ(Messages(), (std::vector<std::string>{Gbk("读取文件失败"), Gbk("读取文件失败")}));
}

}  // namespace
