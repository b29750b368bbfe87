// The clerk's whole work in one program instance, on a new installation: log in, a
// system and a set, the set made current, three sub-tables imported from .BDY files
// (the two of stats/examples and one more) and the data table built, common units and
// the set's units, figures typed for two units, the calculation, the check, the
// summing, the preview, the print into a PDF file, the workbook export, a backup and
// its restore, and the exit; then a submission from one installation received by
// another, each in a program instance of its own. After every step no modal window is
// left, the menu opens on a click, and the step's result is there; a screenshot of
// each step is saved in flow/<platform>/clerk/ and flow/<platform>/exchange/ beside
// the tests (under xvfb-run the whole screen with the window manager's frames).
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <QToolBar>
#include <QToolButton>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sql/TKORVELTable.h"
#include "platform/text/Gbk.h"
#include "platform/system/ProgramStart.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/files/WinPath.h"
#include "platform/documents/XlsxReader.h"
#include "platform/dataset/TField.h"
#include "platform/qt/DataSetGrid.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SuitePrinter.h"
#include "platform/tests/CommandOutput.h"
#include "stats/SubTableGrids.h"
#include "stats/SubTableRecord.h"
#include "stats/forms/NavigatorBar.h"
#include "stats/forms/ProfGrid.h"
#include "stats/forms/StatsForms.h"
#include "stats/forms/TQuit.h"
#include "stats/forms/Tbackup_restore.h"
#include "stats/forms/Tcalc_win.h"
#include "stats/forms/Tcheck.h"
#include "stats/forms/Tcreadbf.h"
#include "stats/forms/Tdatawh.h"
#include "stats/forms/Terrorinfo.h"
#include "stats/forms/Texcel.h"
#include "stats/forms/Tlist.h"
#include "stats/forms/Tlist1.h"
#include "stats/forms/Tlist5.h"
#include "stats/forms/Tlists.h"
#include "stats/forms/Tlists2.h"
#include "stats/forms/Tlogin.h"
#include "stats/forms/Tmain.h"
#include "stats/forms/Tprview.h"
#include "stats/forms/Ttbqh.h"
#include "stats/forms/Ttbwh.h"
#include "stats/forms/Ttotal.h"
#include "stats/forms/Twh.h"
#include "stats/forms/Twh1.h"
#include "stats/forms/Tzbwh.h"
#include "stats/forms/ExchangeForms.h"
#include "stats/forms/Tlist2.h"
#include "stats/forms/Tlist3.h"
#include "stats/forms/Tsbdata.h"
#include "stats/tests/ExchangeFixture.h"
#include "stats/tests/InstallationFixture.h"
#include "platform/qt/tests/WindowWaits.h"

using namespace stats;
using platform::Gbk;

namespace {

using platform::tests::CommandOutput;

QString Text(const char* utf8) { return platform::ToQString(Gbk(utf8)); }

// Runs `act` once `form` is the modal window on the screen; checks again at every turn
// of the event loop until then.
void WhenUp(QWidget* form, std::function<void()> act) {
  QTimer::singleShot(0, [form, act = std::move(act)]() mutable {
    if (QApplication::activeModalWidget() == form && form->isVisible()) act();
    else WhenUp(form, std::move(act));
  });
}

// Ticks the items of a check list whose text starts with one of `prefixes`.
void Tick(QListWidget* list, const std::vector<const char*>& prefixes) {
  for (int i = 0; i < list->count(); ++i)
    for (const char* prefix : prefixes)
      if (list->item(i)->text().startsWith(Text(prefix))) list->item(i)->setCheckState(Qt::Checked);
}

// Screenshots of the steps of one flow, numbered in their order, in
// flow/<platform>/<flow>/ beside the tests: the whole screen on a real X server (with
// the window manager's frames), the window itself offscreen.
class StepScreens {
 public:
  explicit StepScreens(const std::string& flow)
      : folder_(std::string(TEST_HELPER_DIR) + "/flow/" + QApplication::platformName().toStdString() + "/" + flow) {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void Shot(const std::string& name, QWidget* shown) {
    QImage image;
    if (QApplication::platformName() == "xcb") {
      EXPECT_TRUE(platform::WaitUntilExposed(shown->window()));
      QTest::qWait(50);  // the window manager draws its frame
      image = shown->screen()->grabWindow(0).toImage();
    } else {
      image = shown->window()->grab().toImage();
    }
    char number[16];
    std::snprintf(number, sizeof number, "%02d-", ++count_);
    EXPECT_TRUE(image.save(QString::fromStdString(folder_ + "/" + number + name + ".png"))) << name;
  }

  // A copy of a file the flow wrote, kept beside the screenshots.
  void Keep(const std::string& path, const std::string& name) {
    std::error_code error;
    std::filesystem::copy_file(path, folder_ + "/" + name, std::filesystem::copy_options::overwrite_existing, error);
    EXPECT_FALSE(error) << path << ": " << error.message();
  }

 private:
  std::string folder_;
  int count_ = 0;
};

// Whether the main window's 系统 menu opens on a click delivered through the window,
// as the window system delivers the user's: a modal window left up would block it.
bool MenuOpensOnAClick(Tmain& window) {
  auto* button = window.ToolBar1->findChild<QToolButton*>("n_TB7");
  if (!button) return false;
  bool opened = false;
  QTimer::singleShot(0, [&opened] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      opened = true;
      popup->close();
    }
  });
  QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, button->mapTo(&window, button->rect().center()));
  QApplication::processEvents();
  return opened;
}

// After a step: no modal window is left, no other window is still shown, and the
// menu answers; the main window's picture is kept.
void ExpectTheWindowFree(Tmain& window, StepScreens& screens, const std::string& step) {
  SCOPED_TRACE(step);
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << QApplication::activeModalWidget()->metaObject()->className();
  for (QWidget* shown : QApplication::topLevelWidgets())
    EXPECT_TRUE(shown == &window || !shown->isVisible() || !shown->isWindow() || shown->inherits("QMenu"))
        << shown->metaObject()->className() << " " << shown->windowTitle().toStdString() << " is still shown";
  EXPECT_TRUE(MenuOpensOnAClick(window));
  screens.Shot(step + "-main", &window);
}

// The cell texts a unit's sub-table holds, read from the set's files.
struct StoredTable {
  std::vector<std::vector<std::string>> cells;  // rows of cells
  std::vector<std::string> appendix;
  int status = -1;
};

class ClerkFlow : public fixtures::InstallationFixture {
 protected:
  void SetUp() override {
    InstallationFixture::SetUp();
    pdf_ = install.Linux("report.pdf");
    platform::SuitePrinter::Instance().Reset();
    platform::SuitePrinter::Instance().SetPdfFile(pdf_);
    previousOpener_ = platform::SetDocumentOpener([this](const std::string& path) {
      opened_.push_back(path);
      return true;
    });
  }
  void TearDown() override {
    forms_.reset();
    platform::SetDocumentOpener(previousOpener_);
    platform::SuitePrinter::Instance().Reset();
    InstallationFixture::TearDown();
  }

  Tmain& Window() { return forms_->main(); }
  void Shot(const std::string& name, QWidget* shown) { screens_.Shot(name, shown); }
  void AfterStep(const std::string& step) { ExpectTheWindowFree(Window(), screens_, step); }

  // The grid's row `row` typed into, column by column, as the user types them.
  static void Type(platform::DataSetGrid* grid, int row, const std::vector<const char*>& texts) {
    for (size_t column = 0; column < texts.size(); ++column) {
      const QModelIndex cell = grid->model()->index(row, static_cast<int>(column));
      grid->setCurrentIndex(cell);
      EXPECT_TRUE(grid->model()->setData(cell, Text(texts[column]))) << texts[column];
    }
  }

  // Stored figures of unit `unit`'s sub-table `table`, read with tables of their own.
  StoredTable Stored(int unit, int table) {
    korvel::TKORVELTable data, zb;
    for (korvel::TKORVELTable* t : {&data, &zb}) t->SetDatabaseName(ExeDir() + "data\\7\\");
    data.SetTableName("data.dat");
    zb.SetTableName("zb");
    data.Open();
    zb.Open();
    StoredTable stored;
    if (!data.FindKey({platform::Variant(static_cast<int32_t>(unit))}) ||
        !zb.FindKey({platform::Variant(static_cast<int32_t>(table))}))
      return stored;
    SubTableGrids grids;
    my_svld(data, zb, false, grids.StringGrid2, grids.StringGrid1, grids.remark);
    for (int r = 0; r < grids.StringGrid1.RowCount(); ++r) {
      stored.cells.emplace_back();
      for (int c = 0; c < grids.StringGrid1.ColCount(); ++c) stored.cells.back().push_back(grids.StringGrid1.Cells(c, r));
    }
    for (int c = 0; c < grids.StringGrid2.ColCount(); ++c) stored.appendix.push_back(grids.StringGrid2.CellOrEmpty(c, 1));
    stored.status = data.FieldByName(Gbk("表") + std::to_string(table) + Gbk("标志"))->AsInteger();
    return stored;
  }
  std::vector<std::string> Units() {
    korvel::TKORVELTable data;
    data.SetDatabaseName(ExeDir() + "data\\7\\");
    data.SetTableName("data.dat");
    data.Open();
    std::vector<std::string> units;
    for (data.First(); !data.Eof(); data.Next())
      units.push_back(data.FieldByName(Gbk("编号"))->AsString() + "." + data.FieldByName(Gbk("单位"))->AsString());
    return units;
  }

  int PdfPages() const {
    std::smatch match;
    const std::string info = CommandOutput("pdfinfo '" + pdf_ + "'");
    return std::regex_search(info, match, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(match[1]) : 0;
  }
  std::string PdfPage(int page) const {
    const std::string number = std::to_string(page);
    return platform::Utf8ToGbk(CommandOutput("pdftotext -layout -f " + number + " -l " + number + " '" + pdf_ + "' -"));
  }

  // The steps, in the clerk's order.
 public:
  void LogIn();
  void MakeSystemAndSet();
  void SwitchToTheSet();
  void ImportDefinitionsAndBuild();
  void AddCommonUnits();
  void TakeOverReportingUnits();
  void EnterFigures();
  void Calculate();
  void CheckAllTables();
  void Sum();
  void PreviewAndPrint();
  void ExportWorkbook();
  void BackUpAndRestore();
  void Exit();

 protected:
  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use_{dialogs};
  std::unique_ptr<StatsForms> forms_;
  std::optional<int> exitCode_;
  std::vector<std::string> opened_;
  std::string pdf_;

 private:
  StepScreens screens_{"clerk"};
  platform::DocumentOpener previousOpener_;
};

void ClerkFlow::LogIn() {
  Tlogin login(ExeDir());
  login.showFullScreen();
  QApplication::setActiveWindow(&login);
  login.Edit1->setText("ccc");
  login.Edit2->setText("846");
  Shot("login", &login);
  login.BitBtn1->click();
  ASSERT_FALSE(login.waiting());
  EXPECT_EQ(login.level(), 3);
  login.close();
  forms_ = std::make_unique<StatsForms>(ExeDir(), login.level());
  Window().exitProcess = [this](int code) { exitCode_ = code; };
  Window().show();
  // A new installation has no set: the data functions wait for one.
  EXPECT_FALSE(Window().Action("TBG01")->isEnabled());
}

// 套表定义维护: the system 离退休 (with 维护系统 ticked), then its set 7 年报.
void ClerkFlow::MakeSystemAndSet() {
  Ttbwh& form = *Window().tbwhForm;
  WhenUp(&form, [&] {
    EXPECT_EQ(form.ListBox1->count(), 0);
    form.CheckBox1->click();
    form.btn1->click();
    Type(form.DBGrid1, 0, {"1", "离退休"});
    form.CheckBox1->click();  // the sets of the system
    ASSERT_EQ(form.ListBox1->count(), 1);
    form.ListBox1->setCurrentRow(0);
    form.ListBox1Click();  // a system without sets gets a row to fill
    Type(form.DBGrid1, 0, {"7", "年报"});
    Shot("set-maintenance", &form);
    form.btn3->click();
  });
  Window().Action("N34")->trigger();
  korvel::TKORVELTable tb;
  tb.SetDatabaseName(ExeDir() + "public\\");
  tb.SetTableName("tb");
  tb.Open();
  std::vector<std::string> rows;
  for (tb.First(); !tb.Eof(); tb.Next())
    rows.push_back(tb.FieldByName(Gbk("编号"))->AsString() + "." + tb.FieldByName(Gbk("名称"))->AsString() + "/" +
                   tb.FieldByName(Gbk("归口"))->AsString());
  EXPECT_EQ(rows, (std::vector<std::string>{"1." + Gbk("离退休") + "/0", "7." + Gbk("年报") + "/1"}));
}

void ClerkFlow::SwitchToTheSet() {
  Ttbqh& form = *Window().tbqhForm;
  WhenUp(&form, [&] {
    ASSERT_EQ(form.ListBox1->count(), 1);
    ASSERT_EQ(form.ListBox2->count(), 1);
    EXPECT_EQ(form.ListBox2->item(0)->text(), Text("7.年报"));
    Shot("set-switch", &form);
    form.BitBtn1->click();
  });
  Window().Action("N29")->trigger();
  EXPECT_EQ(Window().Data().setNo(), "7");
  EXPECT_EQ(install.ReadText("public/data.dat").substr(0, Gbk("离退休(7.年报)\r\n7\r\n").size()),
            Gbk("离退休(7.年报)\r\n7\r\n"));
}

// 子表定义维护: 批量导入 of a folder with the two example files and a third, 构库, 返回.
void ClerkFlow::ImportDefinitionsAndBuild() {
  std::filesystem::create_directories(install.Linux("defs"));
  for (const char* name : {"1.BDY", "2.BDY"})
    std::filesystem::copy_file(std::string(SUITE_EXAMPLES_DIR) + "/" + name, install.Linux(std::string("defs/") + name));
  install.WriteText("defs/3.BDY", Gbk(".表名\r\n离退休干部活动\r\n.宾栏\r\n数字截止时间\r\n━━┯━━━━┯━━━━\r\n"
                                      "  行│  次数  │  人数  \r\n──┼────┼────\r\n  甲│   1    │   2    \r\n"
                                      ".页行数\r\n15\r\n.页栏数\r\n10\r\n.结束\r\n"));
  Tzbwh& form = forms_->zbwh();
  dialogs.AnswerFolder(install.Win("defs"));
  WhenUp(&form, [&] {
    form.Button3->click();
    EXPECT_EQ(form.DBGrid1->model()->rowCount(), 3);
    Shot("sub-tables", &form);
    WhenUp(&forms_->creadbf(), [&] { Shot("build", &forms_->creadbf()); });
    form.Button5->click();
    EXPECT_EQ(forms_->creadbf().lastOutcome, DataTableRebuild::Outcome::Created);
    // The user's next click reaches the form from its own loop.
    QTimer::singleShot(0, [&] {
      EXPECT_EQ(QApplication::activeModalWidget(), &form);
      form.Button4->click();
    });
  });
  Window().Action("N33")->trigger();
  const StoredTable one = Stored(0, 1), two = Stored(0, 2), three = Stored(0, 3);
  EXPECT_EQ(one.cells.size(), 3u);
  EXPECT_EQ(one.cells.at(0).size(), 3u);
  EXPECT_EQ(two.cells.size(), 2u);
  EXPECT_EQ(two.appendix.size(), 2u);
  EXPECT_EQ(three.cells.size(), 15u);
  EXPECT_EQ(Units(), std::vector<std::string>{"0." + Gbk("统计汇总")});
  EXPECT_TRUE(Window().Action("TBG01")->isEnabled());
}

// 系统公用单位维护: two units typed in, each in a new row from the navigator's "+".
void ClerkFlow::AddCommonUnits() {
  Twh& form = forms_->wh();
  WhenUp(&form, [&] {
    const char* const units[][2] = {{"2", "二处"}, {"1", "一处"}};
    for (const auto& unit : units) {
      form.DBNavigator1->NavInsert->click();
      const int row = form.DBGrid1->currentIndex().row();
      EXPECT_EQ(form.DBGrid1->currentIndex().column(), 0) << unit[0];
      Type(form.DBGrid1, row, {unit[0], unit[1]});
    }
    form.DBNavigator1->NavFirst->click();  // leaving the row posts it
    Shot("common-units", &form);
    QStringList shown;
    for (int row = 0; row < form.DBGrid1->model()->rowCount(); ++row)
      shown << form.DBGrid1->model()->index(row, 0).data().toString();
    EXPECT_EQ(shown, (QStringList{"1", "2"}));  // in 编号 order
    form.Button2->click();
  });
  Window().Action("N32")->trigger();
  korvel::TKORVELTable alldw;
  alldw.SetDatabaseName(ExeDir() + "public\\");
  alldw.SetTableName("alldw");
  alldw.Open();
  std::map<int, std::string> units;
  for (alldw.First(); !alldw.Eof(); alldw.Next())
    units[alldw.FieldByName(Gbk("编号"))->AsInteger()] = alldw.FieldByName(Gbk("单位"))->AsString();
  EXPECT_EQ(units, (std::map<int, std::string>{{1, Gbk("一处")}, {2, Gbk("二处")}}));
}

// 套表填报单位维护: 单位名导入 takes both common units over.
void ClerkFlow::TakeOverReportingUnits() {
  Twh1& form = forms_->wh1();
  Tlists& pick = forms_->lists();
  WhenUp(&form, [&] {
    WhenUp(&pick, [&] {
      EXPECT_EQ(pick.CheckListBox1->count(), 2);
      Shot("unit-pick-list", &pick);
      pick.Button2->click();  // 全选
      pick.Button1->click();
    });
    form.Button2->click();
    EXPECT_EQ(form.DBGrid1->model()->rowCount(), 3);
    Shot("reporting-units", &form);
    form.Button1->click();
  });
  Window().Action("N30")->trigger();
  EXPECT_EQ(Units(), (std::vector<std::string>{"0." + Gbk("统计汇总"), "1." + Gbk("一处"), "2." + Gbk("二处")}));
}

// The figures each unit reports: sub-table 1's 离休 and 退休 by sex (the totals are
// the calculation's), sub-table 2's first row and appendix, sub-table 3's first row.
struct UnitFigures {
  const char* table1[2][2];
  const char* table2[2];
  const char* appendix2[2];
  const char* table3[2];
};
const UnitFigures kFigures[] = {
    {{{"3", "2"}, {"10", "5.5"}}, {"1200.5", "30"}, {"4", "60"}, {"12", "3"}},
    {{{"1", "1"}, {"4", "6"}}, {"800", "20"}, {"2", "25"}, {"8", "1"}},
};

// 录改 of units 1 and 2, every sub-table: typed, then 下表 and 下单位 save; sub-table
// 1 without its totals fails its rules, and the question is answered to go on.
void ClerkFlow::EnterFigures() {
  Tlist& list = *Window().listForm;
  Tdatawh& form = *Window().datawhForm;
  const auto type = [&form](int column, int row, const char* text) {
    form.ProfGrid1->setCurrentCell(row, column);
    form.ProfGrid1->SetCellText(column, row, text);
  };
  WhenUp(&list, [&] {
    EXPECT_EQ(list.CheckListBox1->count(), 3);
    Tick(list.CheckListBox1, {"1.", "2."});
    list.Button5->click();  // every sub-table
    Shot("entry-choice", &list);
    WhenUp(&form, [&] {
      for (int unit = 0; unit < 2; ++unit) {
        const UnitFigures& figures = kFigures[unit];
        for (int row = 0; row < 2; ++row)
          for (int column = 0; column < 2; ++column) type(column + 1, row + 1, figures.table1[row][column]);
        if (unit == 0) Shot("entry-form", &form);
        dialogs.Answer(platform::MessageAnswer::Ok);  // the rules fail without the totals: go on
        form.Button7->click();
        for (int column = 0; column < 2; ++column) type(column, 0, figures.table2[column]);
        for (int column = 0; column < 2; ++column) form.StringGrid2->item(1, column)->setText(figures.appendix2[column]);
        if (unit == 0) Shot("entry-form-appendix", &form);
        form.Button7->click();
        for (int column = 0; column < 2; ++column) type(column, 0, figures.table3[column]);
        form.Button7->click();  // back to sub-table 1
        if (unit == 0) {
          dialogs.Answer(platform::MessageAnswer::Ok);
          form.Button9->click();  // the next unit
        }
      }
      form.Button5->click();  // 存盘退出
    });
    list.Button1->click();
  });
  Window().Action("TBG01")->trigger();
  EXPECT_EQ(Stored(1, 1).cells, (std::vector<std::vector<std::string>>{{"", "", ""}, {"", "3", "2"}, {"", "10", "5.5"}}));
  EXPECT_EQ(Stored(2, 2).cells.at(0), (std::vector<std::string>{"800", "20"}));
  EXPECT_EQ(Stored(1, 2).appendix, (std::vector<std::string>{"4", "60"}));
  EXPECT_EQ(Stored(2, 3).cells.at(0), (std::vector<std::string>{"8", "1"}));
  EXPECT_EQ(Stored(1, 1).status, 9);  // its rules fail without the totals
  EXPECT_EQ(Stored(1, 3).status, 1);
  EXPECT_EQ(dialogs.UnusedAnswers(), 0u);
}

// Chooses units 1 and 2 and every sub-table in the selection form once it is up.
void ChooseUnitsOneAndTwo(Tlist& list, const std::function<void()>& thenShot) {
  WhenUp(&list, [&list, thenShot] {
    Tick(list.CheckListBox1, {"1.", "2."});
    list.Button5->click();
    thenShot();
    list.Button1->click();
  });
}

void ClerkFlow::Calculate() {
  ChooseUnitsOneAndTwo(*Window().listForm, [] {});
  Terrorinfo& report = forms_->errorinfo();
  WhenUp(&report, [&] {
    Shot("calculation-report", &report);
    report.close();
  });
  Window().Action("TBG06")->trigger();
  EXPECT_TRUE(forms_->calc().running);
  const StoredTable one = Stored(1, 1), two = Stored(2, 1);
  const std::vector<std::vector<double>> computed = {{20.5, 13, 7.5}, {5, 3, 2}, {15.5, 10, 5.5}};
  ASSERT_EQ(one.cells.size(), computed.size());
  for (size_t row = 0; row < computed.size(); ++row)
    for (size_t column = 0; column < computed[row].size(); ++column)
      EXPECT_EQ(std::atof(one.cells[row].at(column).c_str()), computed[row][column]) << row << "," << column;
  EXPECT_EQ(two.cells.at(0), (std::vector<std::string>{"12", "5", "7"}));
  EXPECT_EQ(one.cells, (std::vector<std::vector<std::string>>{{"20.5", "13", "7.5"}, {"5", "3", "2"}, {"15.5", "10", "5.5"}}));
}

void ClerkFlow::CheckAllTables() {
  ChooseUnitsOneAndTwo(*Window().listForm, [] {});
  Terrorinfo& report = forms_->errorinfo();
  std::string shown;
  WhenUp(&report, [&] {
    shown = platform::ToGbk(report.RichEdit1->toPlainText());
    Shot("check-report", &report);
    report.close();
  });
  Window().Action("TBG04")->trigger();
  EXPECT_NE(shown.find(Gbk("一处")), std::string::npos) << platform::GbkToUtf8(shown);
  for (int unit : {1, 2})
    for (int table : {1, 2, 3}) EXPECT_EQ(Stored(unit, table).status, 3) << unit << "/" << table;
}

// 报表汇总: units 1 and 2 into the summary unit.
void ClerkFlow::Sum() {
  Tlist1& list = *Window().list1Form;
  WhenUp(&list, [&] {
    EXPECT_EQ(platform::ToGbk(list.Edit1->currentText()), Gbk("0.统计汇总"));
    list.Button2->click();  // every unit but the summary unit
    list.Button5->click();
    Shot("summing-choice", &list);
    list.Button1->click();
  });
  Window().Action("TBG05")->trigger();
  EXPECT_TRUE(Window().totalForm->running);
  const StoredTable summary = Stored(0, 1);
  EXPECT_EQ(summary.cells,
            (std::vector<std::vector<std::string>>{{"32.5", "18", "14.5"}, {"7", "4", "3"}, {"25.5", "14", "11.5"}}));
  EXPECT_EQ(summary.status, 3);
  EXPECT_EQ(Stored(0, 2).cells.at(0), (std::vector<std::string>{"2000.5", "50"}));
  EXPECT_EQ(Stored(0, 2).appendix, (std::vector<std::string>{"6", "85"}));
  EXPECT_EQ(Stored(0, 3).cells.at(0), (std::vector<std::string>{"20", "4"}));
}

// 打印预览 of units 1 and 2, then 打印 from the preview into the PDF file: every
// sub-table of every unit is on its pages.
void ClerkFlow::PreviewAndPrint() {
  // The reporting organisation is the cover tool's to set (line 5 of the settings);
  // without it no unit's name is printed. So is the period's end, which the heading
  // line of sub-table 3 (a narrow table) has to find room for.
  Window().Data().settings().reportUnit = Gbk("老干部局");
  Window().Data().settings().periodTo = Gbk("2005年12月31日");
  Tprview& preview = *Window().prviewForm;
  ChooseUnitsOneAndTwo(*Window().listForm, [] {});
  WhenUp(&preview, [&] {
    EXPECT_TRUE(QTest::qWaitFor([&] { return preview.BitBtn9->isEnabled(); }));
    EXPECT_GE(preview.PageCount, 2);
    Shot("preview", &preview);
    dialogs.AnswerPrinterSetup(true);
    preview.BitBtn9->click();
    preview.BitBtn10->click();
  });
  Window().Action("TBG11")->trigger();
  screens_.Keep(pdf_, "print.pdf");
  const int pages = PdfPages();
  ASSERT_GE(pages, 2);
  // Each sub-table by its title and a word of its head, on a page of the unit; the
  // text tool spaces characters apart, so blanks are not compared.
  struct Printed {
    const char* title;
    const char* head;
  };
  const Printed tables[] = {{"离退休干部人数", "合计"}, {"离退休干部经费", "金额"}, {"离退休干部活动", "次数"}};
  std::map<std::string, bool> found;  // "unit/head" -> on a page of the unit with its title
  for (int page = 1; page <= pages; ++page) {
    std::string text = PdfPage(page);
    std::erase(text, ' ');
    for (const char* unit : {"一处", "二处"})
      for (const Printed& table : tables)
        if (text.find(Gbk(unit)) != std::string::npos && text.find(Gbk(table.title)) != std::string::npos &&
            text.find(Gbk(table.head)) != std::string::npos)
          found[std::string(unit) + "/" + table.head] = true;
  }
  for (const char* unit : {"一处", "二处"}) {
    for (const Printed& table : tables) {
      EXPECT_TRUE(found[std::string(unit) + "/" + table.head]) << unit << " " << table.title;
    }
  }
  EXPECT_NE(PdfPage(1).find("1200.5"), std::string::npos);
  std::string firstPage = PdfPage(1);
  std::erase(firstPage, ' ');
  EXPECT_EQ(firstPage.find("20.50"), std::string::npos);
  EXPECT_FALSE(Window().Data().data.Filtered());
}

// 报表存为Excel of unit 1, every sub-table, read back by the suite's reader.
void ClerkFlow::ExportWorkbook() {
  Tlist5& list = *Window().list5Form;
  WhenUp(&list, [&] {
    Tick(list.CheckListBox1, {"1."});
    list.CheckListBox1Click(list.CheckListBox1->item(1));
    list.Button5->click();
    Shot("export-choice", &list);
    list.Button1->click();
  });
  dialogs.AnswerFile(install.Win("export.xlsx"));
  Window().Action("Excel1")->trigger();
  EXPECT_EQ(opened_, std::vector<std::string>{install.Win("export.xlsx")});
  std::string error;
  const std::optional<platform::Workbook> book = platform::ReadXlsx(install.Win("export.xlsx"), &error);
  ASSERT_TRUE(book) << error;
  ASSERT_EQ(book->sheets.size(), 3u);
  std::string all;
  for (const platform::Sheet& sheet : book->sheets)
    for (const auto& [place, cell] : sheet.cells) all += cell.text + "\n";
  // The titles, the unit, the head's number line, the figures as typed and as
  // computed, the supplementary line with its figures in place of its marks.
  for (const char* text : {"离退休干部人数", "离退休干部经费", "离退休干部活动", "填报单位:一处", "甲\n1\n2\n3\n",
                           "1200.5", "5.5", "20.5", "补充资料：全年活动4次，参加60人。"})
    EXPECT_NE(all.find(Gbk(text)), std::string::npos) << text;
  EXPECT_EQ(all.find('<'), std::string::npos);
}

// 系统数据备份 under the offered name; a figure changed afterwards comes back with
// 系统数据恢复 of that backup.
void ClerkFlow::BackUpAndRestore() {
  Tbackup_restore& copy = forms_->backup();
  std::string name;
  WhenUp(&copy, [&] {
    name = platform::ToGbk(copy.Edit1->text());
    Shot("backup", &copy);
    copy.Button1->click();
  });
  Window().Action("TBG21")->trigger();
  ASSERT_FALSE(name.empty());
  EXPECT_TRUE(std::filesystem::exists(platform::WinPathToLinux(ExeDir() + "backup\\" + name + "\\data\\7\\data.dat")))
      << platform::GbkToUtf8(name);
  {
    korvel::TKORVELTable data;
    data.SetDatabaseName(ExeDir() + "data\\7\\");
    data.SetTableName("data.dat");
    data.Open();
    ASSERT_TRUE(data.FindKey({platform::Variant(static_cast<int32_t>(2))}));
    data.Edit();
    data.FieldByName(Gbk("表3"))->SetAsString("");
    data.Post();
  }
  ASSERT_TRUE(Stored(2, 3).cells.at(0).at(0).empty());
  Tlists2& list = forms_->lists2();
  WhenUp(&list, [&] {
    ASSERT_EQ(list.CheckListBox1->count(), 1);
    list.CheckListBox1->item(0)->setCheckState(Qt::Checked);
    list.CheckListBox1Click(list.CheckListBox1->item(0));
    Shot("restore-choice", &list);
    WhenUp(&copy, [&] { copy.Button1->click(); });
    list.Button1->click();
  });
  Window().Action("TBG22")->trigger();
  EXPECT_EQ(Stored(2, 3).cells.at(0), (std::vector<std::string>{"8", "1"}));
  const auto messages = dialogs.Messages();
  ASSERT_GE(messages.size(), 2u);
  EXPECT_EQ(messages[messages.size() - 2].text, Gbk("系统数据备份成功!"));
  EXPECT_EQ(messages.back().text, Gbk("系统数据恢复成功!"));
}

void ClerkFlow::Exit() {
  TQuit& quit = forms_->quit();
  WhenUp(&quit, [&] {
    Shot("exit", &quit);
    quit.button1->click();
  });
  Window().Action("N40")->trigger();
  EXPECT_EQ(exitCode_, 0);
}

TEST_F(ClerkFlow, FromLoginToExitOnANewInstallation) {
  const std::vector<std::pair<const char*, void (ClerkFlow::*)()>> steps = {
      {"login", &ClerkFlow::LogIn},
      {"system-and-set", &ClerkFlow::MakeSystemAndSet},
      {"switch", &ClerkFlow::SwitchToTheSet},
      {"definitions-and-build", &ClerkFlow::ImportDefinitionsAndBuild},
      {"common-units", &ClerkFlow::AddCommonUnits},
      {"reporting-units", &ClerkFlow::TakeOverReportingUnits},
      {"entry", &ClerkFlow::EnterFigures},
      {"calculation", &ClerkFlow::Calculate},
      {"check", &ClerkFlow::CheckAllTables},
      {"summing", &ClerkFlow::Sum},
      {"print", &ClerkFlow::PreviewAndPrint},
      {"export", &ClerkFlow::ExportWorkbook},
      {"backup-restore", &ClerkFlow::BackUpAndRestore},
  };
  for (const auto& [name, step] : steps) {
    SCOPED_TRACE(name);
    (this->*step)();
    AfterStep(name);
    if (HasFatalFailure()) return;
  }
  Exit();
  EXPECT_TRUE(dialogs.ErrorReports().empty()) << platform::GbkToUtf8(dialogs.ErrorReports().front());
}

// 套表数据上报 of unit 4 from installation A onto the medium folder, then 数据接收 of
// it in installation B into its unit 6; each installation in a program instance of its
// own, A's ended before B starts.
class ClerkExchange : public fixtures::ExchangeFixture {
 protected:
  void SetUp() override {
    ExchangeFixture::SetUp();
    MakeSet(*a, 1);
    FillUnit(*a, 4, Gbk("甲"));
    MakeSet(*b, 1);
    FillUnit(*b, 6, Gbk("六处"));
    folderA.WriteText("public/data.dat", Gbk("统计(1.基本)\r\n1\r\n\r\n\r\n某局\r\n\r\n\r\n赵六\r\n8888\r\n"));
    folderB.WriteText("public/data.dat", Gbk("统计(1.基本)\r\n1\r\n"));
    a.reset();
    b.reset();
    platform::SetDriveRoot('a', medium.Path());
  }
  void TearDown() override {
    platform::ClearDriveRoots();
    ExchangeFixture::TearDown();
  }
  // Unit `unit`'s sub-table texts and statuses in set 1 of an installation.
  static std::map<std::string, std::string> Figures(const platform::TempTestFolder& folder, int unit) {
    korvel::TKORVELTable data;
    data.SetDatabaseName(ExeDir(folder) + "data\\1\\");
    data.SetTableName("data");
    data.Open();
    std::map<std::string, std::string> figures;
    if (!data.FindKey({platform::Variant(static_cast<int32_t>(unit))})) return figures;
    for (int i = 2; i < data.FieldCount() - 3; ++i) figures[data.Fields(i)->FieldName()] = data.Fields(i)->AsString();
    return figures;
  }

  StepScreens screens_{"exchange"};
};

TEST_F(ClerkExchange, SubmitInOneInstallationAndReceiveInAnother) {
  const std::map<std::string, std::string> sent = Figures(folderA, 4);
  ASSERT_FALSE(sent.empty());
  {
    StatsForms forms(ExeDir(folderA), 3);
    forms.main().exitProcess = [](int) {};
    forms.main().show();
    Tlist2& list = *forms.exchange().list2;
    Tsbdata& job = *forms.exchange().sbdata;
    WhenUp(&list, [&] {
      Tick(list.CheckListBox1, {"4."});
      Tick(list.CheckListBox2, {"1."});
      screens_.Shot("submit-choice", &list);
      WhenUp(&job, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return job.OkButton->isVisible(); }));
        screens_.Shot("submit-medium", &job);
        job.OkButton->click();
      });
      list.Button1->click();
    });
    forms.main().Action("N18")->trigger();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text, Gbk("\r\n套 表 数 据 上 报 成 功 !\r\n"));
    EXPECT_EQ(medium.ReadText("sbtb5.dat"), Gbk("4.甲\r\n赵六\r\n8888\r\n1.基本\r\n"));
    ExpectTheWindowFree(forms.main(), screens_, "submit");
  }
  StatsForms forms(ExeDir(folderB), 3);
  forms.main().exitProcess = [](int) {};
  forms.main().show();
  Tlist3& list = *forms.exchange().list3;
  WhenUp(&list, [&] {
    EXPECT_EQ(platform::ToGbk(list.Label4->text()), Gbk("4.甲"));
    Tick(list.CheckListBox1, {"6."});
    Tick(list.CheckListBox2, {"1."});
    screens_.Shot("receive-choice", &list);
    list.Button1->click();
  });
  forms.main().Action("TBG32")->trigger();
  EXPECT_EQ(Figures(folderB, 6), sent);
  ExpectTheWindowFree(forms.main(), screens_, "receive");
  EXPECT_TRUE(dialogs.ErrorReports().empty());
}

}  // namespace
