// The comparison parameters offscreen: the years and units offered, the match of
// unit A, the unit chooser with its filter, and the change of the current set.

#include "tools/compare/forms/Tfrm_SetParam.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "engine/base/EngineRelease.h"
#include "engine/sql/KORVELTb.h"
#include "engine/sql/TKORVELTable.h"
#include "engine/storage/TDataSession.h"
#include "platform/text/Gbk.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/dataset/TField.h"
#include "platform/qt/QtText.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/tests/TempTestFolder.h"
#include "stats/StatsInstallation.h"
#include "tools/compare/CDataOperate.h"
#include "tools/compare/CGlobalVariant.h"
#include "tools/compare/forms/Tfrm_InputText.h"
#include "tools/compare/forms/Tfrm_SelectTB.h"
#include "tools/compare/forms/Tfrm_SelectTBDW.h"
#include "tools/compare/tests/SetSixUnits.h"
#include "tools/cover_register/ToolsInstallation.h"
#include "platform/qt/tests/WindowWaits.h"

using namespace tools::compare;
using platform::Gbk;
using platform::ToQString;

namespace {

template <typename Dialog>
void WhenUp(std::function<void(Dialog*)> act) {
  platform::WhenModalShown([act = std::move(act)](QWidget* modal) {
    auto* dialog = dynamic_cast<Dialog*>(modal);
    if (!dialog) {
      ADD_FAILURE() << "another dialog is up";
      modal->close();
      return;
    }
    act(dialog);
  });
}

// An installation whose working file holds units of set 6 in 2011 and 2012, with the
// statistics program's catalogue of two systems.
class ParameterFormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::SetEngineRelease(korvel::EngineRelease::R324);
    korvel::InitializeEngine();
    stats::StatsInstallation(folder_.Win("")).Complete();
    korvel::FinalizeEngine();
    korvel::SetEngineRelease(korvel::EngineRelease::R312);
    korvel::InitializeKORVELTb();
    FillCatalogue();
    tools::cover_register::ToolsInstallation(folder_.Win("")).Complete();
    folder_.WriteText("public/data.dat", Gbk("中央党群(6.中央离退休表)") + "\r\n6\r\nkeep 2\r\n\xB1\xB8\r\n");
    ASSERT_TRUE(fixtures::InsertSetSixUnits(Connection()));
  }
  void TearDown() override {
    dialog_.reset();
    korvel::FinalizeKORVELTb();
  }
  void FillCatalogue() {
    korvel::TKORVELTable tb;
    tb.SetDatabaseName(ExeDir() + "public\\");
    tb.SetTableName("tb");
    tb.Open();
    const struct {
      int number;
      const char* name;
      int group;
    } rows[] = {{1, "中央党群", 0}, {2, "地方党群", 0}, {6, "中央离退休表", 1}, {7, "全国离退休表", 1},
                {31, "离退休干部表", 2}};
    for (const auto& row : rows) {
      tb.Append();
      tb.FieldByName(Gbk("编号"))->SetAsInteger(row.number);
      tb.FieldByName(Gbk("名称"))->SetAsString(Gbk(row.name));
      tb.FieldByName(Gbk("归口"))->SetAsInteger(row.group);
      tb.Post();
    }
    tb.Close();
  }
  std::string ExeDir() const { return folder_.Win("") + "\\"; }
  platform::access::TADOConnection* Connection() { return global_.GetSharedConnection(); }
  Tfrm_SetParam& Dialog() {
    if (!dialog_) dialog_ = std::make_unique<Tfrm_SetParam>(nullptr, ExeDir(), parameters_, Connection());
    return *dialog_;
  }
  static QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

  platform::TempTestFolder folder_;
  platform::ScriptedDialogService dialogs_;
  platform::ScopedDialogService use_{dialogs_};
  CGlobalVariant global_{folder_.Win("") + "\\"};
  CompareParameters parameters_{folder_.Win("") + "\\", [this] { return Connection(); }};
  std::unique_ptr<Tfrm_SetParam> dialog_;
};

TEST_F(ParameterFormsTest, YearsStartAtTheNewestForBAndTheOneBeforeForA) {
  EXPECT_EQ(Dialog().StatusPanel->text(), Q("中央党群(6.中央离退休表)"));
  EXPECT_EQ(Dialog().cmb_YearB->currentText(), "2012");
  EXPECT_EQ(Dialog().cmb_YearA->currentText(), "2011");
  EXPECT_EQ(Dialog().SetNumber(), "6");
}

// The parameter dialog and the unit chooser as a user sees them:
// duvex-parameters-<platform>.png and duvex-units-<platform>.png beside the test program.
TEST_F(ParameterFormsTest, TheDialogsOnTheScreen) {
  Dialog().edt_DanweiXHB->setText("3");
  Dialog().show();
  Tfrm_SelectTBDW chooser(&Dialog(), Connection(), "3", "6", "2012");
  chooser.show();
  QApplication::processEvents();
  const std::string suffix = "-" + QApplication::platformName().toStdString() + ".png";
  EXPECT_TRUE(Dialog().grab().save(QString::fromStdString(std::string(TEST_HELPER_DIR) + "/duvex-parameters" + suffix)));
  EXPECT_TRUE(chooser.grab().save(QString::fromStdString(std::string(TEST_HELPER_DIR) + "/duvex-units" + suffix)));
}

TEST_F(ParameterFormsTest, WithOneYearListAHasItButNothingSelected) {
  ASSERT_TRUE(CDataOperate::ExecuteSql(Connection(), Gbk("Delete From Data6 Where 统计年度='2011'")));
  EXPECT_EQ(Dialog().cmb_YearB->currentText(), "2012");
  EXPECT_EQ(Dialog().cmb_YearA->count(), 1);
  EXPECT_EQ(Dialog().cmb_YearA->currentIndex(), -1);
}

TEST_F(ParameterFormsTest, ASettingsLineThatIsNoSetNumberListsNoYears) {
  folder_.WriteText("public/data.dat", "x\r\n6;x\r\n");
  EXPECT_EQ(Dialog().cmb_YearB->count(), 0);
  EXPECT_EQ(Dialog().SetNumber(), "");
  EXPECT_TRUE(dialogs_.Questions().empty());
}

// A typed number B shows year B's unit of that number, and A follows it by name.
TEST_F(ParameterFormsTest, TypingUnitNumberBNamesItsUnitAndMatchesA) {
  Dialog().edt_DanweiNameB->setText(Q("乙厅"));  // left from an earlier choice
  Dialog().edt_DanweiXHB->setText("3");
  EXPECT_EQ(Dialog().edt_DanweiNameB->text(), Q("甲'局"));
  EXPECT_EQ(Dialog().edt_DanweiXHA->text(), "7");
  EXPECT_EQ(Dialog().edt_DanweiNameA->text(), Q("甲'局"));
  Dialog().edt_DanweiXHB->setText("12");  // no such unit in year A
  EXPECT_EQ(Dialog().edt_DanweiNameB->text(), Q("丙处"));
  EXPECT_EQ(Dialog().edt_DanweiXHA->text(), "");
  EXPECT_EQ(Dialog().edt_DanweiNameA->text(), "");
  Dialog().edt_DanweiXHB->setText("");
  EXPECT_EQ(Dialog().edt_DanweiNameB->text(), "");
  // Filling the dialog with the matching off leaves A alone.
  Dialog().edt_DanweiXHA->setText("120");
  Dialog().SetUnitBMatching(false);
  Dialog().edt_DanweiXHB->setText("3");
  EXPECT_EQ(Dialog().edt_DanweiXHA->text(), "120");
  EXPECT_TRUE(dialogs_.Questions().empty());
}

// A number names a unit only within its year: the names shown, which title the windows
// and the report, follow another year and a number typed for A.
TEST_F(ParameterFormsTest, AnotherYearOrATypedNumberANamesTheUnitsAgain) {
  Dialog().edt_DanweiXHB->setText("9");
  EXPECT_EQ(Dialog().edt_DanweiXHA->text(), "120");
  Dialog().cmb_YearA->setCurrentText("2012");  // A matched by B's name in 2012
  EXPECT_EQ(Dialog().edt_DanweiXHA->text(), "9");
  EXPECT_EQ(Dialog().edt_DanweiNameA->text(), Q("乙厅"));
  Dialog().cmb_YearB->setCurrentText("2011");  // 2011 has no unit 9
  EXPECT_EQ(Dialog().edt_DanweiNameB->text(), "");
  EXPECT_EQ(Dialog().edt_DanweiXHA->text(), "");
  EXPECT_EQ(Dialog().edt_DanweiNameA->text(), "");
  QTest::keyClicks(Dialog().edt_DanweiXHA, "45");
  EXPECT_EQ(Dialog().edt_DanweiNameA->text(), Q("第12中心"));
  QTest::keyClick(Dialog().edt_DanweiXHA, Qt::Key_Backspace);
  EXPECT_EQ(Dialog().edt_DanweiNameA->text(), "");
  EXPECT_TRUE(dialogs_.Questions().empty());
}

TEST_F(ParameterFormsTest, ChoosingUnitBFillsUnitAOfTheSameName) {
  WhenUp<Tfrm_SelectTBDW>([](Tfrm_SelectTBDW* chooser) {
    ASSERT_EQ(chooser->wwDBGrid1->rowCount(), 4);  // 3, 9, 12, 45
    EXPECT_EQ(chooser->wwDBGrid1->item(1, 2)->text(), Q("乙厅"));
    chooser->wwDBGrid1DblClick(1);
  });
  Dialog().btn_SelectDanweiBClick();
  EXPECT_EQ(Dialog().edt_DanweiXHB->text(), "9");
  EXPECT_EQ(Dialog().edt_DanweiNameB->text(), Q("乙厅"));
  EXPECT_EQ(Dialog().edt_DanweiXHA->text(), "120");
  EXPECT_EQ(Dialog().edt_DanweiNameA->text(), Q("乙厅"));
}

TEST_F(ParameterFormsTest, TheUnitChooserTicksOneUnitAndFilters) {
  Tfrm_SelectTBDW chooser(nullptr, Connection(), "12", "6", "2012");
  EXPECT_EQ(chooser.TickedRow(), 2);  // the unit typed so far
  chooser.TickRow(0);
  EXPECT_EQ(chooser.wwDBGrid1->item(2, 0)->checkState(), Qt::Unchecked);
  EXPECT_EQ(chooser.wwDBGrid1->item(0, 0)->checkState(), Qt::Checked);
  chooser.TickRow(-1);
  chooser.btn_OkClick();  // no tick: the chooser stays
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(dialogs_.Messages()[0].text, Gbk("请选择单位"));
  EXPECT_EQ(chooser.result(), 0);

  Tfrm_InputText* box = chooser.act_Ctrl_FExecute();
  QTest::keyClicks(box->edt_InputText, "12");
  ASSERT_EQ(chooser.wwDBGrid1->rowCount(), 2);  // 12 and 第12中心
  EXPECT_EQ(chooser.wwDBGrid1->item(1, 1)->text(), "45");
  box->edt_InputText->selectAll();
  QTest::keyClicks(box->edt_InputText, "'");
  ASSERT_EQ(chooser.wwDBGrid1->rowCount(), 1);  // the one name with a quote
  EXPECT_EQ(chooser.wwDBGrid1->item(0, 1)->text(), "3");
  box->btn_CancelClick();  // undoes the last change
  ASSERT_EQ(chooser.wwDBGrid1->rowCount(), 2);
  EXPECT_EQ(chooser.wwDBGrid1->item(0, 1)->text(), "12");
  chooser.wwDBGrid1DblClick(1);
  EXPECT_EQ(chooser.result(), 1);
  EXPECT_EQ(chooser.UnitNumber(), "45");
  EXPECT_EQ(chooser.UnitName(), Gbk("第12中心"));
}

TEST_F(ParameterFormsTest, CompareNeedsBothYearsAndUnitNumbers) {
  Dialog().btn_CompareClick();
  Dialog().edt_DanweiXHA->setText("7");
  Dialog().cmb_YearB->setCurrentIndex(-1);
  Dialog().btn_CompareClick();
  Dialog().cmb_YearB->setCurrentIndex(0);
  Dialog().btn_CompareClick();
  const auto messages = dialogs_.Messages();
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].text, Gbk("请填写单位编号！"));
  EXPECT_EQ(messages[1].text, Gbk("请选择统计年度！"));
  EXPECT_EQ(messages[2].text, Gbk("请填写单位编号！"));
  EXPECT_EQ(Dialog().result(), 0);
  Dialog().edt_DanweiXHB->setText("3");
  Dialog().btn_CompareClick();
  EXPECT_EQ(Dialog().result(), 1);
}

TEST_F(ParameterFormsTest, AnotherSetRewritesTheFirstTwoSettingsLinesOnly) {
  WhenUp<Tfrm_SelectTB>([](Tfrm_SelectTB* chooser) {
    EXPECT_EQ(chooser->wwDBGrid_Sys->currentItem()->text(), Q("中央党群"));
    EXPECT_EQ(chooser->wwDBGrid1->currentItem()->text(), Q("6.中央离退休表"));
    chooser->wwDBGrid_Sys->setCurrentRow(1);
    ASSERT_EQ(chooser->wwDBGrid1->count(), 1);
    chooser->btn_Ok->click();
  });
  Dialog().StatusBar1DblClick();
  EXPECT_EQ(Dialog().SetNumber(), "31");
  EXPECT_EQ(Dialog().StatusPanel->text(), Q("地方党群(31.离退休干部表)"));
  EXPECT_EQ(folder_.ReadText("public/data.dat"), Gbk("地方党群(31.离退休干部表)") + "\r\n31\r\nkeep 2\r\n\xB1\xB8\r\n");
  // The year lists are not reloaded.
  EXPECT_EQ(Dialog().cmb_YearB->currentText(), "2012");
}

// --- Typed as a clerk types: mouse clicks on the shown controls, keys into the widget
// that has the focus, Enter and Esc, the close box.

class ParameterTypingTest : public ParameterFormsTest {
 protected:
  void Show(QWidget& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(platform::WaitUntilActive(&window));
  }
  // The filter box comes up over the chooser: under a window manager it takes the keys
  // only once it is the active window, so the clerk's click on its edit waits for that.
  static void FocusFilterEdit(Tfrm_InputText* box) {
    ASSERT_TRUE(platform::WaitUntilExposed(box));
    box->activateWindow();
    ASSERT_TRUE(platform::WaitUntilActive(box));
    QTest::mouseClick(box->edt_InputText, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([box] { return QApplication::focusWidget() == box->edt_InputText; }));
  }
  static void Keys(const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(QApplication::focusWidget(), *c);
    QApplication::processEvents();
  }
  static void Key(Qt::Key key) {
    QTest::keyClick(QApplication::focusWidget(), key);
    QApplication::processEvents();
  }
  // Any other window that comes up is recorded and closed.
  void RecordWindowsThatComeUp() {
    platform::WhenModalShown([this](QWidget* modal) {
      if (modal == dialog_.get()) return RecordWindowsThatComeUp();
      cameUp_.push_back(modal->metaObject()->className());
      modal->close();
    });
  }
  std::vector<std::string> cameUp_;
};

// Unit number B typed, year A chosen with the keyboard, then Enter: the comparison
// starts with what was typed, and nothing else opens.
TEST_F(ParameterTypingTest, EnterComparesWithTheTypedChoices) {
  Show(Dialog());
  QTest::mouseClick(Dialog().edt_DanweiXHB, Qt::LeftButton);
  Keys("9");
  EXPECT_EQ(Dialog().edt_DanweiNameB->text(), Q("乙厅"));
  EXPECT_EQ(Dialog().edt_DanweiXHA->text(), "120");
  QTest::mouseClick(Dialog().cmb_YearA, Qt::LeftButton);
  QApplication::processEvents();
  if (QApplication::activePopupWidget()) Key(Qt::Key_Escape);  // the list closed again
  Dialog().cmb_YearA->setFocus(Qt::MouseFocusReason);
  Key(Qt::Key_Up);  // 2012, where unit 乙厅 is 9
  EXPECT_EQ(Dialog().cmb_YearA->currentText(), "2012");
  EXPECT_EQ(Dialog().edt_DanweiXHA->text(), "9");
  QTest::mouseClick(Dialog().edt_DanweiXHB, Qt::LeftButton);
  RecordWindowsThatComeUp();
  Key(Qt::Key_Return);
  EXPECT_TRUE(cameUp_.empty()) << cameUp_.front();
  EXPECT_EQ(Dialog().result(), 1);
  EXPECT_EQ(Dialog().edt_DanweiXHA->text(), "9");
  EXPECT_EQ(Dialog().edt_DanweiXHB->text(), "9");
  EXPECT_EQ(Dialog().cmb_YearA->currentText(), "2012");
  EXPECT_TRUE(dialogs_.Questions().empty());
}

// Enter with a unit number left empty tells what is missing and keeps the dialog and
// what was typed.
TEST_F(ParameterTypingTest, EnterWithAnEmptyUnitNumberKeepsTheDialog) {
  Show(Dialog());
  QTest::mouseClick(Dialog().edt_DanweiXHA, Qt::LeftButton);
  Keys("45");
  RecordWindowsThatComeUp();
  Key(Qt::Key_Return);
  EXPECT_TRUE(cameUp_.empty()) << cameUp_.front();
  ASSERT_EQ(dialogs_.Messages().size(), 1u);
  EXPECT_EQ(dialogs_.Messages()[0].text, Gbk("请填写单位编号！"));
  EXPECT_TRUE(Dialog().isVisible());
  EXPECT_EQ(Dialog().edt_DanweiXHA->text(), "45");
  EXPECT_EQ(QApplication::focusWidget(), Dialog().edt_DanweiXHB);
}

// Esc and the close box quit as 退出 does (no comparison), asking nothing.
TEST_F(ParameterTypingTest, EscAndTheCloseBoxQuitAsTheQuitButtonDoes) {
  for (int route = 0; route < 3; ++route) {
    SCOPED_TRACE(route);
    dialog_.reset();
    Show(Dialog());
    QTest::mouseClick(Dialog().edt_DanweiXHB, Qt::LeftButton);
    Keys("3");
    if (route == 0) QTest::mouseClick(Dialog().btn_Quit, Qt::LeftButton);
    if (route == 1) Key(Qt::Key_Escape);
    if (route == 2) Dialog().windowHandle()->close();
    QApplication::processEvents();
    EXPECT_FALSE(Dialog().isVisible());
    EXPECT_NE(Dialog().result(), 1);
  }
  EXPECT_TRUE(dialogs_.Questions().empty());
}

// The unit chooser: a click on a tick, then Enter, chooses that unit; Esc and the close
// box choose nothing; the filter typed stays with Enter and is undone with Esc.
TEST_F(ParameterTypingTest, TheUnitChooserTakesTheTickedUnitWithEnter) {
  auto clickTick = [](Tfrm_SelectTBDW& chooser, int row) {
    QTableWidget* grid = chooser.wwDBGrid1;
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, 0)).center());
  };
  {
    Tfrm_SelectTBDW chooser(nullptr, Connection(), "", "6", "2012");
    Show(chooser);
    clickTick(chooser, 1);
    Key(Qt::Key_Return);
    EXPECT_EQ(chooser.result(), 1);
    EXPECT_EQ(chooser.UnitNumber(), "9");
    EXPECT_EQ(chooser.UnitName(), Gbk("乙厅"));
  }
  for (int route = 0; route < 2; ++route) {
    Tfrm_SelectTBDW chooser(nullptr, Connection(), "3", "6", "2012");
    Show(chooser);
    clickTick(chooser, 2);
    if (route == 0) Key(Qt::Key_Escape);
    else chooser.windowHandle()->close();
    QApplication::processEvents();
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_NE(chooser.result(), 1);
  }
  Tfrm_SelectTBDW chooser(nullptr, Connection(), "", "6", "2012");
  Show(chooser);
  Tfrm_InputText* box = chooser.act_Ctrl_FExecute();
  FocusFilterEdit(box);
  Keys("12");
  Key(Qt::Key_Return);
  EXPECT_EQ(chooser.wwDBGrid1->rowCount(), 2);  // 12 and 第12中心
  box = chooser.act_Ctrl_FExecute();
  FocusFilterEdit(box);
  EXPECT_EQ(box->edt_InputText->text(), "12");
  Key(Qt::Key_End);
  Keys("3");
  EXPECT_EQ(chooser.wwDBGrid1->rowCount(), 0);
  Key(Qt::Key_Escape);
  EXPECT_EQ(chooser.wwDBGrid1->rowCount(), 2);
}

// The set chooser: a system and a set clicked, then Enter, choose that set; Esc and the
// close box choose nothing.
TEST_F(ParameterTypingTest, TheSetChooserTakesTheClickedSetWithEnter) {
  auto click = [](QListWidget* list, int row) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
    QApplication::processEvents();
  };
  {
    Tfrm_SelectTB chooser(nullptr, ExeDir(), "6");
    Show(chooser);
    ASSERT_EQ(chooser.wwDBGrid_Sys->count(), 2);
    click(chooser.wwDBGrid_Sys, 1);  // 地方党群
    ASSERT_EQ(chooser.wwDBGrid1->count(), 1);
    click(chooser.wwDBGrid1, 0);
    Key(Qt::Key_Return);
    EXPECT_EQ(chooser.result(), 1);
    EXPECT_EQ(chooser.SetNumber(), "31");
    EXPECT_EQ(chooser.SystemName(), Gbk("地方党群"));
  }
  for (int route = 0; route < 2; ++route) {
    Tfrm_SelectTB chooser(nullptr, ExeDir(), "6");
    Show(chooser);
    click(chooser.wwDBGrid_Sys, 1);
    if (route == 0) Key(Qt::Key_Escape);
    else chooser.windowHandle()->close();
    QApplication::processEvents();
    EXPECT_FALSE(chooser.isVisible());
    EXPECT_NE(chooser.result(), 1);
  }
  EXPECT_TRUE(dialogs_.Questions().empty());
}

}  // namespace
