// The program's forms together: the sub-table form edits a definition in the
// definition editor and builds the data table through the rebuild form, after which
// the main window offers the data functions.
#include "stats/forms/StatsForms.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/dataset/TField.h"
#include "stats/forms/Tbdyedit.h"
#include "stats/forms/Tcreadbf.h"
#include "stats/forms/Tmain.h"
#include "stats/forms/Twh.h"
#include "stats/forms/Twh1.h"
#include "platform/qt/DataSetGrid.h"
#include "stats/forms/Tzbwh.h"
#include "stats/tests/InstallationFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

class StatsFormsDefinitionsTest : public fixtures::InstallationFixture {
 protected:
  void SetUp() override {
    InstallationFixture::SetUp();
    std::filesystem::create_directories(install.Linux("data/7"));
    std::filesystem::create_directories(install.Linux("defs"));
    WriteSettings(Gbk("离退休(7.年报)") + "\r\n7\r\n");
    install.WriteText("defs/1.bdy", Gbk(".表名\r\n离退休人员基本情况\r\n.宾栏\r\n│a│b│\r\n.注释\r\n<<\r\n"));
    install.WriteText("defs/2.bdy", Gbk(".表名\r\n经费\r\n"));
  }

  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use_{dialogs};
};

TEST_F(StatsFormsDefinitionsTest, EditImportBuildAndTheDataFunctions) {
  StatsForms forms(ExeDir(), 3);
  Tmain& window = forms.main();
  window.exitProcess = [](int) {};
  Tzbwh& zbwh = forms.zbwh();
  EXPECT_FALSE(window.Action("TBG01")->isEnabled());
  dialogs.AnswerFolder(install.Win("defs"));
  platform::WhenShown<QDialog>([&](QDialog*) {
    zbwh.Button3->click();
    // 编辑 on the first sub-table: its title changed in the editor is imported.
    platform::WhenShown<QDialog>([&](QDialog* editor) {
      Tbdyedit& bdyedit = forms.bdyedit();
      EXPECT_EQ(editor, &bdyedit);
      EXPECT_EQ(bdyedit.text().Lines().at(0), Gbk(".表名"));
      bdyedit.SetCaret(1, 0);
      bdyedit.editor->textCursor().insertText(QString::fromUtf8("新"));  // typed
      bdyedit.close();
    });
    dialogs.Answer(platform::MessageAnswer::Ok);
    zbwh.Button1->click();
    EXPECT_EQ(window.Data().zb.FieldByName(Gbk("表名"))->AsString(), Gbk("新离退休人员基本情况"));
    // 构库: the rebuild form makes the data table of the new set.
    zbwh.Button5->click();
    EXPECT_EQ(forms.creadbf().lastOutcome, DataTableRebuild::Outcome::Created);
    EXPECT_TRUE(zbwh.isVisible());
    zbwh.Button4->click();
  });
  window.Action("N33")->trigger();
  EXPECT_TRUE(window.Action("TBG01")->isEnabled());
  korvel::TKORVELTable& data = window.Data().data;
  ASSERT_TRUE(data.Active());
  EXPECT_EQ(data.RecordCount(), 1);
  EXPECT_NE(data.FindField(Gbk("附表1")), nullptr);  // two "<" in the remark
  EXPECT_EQ(data.FindField(Gbk("附表2")), nullptr);

  // The unit forms open from their menu rows on the new set's units.
  platform::WhenShown<QDialog>([&](QDialog* shown) {
    EXPECT_EQ(shown, &forms.wh1());
    EXPECT_EQ(forms.wh1().DBGrid1->model()->rowCount(), 1);
    forms.wh1().Button1->click();
  });
  window.Action("N30")->trigger();
  platform::WhenShown<QDialog>([&](QDialog* shown) {
    EXPECT_EQ(shown, &forms.wh());
    forms.wh().Button2->click();
  });
  window.Action("N32")->trigger();
}

// 构库 as the user runs it: the rebuild form comes and goes, the sub-table form waits
// for the next click, and 返回 later leaves no modal window behind; the main window's
// menu works again.
TEST_F(StatsFormsDefinitionsTest, BuildingTheDataTableLeavesNoModalWindowBehind) {
  StatsForms forms(ExeDir(), 3);
  Tmain& window = forms.main();
  window.exitProcess = [](int) {};
  Tzbwh& zbwh = forms.zbwh();
  dialogs.AnswerFolder(install.Win("defs"));
  bool stillOpenAfterBuild = false;
  platform::WhenShown<QDialog>([&](QDialog*) {
    zbwh.Button3->click();
    zbwh.Button5->click();
    EXPECT_EQ(forms.creadbf().lastOutcome, DataTableRebuild::Outcome::Created);
    // The next click comes from the form's own loop, as a user's does.
    QTimer::singleShot(0, [&] {
      stillOpenAfterBuild = zbwh.isVisible() && QApplication::activeModalWidget() == &zbwh;
      zbwh.Button4->click();
    });
  });
  window.Action("N33")->trigger();
  EXPECT_TRUE(stillOpenAfterBuild);
  EXPECT_FALSE(zbwh.isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_TRUE(window.Action("TBG01")->isEnabled());
  // The form opens again and closes by its close box the same way.
  platform::WhenShown<QDialog>([&](QDialog* shown) {
    EXPECT_EQ(shown, &zbwh);
    zbwh.close();
  });
  window.Action("N33")->trigger();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
