#pragma once
// A user table in memory (用户名 required text 20, 密码 text 128, 级别 small integer)
// behind a data source, with a grid showing it through a DataSetModel: the fixture of
// the grid tests. Locate searches the user name the way an engine table's Locate
// does: it moves straight to the record and resynchronises around it.

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dataset/TField.h"
#include "platform/dataset/tests/MemoryDataSet.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/qt/DataSetGrid.h"
#include "platform/qt/DataSetModel.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"

namespace platform::testing {

class UserTable : public MemoryDataSet {
 public:
  UserTable()
      : MemoryDataSet({{Gbk("用户名"), ftString, 20, true}, {Gbk("密码"), ftString, 128}, {Gbk("级别"), ftSmallint}}) {}

  // By user name only, the first column (a flag byte, then the zero-ended text).
  bool Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions) override {
    CheckBrowseMode();
    if (!GbkSameTextIgnoreAsciiCase(keyFields, Gbk("用户名"))) return false;
    const std::string key = keyValues.AsString();
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i][0] && key == reinterpret_cast<const char*>(rows[i].data() + 1)) {
        SetRecNo(static_cast<int>(i) + 1);
        return true;
      }
    }
    return false;
  }

  void AddUser(const std::string& name, const std::string& password, int level) {
    Append();
    FieldByName(Gbk("用户名"))->SetAsString(name);
    if (!password.empty()) FieldByName(Gbk("密码"))->SetAsString(password);
    FieldByName(Gbk("级别"))->SetAsInteger(level);
    Post();
  }
  std::string NameAt(size_t row) const { return reinterpret_cast<const char*>(rows.at(row).data() + 1); }
};

class GridFixture : public ::testing::Test {
 protected:
  GridFixture() : use_(dialogs) {
    users.Open();
    users.AddUser(Gbk("张三"), "846", 3);
    users.AddUser(Gbk("李四"), "", 1);
    users.AddUser(Gbk("王五"), "abc", 0);
    users.First();
    source.SetDataSet(&users);
    model.SetMasked(Gbk("密码"), true);
    model.SetDataSource(&source);
    grid.SetDataSetModel(&model);
    grid.resize(480, 240);
    grid.show();
    QApplication::setActiveWindow(&grid);
    grid.setFocus();
  }
  ~GridFixture() override { grid.SetDataSetModel(nullptr); }

  QString Cell(int row, int column) const { return model.data(model.index(row, column)).toString(); }
  int ViewRow() const { return grid.currentIndex().row(); }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &grid;
    QTest::keyClick(target, static_cast<Qt::Key>(key), modifiers);
    QApplication::processEvents();  // an editor commits on Enter through a queued call
  }
  // Opens the editor of a cell of the current row and types `text` into it.
  void Type(int column, const QString& text) {
    grid.setCurrentIndex(model.index(ViewRow(), column));
    grid.edit(grid.currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    // Typed as one key carrying the text: test keys have no Chinese characters.
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(editor, &typed);
    if (text.isEmpty()) editor->clear();
  }
  void ClickRow(int row) {
    const QRect cell = grid.visualRect(model.index(row, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  }

  ScriptedDialogService dialogs;
  ScopedDialogService use_;
  UserTable users;
  TDataSource source;
  DataSetModel model;
  DataSetGrid grid;
};

}  // namespace platform::testing
