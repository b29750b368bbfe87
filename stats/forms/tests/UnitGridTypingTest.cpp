// The unit grids typed into as a clerk types: a click on a cell and the keys at once
// through the window, Enter after the text, another row by mouse; then the window
// closed by its button, its close box or Esc with a text still in the editor. The
// rows are read back from the files. The grids post what was typed on every closing
// route (no question: nothing is dropped); Esc inside the grid takes back the edit
// of the record, as a data-aware grid does.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/qt/DataSetGrid.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/text/Gbk.h"
#include "stats/DataTableLayout.h"
#include "stats/forms/StatsForms.h"
#include "stats/forms/Twh.h"
#include "stats/forms/Twh1.h"
#include "stats/forms/tests/MainWindowFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

class UnitGridTyping : public formtests::MainWindowFixture {
 public:
  void SetUp() override {
    MainWindowFixture::SetUp();
    korvel::TKORVELTable data;
    data.SetDatabaseName(ExeDir() + "data\\7\\");
    data.SetTableName("data.dat");
    if (data.Exists()) data.DeleteTable();
    DefineDataTable(data, {});
    data.CreateTable();
    data.Open();
    AppendSummaryUnit(data);
    korvel::TKORVELTable alldw;
    alldw.SetDatabaseName(ExeDir() + "public\\");
    alldw.SetTableName("alldw");
    alldw.Open();
    for (int number : {1, 2}) {
      const std::string name = Gbk("单位") + std::to_string(number);
      data.Append();
      data.FieldByName(Gbk("编号"))->SetAsInteger(number);
      data.FieldByName(Gbk("单位"))->SetAsString(name);
      data.Post();
      alldw.Append();
      alldw.FieldByName(Gbk("编号"))->SetAsInteger(number);
      alldw.FieldByName(Gbk("单位"))->SetAsString(name);
      alldw.Post();
    }
    forms = std::make_unique<StatsForms>(ExeDir(), 3);
  }
  void TearDown() override {
    forms.reset();
    MainWindowFixture::TearDown();
  }

  // Column `field` of the rows of a table, read from its file.
  std::vector<std::string> StoredColumn(const std::string& folder, const char* table, const char* field) {
    korvel::TKORVELTable stored;
    stored.SetDatabaseName(ExeDir() + folder);
    stored.SetTableName(table);
    stored.Open();
    std::vector<std::string> values;
    for (stored.First(); !stored.Eof(); stored.Next()) values.push_back(stored.FieldByName(Gbk(field))->AsString());
    return values;
  }

  static void Click(platform::DataSetGrid* grid, int row, int column) {
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
  }
  static void Keys(QWidget* form, const std::string& typed) {
    for (char c : typed) QTest::keyClick(form->windowHandle(), c);
  }

  std::unique_ptr<StatsForms> forms;
};

// One unit form: how it is opened, its grid and 返回, the column typed into, the
// first row typed into, and where its rows are stored.
struct UnitForm {
  const char* name;
  const char* action;
  std::function<QDialog*(StatsForms&)> form;
  std::function<platform::DataSetGrid*(StatsForms&)> grid;
  std::function<QPushButton*(StatsForms&)> back;
  int column;
  int firstRow;
  const char* folder;
  const char* table;
  const char* field;
};

TEST_F(UnitGridTyping, TypedTextsAreStoredOnEveryClosingRoute) {
  const UnitForm unitForms[] = {
      {"填报单位维护", "N30", [](StatsForms& f) { return static_cast<QDialog*>(&f.wh1()); },
       [](StatsForms& f) { return f.wh1().DBGrid1; }, [](StatsForms& f) { return f.wh1().Button1; }, 2, 1,
       "data\\7\\", "data.dat", "填报人"},
      {"系统公用单位维护", "N32", [](StatsForms& f) { return static_cast<QDialog*>(&f.wh()); },
       [](StatsForms& f) { return f.wh().DBGrid1; }, [](StatsForms& f) { return f.wh().Button2; }, 2, 0,
       "public\\", "alldw", "联系人"},
  };
  enum class Route { Button, CloseBox, Esc };
  for (const UnitForm& unitForm : unitForms) {
    for (const Route route : {Route::Button, Route::CloseBox, Route::Esc}) {
      SCOPED_TRACE(std::string(unitForm.name) + " route " + std::to_string(static_cast<int>(route)));
      const std::string first = "a" + std::to_string(static_cast<int>(route));
      const std::string second = "b" + std::to_string(static_cast<int>(route));
      const std::vector<std::string> before = StoredColumn(unitForm.folder, unitForm.table, unitForm.field);
      platform::WhenShown<QDialog>([&](QDialog* form) {
        platform::DataSetGrid* grid = unitForm.grid(*forms);
        Click(grid, unitForm.firstRow, unitForm.column);
        Keys(form, first);
        QTest::keyClick(form->windowHandle(), Qt::Key_Return);
        Click(grid, unitForm.firstRow + 1, unitForm.column);  // leaving the row posts it
        Keys(form, second);  // still in the editor
        switch (route) {
          case Route::Button: QTest::mouseClick(unitForm.back(*forms), Qt::LeftButton); break;
          case Route::CloseBox: form->close(); break;
          case Route::Esc:
            QTest::keyClick(form->windowHandle(), Qt::Key_Escape);  // takes back the edit
            QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
            // The grid keeps the second Esc when it has the focus back; else it closes.
            if (form->isVisible()) QTest::mouseClick(unitForm.back(*forms), Qt::LeftButton);
            break;
        }
      });
      forms->main().Action(unitForm.action)->trigger();
      EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
      const std::vector<std::string> stored = StoredColumn(unitForm.folder, unitForm.table, unitForm.field);
      ASSERT_GE(stored.size(), static_cast<size_t>(unitForm.firstRow + 2));
      EXPECT_EQ(stored[unitForm.firstRow], first);
      EXPECT_EQ(stored[unitForm.firstRow + 1], route == Route::Esc ? before.at(unitForm.firstRow + 1) : second);
      EXPECT_TRUE(dialogs.Messages().empty());
      // The next route types into the same rows again.
      for (korvel::TKORVELTable* table : {&forms->main().Data().data, &forms->main().Data().alldw})
        if (table->Active()) table->First();
    }
  }
}

}  // namespace
