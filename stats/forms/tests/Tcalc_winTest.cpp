// The calculation window after the unit and sub-table choice: the run computes and
// closes, 取消计算 stops it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include "platform/qt/QtText.h"
#include "platform/qt/tests/ModalDriver.h"
#include "stats/SubTableRecord.h"
#include "stats/forms/Tcalc_win.h"
#include "stats/forms/Tdhk.h"
#include "stats/forms/Tlist.h"
#include "stats/forms/Tmain.h"
#include "stats/forms/tests/MainWindowFixture.h"
#include "stats/tests/SetDataFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

// One sub-table of 2 rows and 3 columns with units 3 and 4. The selection form and the calculation
// window share Main(), which is how the choice made in one reaches the other.
class Tcalc_winTest : public fixtures::SetDataFixture {
 protected:
  void SetUp() override {
    SetDataFixture::SetUp();
    MakeSet({{1, Gbk("甲表"), 2, 3, 0}}, {{3, Gbk("一处")}, {4, Gbk("二处")}});
    Main().settings().setNo = "1";
    list = std::make_unique<Tlist>(Main(), dhk);
    calc = std::make_unique<Tcalc_win>(Main());
  }
  void TearDown() override {
    // Both windows were built on Main(), so they go before the base fixture is taken down.
    calc.reset();
    list.reset();
    SetDataFixture::TearDown();
  }
  void SetFormula(const std::string& formula) {
    GoTo(zb(), 1);
    zb().Edit();
    zb().FieldByName(Gbk("算法"))->SetAsString(formula);
    zb().Post();
  }
  // 计算生成: every unit and sub-table chosen, then the calculation window.
  void Calculate() {
    list->setWindowTitle(platform::ToQString(Gbk("计算生成")));
    // Queued before exec(), which blocks until the dialog closes; the clicks run inside its event
    // loop.
    platform::WhenShown<QDialog>([&](QDialog*) {
      list->Button2->click();
      list->Button5->click();
      list->Button1->click();
    });
    // A failed ASSERT leaves only this helper: the calculation is not started, but the calling
    // test goes on.
    ASSERT_EQ(list->exec(), QDialog::Accepted);
    EXPECT_EQ(calc->exec(), QDialog::Accepted);  // closes itself
  }
  // Loads the stored record into fresh grids, so the value comes from the data table and not from
  // a window. Column and row count from 0.
  std::string Cell(int unit, int col, int row) {
    GoTo(zb(), 1);
    GoTo(data(), unit);
    SubTableGrids grids;
    my_svld(data(), zb(), false, grids);
    return grids.StringGrid1.Cells(col, row);
  }

  Tdhk dhk;
  std::unique_ptr<Tlist> list;
  std::unique_ptr<Tcalc_win> calc;
};

TEST_F(Tcalc_winTest, RunsTheChosenUnitsAndCloses) {
  EXPECT_EQ(platform::ToGbk(calc->windowTitle()), Gbk("计算统计表"));
  EXPECT_EQ(platform::ToGbk(calc->button1->text()), Gbk("&N.取消计算"));
  EXPECT_EQ(calc->Timer1->interval(), 100);
  // Fills row 2 in columns 1 to 3. Formulas count from 1, so cell [2,3] is read below as column 2,
  // row 1.
  SetFormula("[2,L]=7;L=1...3");
  Calculate();
  // The flag stays set after a run that ends by itself; a cancel clears it, so it tells the two
  // apart once the window is closed.
  EXPECT_TRUE(calc->running);
  EXPECT_EQ(Cell(3, 2, 1), "7");
  EXPECT_EQ(Cell(4, 0, 1), "7");
  EXPECT_NE(calc->report.find(Gbk("二处") + " ..... OK"), std::string::npos);
  EXPECT_EQ(calc->ProgressBar1->value(), 0);
  EXPECT_FALSE(calc->cache().LookupTablesOpen());
}

TEST_F(Tcalc_winTest, CancelAndEscapeStopTheRun) {
  // The ranges span over four billion cells, so the run cannot finish before the cancel arrives.
  SetFormula("[H,L]=7;H=1...65535;L=1...65535");
  for (const bool escape : {false, true}) {
    // The slot is called directly from within the running calculation, so the cancel lands in the
    // middle of it.
    QMetaObject::Connection cancel =
        QObject::connect(calc->ProgressBar1, &QProgressBar::valueChanged, calc.get(), [this, escape](int value) {
          if (value != 1) return;
          // QDialog calls reject() for the Escape key.
          if (escape) calc->reject();
          else calc->button1->click();
        });
    Calculate();
    // Without this the first round's handler would still click the button in the Escape round.
    QObject::disconnect(cancel);
    EXPECT_FALSE(calc->running) << escape;
    EXPECT_EQ(Cell(3, 0, 0), "") << escape;  // cancelled inside its formulas: not saved
  }
}

class CalcCommandTest : public formtests::MainWindowFixture {};

TEST_F(CalcCommandTest, MenuItemAndToolButtonOpenTheChoiceFirst) {
  Tmain& window = Open(3);
  Tdhk dhk;
  Tlist list(window.Data(), dhk);
  Tcalc_win calc(window.Data());
  // The window is handed these local forms, so the test can tell by address which dialog its
  // action opened.
  window.listForm = &list;
  window.calcForm = &calc;
  for (const char* name : {"TrackChanges1", "TBG06"}) {
    bool shown = false;
    platform::WhenShown<QDialog>([&](QDialog* dialog) {
      shown = dialog == &list;
      EXPECT_EQ(platform::ToGbk(list.windowTitle()), Gbk("计算生成"));
      // The dialog is modal, so trigger() below returns only once it has been closed.
      list.Button4->click();  // cancelled: no calculation
    });
    window.Action(name)->trigger();
    EXPECT_TRUE(shown) << name;
    EXPECT_FALSE(calc.isVisible());
  }
}

}  // namespace
