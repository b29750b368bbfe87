#include "stats/forms/Tsetup.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/files/ShownPath.h"
#include "platform/text/Gbk.h"
#include "platform/system/PasswordHash.h"
#include "platform/qt/DataSetGrid.h"
#include "platform/qt/DataSetModel.h"
#include "platform/qt/QtText.h"
#include "engine/sql/TKORVELTable.h"
#include "platform/qt/tests/ModalDriver.h"
#include "stats/forms/ColorBox.h"
#include "stats/forms/tests/MainWindowFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

class TsetupTest : public formtests::MainWindowFixture {
 protected:
  // Shows the dialog modally and lets `act` work in it.
  void Run(Tsetup& setup, std::function<void(Tsetup&)> act) {
    platform::WhenModalShown([&](QWidget*) { act(setup); });
    setup.exec();
  }
};

TEST_F(TsetupTest, OnlyAnAdministratorGetsThePasswordTab) {
  for (int level : {3, 2, 0}) {
    Tmain& window = Open(level);
    Tsetup setup(window);
    EXPECT_EQ(setup.page->count(), level == 3 ? 3 : 2) << level;
    EXPECT_EQ(setup.s1 != nullptr, level == 3) << level;
    EXPECT_EQ(setup.page->tabText(setup.page->count() - 1), platform::ToQString(Gbk("  『其  它』  ")));
  }
}

// 确定 stores the look in the settings, rewrites their lines of the file (the cover
// lines another program wrote stay) and rebuilds the page.
TEST_F(TsetupTest, ConfirmingStoresTheLook) {
  WriteSettings("S(7.N)\r\n7\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n38B0DE\r\n\r\n\r\n16777215\r\n1\r\n1\r\n");
  Tmain& window = Open(3);
  Tsetup setup(window);
  WriteSettings("S(7.N)\r\n7\r\n2003.1.1\r\n\r\n\r\n\r\n\r\n\r\n\r\n38B0DE\r\n\r\n\r\n16777215\r\n1\r\n1\r\n");
  dialogs.AnswerFile(std::string("D:\\Music\\Bg.MID"));
  Run(setup, [](Tsetup& s) {
    EXPECT_EQ(s.fcColorCombo1->Color(), 14594104);
    EXPECT_EQ(s.fcColorCombo2->Color(), 16777215);
    EXPECT_TRUE(s.RadioButton2->isChecked());
    EXPECT_TRUE(s.RadioButton4->isChecked());
    s.fcColorCombo1->SetColor(255);
    s.fcColorCombo2->SetColor(0x00C0C0);
    s.RadioButton1->setChecked(true);
    s.RadioButton3->setChecked(true);
    s.Edit1->setText("pic.jpg");
    s.Button4->click();
    // The chosen file shows as the user knows it; the settings keep the chosen form.
    EXPECT_EQ(platform::ToGbk(s.Edit2->text()), platform::ShownPath("d:\\music\\bg.mid"));
    EXPECT_FALSE(s.Edit2->text().contains('\\'));
    s.button1->click();
  });
  const auto* request = std::get_if<platform::FileRequest>(&dialogs.Questions().at(0));
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->initialDir, ExeDir() + "music\\");
  EXPECT_EQ(request->filter, Gbk("音乐文件(*.mid)|*.mid"));
  EXPECT_EQ(install.ReadText("public/data.dat"),
            "S(7.N)\r\n7\r\n2003.1.1\r\n\r\n\r\n\r\n\r\n\r\n\r\nFF0000\r\npic.jpg\r\nd:\\music\\bg.mid\r\n" +
                std::to_string(0x00C0C0) + "\r\n0\r\n0\r\n");
  const platform::Settings& s = window.Data().settings();
  EXPECT_EQ(s.screenColor, "FF0000");
  EXPECT_TRUE(s.musicOn);
  EXPECT_TRUE(s.supplementOn);
  EXPECT_TRUE(window.WebBrowser1->toHtml().contains("#ff0000", Qt::CaseInsensitive));
}

// The picture and music files show as Linux paths; left as shown, the settings file
// keeps them in the form it had.
TEST_F(TsetupTest, TheFilesShowAsLinuxPathsAndAreStoredAsTheyWere) {
  std::filesystem::create_directories(install.Linux("pictures"));
  install.WriteText("pictures/bg.jpg", "jpeg");
  const std::string settings = "S(7.N)\r\n7\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n38B0DE\r\n" + ExeDir() +
                               "PICTURES\\BG.JPG\r\n" + ExeDir() + "music\\bg.mid\r\n16777215\r\n1\r\n1\r\n";
  WriteSettings(settings);
  Tmain& window = Open(3);
  Tsetup setup(window);
  Run(setup, [&](Tsetup& s) {
    s.page->setCurrentWidget(s.s2);
    EXPECT_EQ(s.Edit1->text().toStdString(), install.Linux("pictures/bg.jpg"));
    EXPECT_EQ(s.Edit2->text().toStdString(), install.Linux("music/bg.mid"));
    QTest::mouseClick(s.button1, Qt::LeftButton);
  });
  EXPECT_EQ(install.ReadText("public/data.dat"), settings);
}

TEST_F(TsetupTest, CancellingKeepsTheLookButNotTheTypedFiles) {
  Tmain& window = Open(3);
  Tsetup setup(window);
  const std::string before = install.ReadText("public/data.dat");
  Run(setup, [](Tsetup& s) {
    s.fcColorCombo1->SetColor(255);
    s.Edit2->setText("x.mid");
    s.button2->click();
  });
  EXPECT_EQ(install.ReadText("public/data.dat"), before);
  EXPECT_EQ(window.Data().settings().musicFile, "");
  EXPECT_EQ(setup.Edit2->text(), "x.mid");
  Run(setup, [](Tsetup& s) {
    // Reloaded from the settings: without a colour line the default colour, not black.
    EXPECT_EQ(s.fcColorCombo1->Color(), 14594104);
    s.button2->click();
  });
}

}  // namespace

namespace {

// The administrator edits the user rows in place: the password shows masked, a typed
// one is stored as its hash, and closing the dialog posts the row in edit.
TEST_F(TsetupTest, PasswordTabEditsUsersAndStoresPasswordsAsHashes) {
  Tmain& window = Open(3);
  Tsetup setup(window);
  Run(setup, [](Tsetup& s) {
    ASSERT_EQ(s.page->currentWidget(), s.s1);
    ASSERT_TRUE(s.pasdbf->Active());
    platform::DataSetModel* model = s.DBGrid1->Model();
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_EQ(model->data(model->index(0, 0)).toString(), "ccc");
    EXPECT_EQ(model->data(model->index(0, 1)).toString(), "******");
    EXPECT_TRUE(model->setData(model->index(0, 1), "NewPw"));
    EXPECT_TRUE(model->setData(model->index(0, 2), 2));
    s.button2->click();
  });
  EXPECT_FALSE(setup.pasdbf->Active());
  const std::string stored = StoredPasswordOf("ccc");
  EXPECT_TRUE(platform::IsPasswordHash(stored)) << stored;
  EXPECT_TRUE(platform::VerifyPassword(stored, "NEWPW"));
}

}  // namespace
