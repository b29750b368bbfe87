// The print selection's settings: the margins follow the paper, the printer's
// resolution shows at each show and is kept at each close, the unit list's click
// changes nothing, settings that are no numbers are refused at 确定.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SuitePrinter.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/text/Gbk.h"
#include "stats/forms/Tdhk.h"
#include "stats/forms/Tlist6.h"
#include "stats/tests/SetDataFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

class Tlist6Test : public fixtures::SetDataFixture {
 protected:
  void SetUp() override {
    SetDataFixture::SetUp();
    MakeSet({{1, Gbk("基本情况"), 2, 2, 0}}, {{1, Gbk("一处"), Gbk("张三"), "123"}});
    platform::SuitePrinter::Instance().Reset();
    list6 = std::make_unique<Tlist6>(Main(), dhk);
    list6->setWindowTitle(platform::ToQString(Gbk("报表打印")));
  }
  void TearDown() override {
    list6.reset();
    platform::SuitePrinter::Instance().Reset();
    SetDataFixture::TearDown();
  }
  std::string Margins() const {
    return platform::ToGbk(list6->LabeledEdit3->text()) + "/" + platform::ToGbk(list6->LabeledEdit4->text());
  }

  Tdhk dhk;
  std::unique_ptr<Tlist6> list6;
};

TEST_F(Tlist6Test, StartsWithA4AndTheDefaultSettings) {
  const PrintFormValues values = list6->Values();
  EXPECT_EQ(platform::ToGbk(list6->ComboBox1->currentText()), Gbk("A4 "));
  EXPECT_EQ(list6->ComboBox1->count(), 13);
  EXPECT_EQ(values.copies, "1");
  EXPECT_EQ(platform::ToGbk(list6->ComboBox2->currentText()), Gbk("不打印"));
  EXPECT_EQ(values.pageNumberPlace, 4);
  EXPECT_EQ(values.startPage, "1");
  EXPECT_EQ(Margins(), "31/23");
  EXPECT_EQ(platform::ToGbk(list6->LabeledEdit5->text()), "1");
  EXPECT_EQ(list6->PrinterDpi, 0);
}

TEST_F(Tlist6Test, MarginsFollowThePaper) {
  struct Step {
    int paper;
    const char* margins;
  };
  const Step steps[] = {
      {0, "44/33"},   // A3
      {1, "31/23"},   // back to A4
      {12, "31/23"},  // the empty item: no paper, nothing to fit
      {0, "44/33"},   // from A4 still
      {7, "22/16"},   // A4 纵向 (W 210): 44 × 210 / 420, 33 × 210 / 420 = 16.5
  };
  for (const Step& step : steps) {
    list6->ComboBox1->setCurrentIndex(step.paper);
    EXPECT_EQ(Margins(), step.margins) << step.paper;
  }
  list6->LabeledEdit3->setText("x");  // not a number: counts as 0
  list6->ComboBox1->setCurrentIndex(0);
  EXPECT_EQ(Margins(), "0/32");
}

TEST_F(Tlist6Test, ShowingReadsThePrintersResolutionAndClosingKeepsIt) {
  platform::SuitePrinter::Instance().SetResolution(300);
  const QString caption = list6->windowTitle();
  platform::WhenShown<QDialog>([&](QDialog*) {
    EXPECT_EQ(list6->LabeledEdit5->text(), "300");
    EXPECT_EQ(list6->CheckListBox1->count(), 2);
    list6->CheckListBox1Click(list6->CheckListBox1->item(1));
    EXPECT_EQ(list6->windowTitle(), caption);  // no unit details in the caption
    const std::string path = std::string(TEST_HELPER_DIR) + "/winzur20-print-selection.png";
    EXPECT_TRUE(list6->grab().save(QString::fromStdString(path)));
    list6->LabeledEdit5->setText("600");
    list6->Button4->click();
  });
  EXPECT_EQ(list6->exec(), QDialog::Rejected);
  EXPECT_EQ(list6->PrinterDpi, 600);

  for (const char* typed : {"abc", "-600", "0"}) {
    platform::WhenShown<QDialog>([&](QDialog*) {
      list6->LabeledEdit5->setText(typed);
      list6->Button4->click();
    });
    list6->exec();
    EXPECT_EQ(list6->PrinterDpi, 0) << typed;  // the printer's resolution serves
  }
}

}  // namespace

namespace {

// 确定 with a setting that is no number a printer takes (打印份数 "abc", an empty
// 打印机DPI, ...) names the field in a message and keeps the form open on it; with
// numbers the form closes for the print.
TEST_F(Tlist6Test, SettingsThatAreNoNumbersAreRefusedNamingTheField) {
  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use(dialogs);
  const struct {
    QLineEdit* edit;
    const char* typed;
    const char* message;
  } cases[] = {
      {list6->LabeledEdit1, "abc", "“打印份数”应填写 1 至 32767 的整数，请改正后再打印!"},
      {list6->LabeledEdit1, "0", "“打印份数”应填写 1 至 32767 的整数，请改正后再打印!"},
      {list6->LabeledEdit2, "", "“起始页码”应填写 1 至 32767 的整数，请改正后再打印!"},
      {list6->LabeledEdit3, "3x", "“正面左距”应填写整数(毫米)，请改正后再打印!"},
      {list6->LabeledEdit5, "", "“打印机DPI”应填写 1 至 32767 的整数，请改正后再打印!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    dialogs.Clear();
    bool stayed = false;
    platform::WhenShown<QDialog>([&](QDialog*) {
      for (QListWidget* list : {list6->CheckListBox1, list6->CheckListBox2})
        for (int i = 0; i < list->count(); ++i) list->item(i)->setCheckState(Qt::Checked);
      const QString before = c.edit->text();
      c.edit->setText(QString::fromUtf8(c.typed));
      list6->Button1->click();
      stayed = list6->isVisible();
      c.edit->setText(before);
      list6->Button1->click();
    });
    EXPECT_EQ(list6->exec(), QDialog::Accepted);
    EXPECT_TRUE(stayed);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(platform::GbkToUtf8(dialogs.Messages()[0].text), c.message);
  }
}

}  // namespace
