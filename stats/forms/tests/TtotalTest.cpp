// The summing's choice and run windows: Tlist1 with its target, Ttotal adding and
// closing, its cancel and an unknown target, and the main window's two entries.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/qt/QtText.h"
#include "platform/qt/tests/ModalDriver.h"
#include "stats/DataTableLayout.h"
#include "stats/SubTableRecord.h"
#include "stats/forms/Tdhk.h"
#include "stats/forms/Tlist1.h"
#include "stats/forms/Tmain.h"
#include "stats/forms/Ttotal.h"
#include "stats/forms/tests/MainWindowFixture.h"
#include "stats/tests/SetDataFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

// Holds both windows over one small set and lets a test store, sum and read back. The set has
// three units, so every expected total can be worked out by hand from what SetUp stores.
class TtotalTest : public fixtures::SetDataFixture {
 protected:
  TtotalTest() : use_(dialogs) {}
  void SetUp() override {
    SetDataFixture::SetUp();
    MakeSet({{1, Gbk("甲表"), 1, 2, 1}, {2, Gbk("乙表"), 1, 1, 0}},
            {{3, Gbk("一处")}, {4, Gbk("二处")}, {5, Gbk("三处")}});
    // Table 1 gets row values that differ per unit (3.5, 4.5, 5.5) beside a constant 0.25 and an
    // appendix of 1, while table 2 gets a plain 1. A skipped unit or one added twice therefore
    // changes the totals.
    for (int unit : {3, 4, 5}) {
      Store(unit, 1, {std::to_string(unit) + ".5", "0.25"}, "1");
      Store(unit, 2, {"1"}, "");
    }
    list = std::make_unique<Tlist1>(Main(), dhk);
    total = std::make_unique<Ttotal>(Main());
  }
  void TearDown() override {
    // Both windows were built on Main(), so they go before the base fixture takes its data down.
    total.reset();
    list.reset();
    SetDataFixture::TearDown();
  }
  // Fills row 0 of a unit's sub-table and, unless `appendix` is empty, one appendix cell. The
  // record is read into the grids first and then written back whole, so cells not given here keep
  // what was loaded.
  void Store(int unit, int table, const std::vector<std::string>& row1, const std::string& appendix) {
    GoTo(zb(), table);
    GoTo(data(), unit);
    SubTableGrids grids;
    my_svld(data(), zb(), false, grids);
    for (size_t c = 0; c < row1.size(); ++c) grids.StringGrid1.Cells(static_cast<int>(c), 0) = row1[c];
    if (!appendix.empty()) grids.StringGrid2.Cells(0, 1) = appendix;
    my_svld(data(), zb(), true, grids);
  }
  // Reads a sub-table back from the data. The filters come off first, as GoTo must be able to
  // reach a record that a filter left on would hide.
  SubTableGrids Load(int unit, int table) {
    zb().SetFiltered(false);
    data().SetFiltered(false);
    GoTo(zb(), table);
    GoTo(data(), unit);
    SubTableGrids grids;
    my_svld(data(), zb(), false, grids);
    return grids;
  }
  // 报表汇总 with `choose` acting on the shown Tlist1, then the run if it was confirmed.
  bool Choose(const std::function<void()>& choose) {
    platform::WhenShown<QDialog>([&](QDialog*) { choose(); });
    if (list->exec() != QDialog::Accepted) return false;
    total->targetItem = platform::ToGbk(list->Edit1->currentText());
    EXPECT_EQ(total->exec(), QDialog::Accepted);  // closes itself
    return true;
  }
  // Goes through the Qt property, so one helper serves buttons and labels alike.
  std::string Text(QWidget* widget) { return platform::ToGbk(widget->property("text").toString()); }

  // Declared before `use_`, which is constructed from it, and so also destroyed after it.
  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use_;
  Tdhk dhk;
  std::unique_ptr<Tlist1> list;
  std::unique_ptr<Ttotal> total;
};

TEST_F(TtotalTest, ChoiceOfSourcesAndTarget) {
  EXPECT_EQ(platform::ToGbk(list->windowTitle()), Gbk("报表汇总"));
  EXPECT_EQ(Text(list->Button6), Gbk("汇总结果->"));
  EXPECT_EQ(list->Edit1->maxVisibleItems(), 10);
  platform::WhenShown<QDialog>([&](QDialog*) {
    EXPECT_EQ(list->CheckListBox1->currentRow(), 1);  // the first unit after the summary
    // The summary plus units 3, 4 and 5.
    ASSERT_EQ(list->Edit1->count(), 4);
    EXPECT_EQ(platform::ToGbk(list->Edit1->currentText()), Gbk("0.统计汇总"));
    list->Button2->click();  // every unit but the summary
    EXPECT_EQ(list->CheckListBox1->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(list->CheckListBox1->item(1)->checkState(), Qt::Checked);
    // Item 0 is the summary and item 1 is unit 3, so item 2 is unit 4, the one Button6 then takes
    // over as target.
    list->CheckListBox1->item(2)->setSelected(true);
    list->CheckListBox1->setCurrentRow(2);
    list->CheckListBox1Click(list->CheckListBox1->item(2));
    EXPECT_EQ(platform::ToGbk(list->windowTitle()), Gbk("报表汇总"));  // no unit in the caption
    list->Button6->click();
    EXPECT_EQ(platform::ToGbk(list->Edit1->currentText()), Gbk("4.二处"));
    list->Button5->click();
    list->Edit1->setCurrentText("");
    list->Button1->click();  // no target: stays open
    EXPECT_TRUE(list->isVisible());
    const std::string screenshot = std::string(TEST_HELPER_DIR) + "/winzur20-summing-choice.png";
    EXPECT_TRUE(list->grab().save(QString::fromStdString(screenshot)));
    list->Button4->click();
  });
  EXPECT_EQ(list->exec(), QDialog::Rejected);
}

TEST_F(TtotalTest, RunSumsIntoTheTargetAndCloses) {
  EXPECT_EQ(platform::ToGbk(total->windowTitle()), Gbk("汇总统计表"));
  EXPECT_EQ(Text(total->button1), Gbk("&N.取消汇总"));
  EXPECT_EQ(Text(total->Label4), Gbk("请稍侯,系统正在汇总!"));
  EXPECT_EQ(total->Timer1->interval(), 100);
  ASSERT_TRUE(Choose([&] {
    list->Button2->click();
    list->Button5->click();
    list->Button1->click();
  }));
  // The flag stays set after a completed run; a cancelled one leaves it false, which is how the
  // two endings differ, since exec() returns Accepted for both.
  EXPECT_TRUE(total->running);
  EXPECT_EQ(total->ProgressBar1->value(), 0);
  // Three units times two sub-tables.
  EXPECT_EQ(total->ProgressBar1->maximum(), 6);
  EXPECT_FALSE(total->Table1.Active());
  const SubTableGrids summary = Load(0, 1);
  // 3.5 + 4.5 + 5.5 = 13.5, then 3 × 0.25 = 0.75, and the appendix 1 + 1 + 1 = 3.
  EXPECT_EQ(summary.StringGrid1.Cells(0, 0), "13.5");
  EXPECT_EQ(summary.StringGrid1.Cells(1, 0), "0.75");
  EXPECT_EQ(summary.StringGrid2.Cells(0, 1), "3");
  EXPECT_EQ(Load(0, 2).StringGrid1.Cells(0, 0), "3");
  EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(TtotalTest, CancelStopsBeforeTheNextUnit) {
  // The slot runs inside the run's own progress step, so the cancel arrives at a fixed point,
  // without depending on timing. The later return to 0 also raises the signal, hence the test for
  // 1.
  QObject::connect(total->ProgressBar1, &QProgressBar::valueChanged, total.get(), [this](int value) {
    if (value == 1) total->button1->click();
  });
  ASSERT_TRUE(Choose([&] {
    list->Button2->click();
    list->Button5->click();
    list->Button1->click();
  }));
  EXPECT_FALSE(total->running);
  EXPECT_EQ(Load(0, 1).StringGrid1.Cells(0, 0), "");  // the sub-table in hand: as it was
  EXPECT_EQ(total->ProgressBar1->value(), 0);
}

// The choice window accepts a typed target that matches no unit, here 9 in a set of 0, 3, 4 and 5.
// Only the run looks it up, reports the failure and closes with nothing written.
TEST_F(TtotalTest, UnknownTargetIsReported) {
  ASSERT_TRUE(Choose([&] {
    list->Button2->click();
    list->Button5->click();
    list->Edit1->setCurrentText(platform::ToQString(Gbk("9.九处")));
    list->Button1->click();
  }));
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].text, Gbk("\r\n    汇总单位查找失败!    \r\n"));
  EXPECT_EQ(dialogs.Messages()[0].caption, Gbk("系统提示"));
  EXPECT_EQ(Load(0, 1).StringGrid1.Cells(0, 0), "");
  EXPECT_FALSE(total->Table1.Active());
}

class TotalCommandTest : public formtests::MainWindowFixture {};

TEST_F(TotalCommandTest, MenuItemAndToolButtonOpenTheChoiceFirst) {
  Tmain& window = Open(3);
  Tdhk dhk;
  Tlist1 list(window.Data(), dhk);
  Ttotal total(window.Data());
  // The window opens the forms these pointers name, so the test can recognise its own `list` by
  // address.
  window.list1Form = &list;
  window.totalForm = &total;
  for (const char* name : {"sssssss1", "TBG05"}) {
    // Reset for each command, so the tool button can't pass on the menu item's result.
    bool shown = false;
    platform::WhenShown<QDialog>([&](QDialog* dialog) {
      shown = dialog == &list;
      list.Button4->click();  // cancelled: no summing
    });
    window.Action(name)->trigger();
    EXPECT_TRUE(shown) << name;
    EXPECT_FALSE(total.isVisible());
  }
}

}  // namespace
