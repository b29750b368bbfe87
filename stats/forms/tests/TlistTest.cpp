// The unit and sub-table selection form driven through its widgets on a set's
// real tables: the lists it shows, a unit's caption, select-all, the search
// through the input dialog, and the confirm.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/qt/QtText.h"
#include "platform/qt/tests/ModalDriver.h"
#include "stats/forms/Tdhk.h"
#include "stats/forms/Tlist.h"
#include "stats/tests/SetDataFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

// A set with two sub-tables and three units numbered 1, 3 and 5; the gaps in the numbers let the
// tests tell a unit's number from its place in the list. The form and the search share one `dhk`,
// which is declared before `list` and so outlives it.
class TlistTest : public fixtures::SetDataFixture {
 protected:
  void SetUp() override {
    SetDataFixture::SetUp();
    MakeSet({{1, Gbk("基本情况"), 2, 2, 0}, {2, Gbk("经费"), 1, 1, 0}},
            {{1, Gbk("一处"), Gbk("张三"), "123"}, {3, Gbk("三处"), "", ""}, {5, Gbk("五科"), "", ""}});
    list = std::make_unique<Tlist>(Main(), dhk);
    list->setWindowTitle(platform::ToQString(Gbk("录改")));
  }
  void TearDown() override {
    list.reset();
    SetDataFixture::TearDown();
  }
  // The item texts as GBK in list order, so they compare directly with Gbk() literals; with
  // `onlyTicked` the unticked items are left out.
  static std::vector<std::string> Items(QListWidget *box, bool onlyTicked = false) {
    std::vector<std::string> items;
    for (int i = 0; i < box->count(); ++i)
      if (!onlyTicked || box->item(i)->checkState() == Qt::Checked)
        items.push_back(platform::ToGbk(box->item(i)->text()));
    return items;
  }
  static std::string Text(const QString &text) { return platform::ToGbk(text); }
  // Answers the search dialog with `input` (OK) or cancels it.
  void Search(const char *input, bool ok) {
    dhk.Edit1->setText(platform::ToQString(Gbk(input)));
    // The handler is set up before Button3 is clicked, because the click does not return until the
    // search dialog has closed. Tests call this from inside the handler of the selection form
    // itself, so two modal dialogs are nested here.
    platform::WhenShown<QDialog>([&](QDialog *dialog) {
      EXPECT_EQ(Text(dhk.Label1->text()), Gbk("请要输入要检索的关键字:"));
      (ok ? dhk.BitBtn1 : dhk.BitBtn2)->click();
      (void)dialog;
    });
    list->Button3->click();
  }

  Tdhk dhk;
  std::unique_ptr<Tlist> list;
};

TEST_F(TlistTest, ChoosingUnitsAndPartOfTheSubTablesFiltersBoth) {
  bool checked = false;
  platform::WhenShown<QDialog>([&](QDialog *) {
    EXPECT_EQ(Items(list->CheckListBox1),
              (std::vector<std::string>{Gbk("0.统计汇总"), Gbk("1.一处"), Gbk("3.三处"), Gbk("5.五科")}));
    EXPECT_EQ(Items(list->CheckListBox2), (std::vector<std::string>{Gbk("1.基本情况"), Gbk("2.经费")}));
    EXPECT_EQ(Text(list->Label1->text()), Gbk("单位选择列表"));
    EXPECT_EQ(Text(list->Label2->text()), Gbk("子表选择列表"));
    EXPECT_EQ(list->CheckListBox1->item(0)->sizeHint().height(), 26);
    EXPECT_EQ(list->CheckListBox1->item(0)->sizeHint().width(), 7 * 10 + 21);

    list->CheckListBox1Click(list->CheckListBox1->item(1));
    // Number, name, person and phone are not shown alike: the caption leaves the number out. The
    // next click starts again from 录改 instead of adding to this text, and the empty person and
    // phone of 三处 still leave their two separating spaces at the end.
    EXPECT_EQ(Text(list->windowTitle()), Gbk("录改   一处 张三 123"));
    list->CheckListBox1Click(list->CheckListBox1->item(2));
    EXPECT_EQ(Text(list->windowTitle()), Gbk("录改   三处  "));

    list->Button1->click();  // nothing ticked: the form stays
    EXPECT_TRUE(list->isVisible());
    list->Button2->click();
    // Four, not three: select-all also ticks the entry 0.统计汇总, which is not among the set's units.
    EXPECT_EQ(Items(list->CheckListBox1, true).size(), 4u);
    EXPECT_EQ(Text(list->Button2->text()), Gbk("&A.单位撤选"));
    list->Button1->click();  // no sub-table ticked: the form stays
    EXPECT_TRUE(list->isVisible());
    // With entry 0 unticked the units 1, 3 and 5 remain, and item 1 of the second list is
    // sub-table 2. These are the numbers the filtered tables must give after the confirm.
    list->CheckListBox1->item(0)->setCheckState(Qt::Unchecked);
    list->CheckListBox2->item(1)->setCheckState(Qt::Checked);
    // Set just before the confirming click, so that the check after exec() shows the handler got
    // this far.
    checked = true;
    list->Button1->click();
  });
  EXPECT_EQ(list->exec(), QDialog::Accepted);
  ASSERT_TRUE(checked);
  EXPECT_TRUE(data().Filtered());
  EXPECT_TRUE(zb().Filtered());
  std::vector<int> units, subTables;
  // Walking the tables shows what the filters let through; Filtered() alone would not tell which
  // rows are left.
  for (data().First(); !data().Eof(); data().Next()) units.push_back(data().FieldByName(Gbk("编号"))->AsInteger());
  for (zb().First(); !zb().Eof(); zb().Next()) subTables.push_back(zb().FieldByName(Gbk("编号"))->AsInteger());
  EXPECT_EQ(units, (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(subTables, (std::vector<int>{2}));

  // The next show starts over: filters off, nothing ticked, buttons reset.
  platform::WhenShown<QDialog>([&](QDialog *) {
    EXPECT_FALSE(data().Filtered());
    EXPECT_FALSE(zb().Filtered());
    EXPECT_TRUE(Items(list->CheckListBox1, true).empty());
    EXPECT_EQ(Text(list->Button2->text()), Gbk("&A.单位全选"));
    list->Button5->click();
    EXPECT_EQ(Text(list->Button5->text()), Gbk("&R.子表撤选"));
    // Item 3 is unit 5, as the list runs 0, 1, 3, 5. After the confirm the data table must stand
    // on that unit.
    list->CheckListBox1->item(3)->setCheckState(Qt::Checked);
    list->Button1->click();
  });
  list->setWindowTitle(platform::ToQString(Gbk("常规查询")));
  EXPECT_EQ(list->exec(), QDialog::Accepted);
  EXPECT_FALSE(zb().Filtered());  // every sub-table: zb unfiltered
  EXPECT_EQ(data().FieldByName(Gbk("编号"))->AsInteger(), 5);
}

TEST_F(TlistTest, SearchReplacesTheUnitListTicked) {
  platform::WhenShown<QDialog>([&](QDialog *) {
    // Numbers and ranges: 1 and 3 to 5 find the units 1, 3 and 5, and the missing number 4 adds
    // nothing. Entry 0 drops out, so the list holds three items, all ticked.
    Search("1,3-5", true);
    EXPECT_EQ(Items(list->CheckListBox1, true),
              (std::vector<std::string>{Gbk("1.一处"), Gbk("3.三处"), Gbk("5.五科")}));
    EXPECT_EQ(Items(list->CheckListBox1).size(), 3u);
    EXPECT_EQ(Text(list->Button2->text()), Gbk("&A.单位撤选"));
    Search("处", false);  // cancelled: the list stays
    EXPECT_EQ(Items(list->CheckListBox1).size(), 3u);
    // Text that is no number is looked for in the names, which 一处 and 三处 contain and 五科 does not.
    // The empty keyword after it brings back all four entries, ticked.
    Search("处", true);
    EXPECT_EQ(Items(list->CheckListBox1, true), (std::vector<std::string>{Gbk("1.一处"), Gbk("3.三处")}));
    Search("", true);
    EXPECT_EQ(Items(list->CheckListBox1, true).size(), 4u);
    list->Button4->click();
  });
  EXPECT_EQ(list->exec(), QDialog::Rejected);
  // Searching only changes the list on the form; leaving without the confirm sets no filter on the
  // data table.
  EXPECT_FALSE(data().Filtered());
}

}  // namespace
