// 子表数据清除 through its forms on a set's real tables: the units and sub-tables chosen
// in the selection form are cleared by Tclear, which names each unit and leaves the
// tables unfiltered; 取消 clears nothing.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/dataset/TField.h"
#include "platform/qt/QtText.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/text/Gbk.h"
#include "stats/DataClearing.h"
#include "stats/forms/Tclear.h"
#include "stats/forms/Tdhk.h"
#include "stats/forms/Tlist.h"
#include "stats/tests/ClearingFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

class TclearTest : public fixtures::ClearingFixture {
 protected:
  // Chooses units 1 and 3 and sub-table 3 in the selection form.
  void Choose() {
    Tlist list(Main(), dhk);
    list.setWindowTitle(platform::ToQString(Gbk("子表数据清除")));
    platform::WhenShown<QDialog>([&](QDialog*) {
      for (int row : {1, 3}) list.CheckListBox1->item(row)->setCheckState(Qt::Checked);
      list.CheckListBox2->item(2)->setCheckState(Qt::Checked);
      list.Button1->click();
    });
    ASSERT_EQ(list.exec(), QDialog::Accepted);
  }
  std::string TableText(int unit, int number) {
    GoTo(data(), unit);
    return data().FieldByName(TableTextFieldName(number))->AsString();
  }

  Tdhk dhk;
};

TEST_F(TclearTest, ChosenSubTablesAreClearedAndTheTablesUnfiltered) {
  Choose();
  Tclear clear(Main());
  clear.mode = Tclear::Mode::SubTables;
  platform::WhenShown<QDialog>([&](QDialog*) {
    EXPECT_EQ(platform::ToGbk(clear.windowTitle()), Gbk("子表数据清除"));
    EXPECT_EQ(platform::ToGbk(clear.Label1->text()), Gbk("您真的要清除数据吗?"));
    clear.Button1->click();
  });
  clear.exec();
  EXPECT_EQ(platform::ToGbk(clear.Label1->text()), Gbk("正在清除子表数据"));
  EXPECT_EQ(platform::ToGbk(clear.Label2->text()), Gbk("三科"));  // the last unit cleared
  EXPECT_FALSE(data().Filtered());
  EXPECT_FALSE(zb().Filtered());
  for (const auto& [key, text] : written) {
    const auto [unit, number] = key;
    const bool chosen = (unit == 1 || unit == 3) && number == 3;
    EXPECT_EQ(TableText(unit, number), chosen ? ClearedTableText(text) : text) << unit << "/" << number;
  }
}

TEST_F(TclearTest, CancelClearsNothing) {
  Choose();
  Tclear clear(Main());
  platform::WhenShown<QDialog>([&](QDialog*) { clear.Button2->click(); });
  clear.exec();
  EXPECT_FALSE(data().Filtered());
  for (const auto& [key, text] : written) EXPECT_EQ(TableText(key.first, key.second), text);
}

}  // namespace
