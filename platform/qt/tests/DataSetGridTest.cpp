#include "platform/qt/DataSetGrid.h"

#include <QFont>
#include <QHeaderView>
#include <QPixmap>
#include <QPushButton>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/errors/EAbort.h"
#include "platform/qt/FontMapping.h"
#include "platform/qt/tests/UserTableFixture.h"
#include "platform/qt/tests/WindowWaits.h"

using namespace platform;
using namespace platform::testing;

namespace {

// Typing into a cell edits the record; leaving the row, by key or by mouse, posts it.
// A model the grid no longer shows may still be reset (its data source changes)
// without reaching the grid.
TEST_F(GridFixture, AModelLetGoOfIsNoLongerFollowed) {
  grid.SetDataSetModel(nullptr);
  model.SetDataSource(nullptr);
  model.SetDataSource(&source);
  EXPECT_EQ(grid.Model(), nullptr);
  grid.SetDataSetModel(&model);
}

TEST_F(GridFixture, LeavingTheEditedRowPostsIt) {
  struct Case {
    const char* what;
    std::function<void()> leave;
    int rowAfter;
  } cases[] = {
      {"Down", [this] { Key(Qt::Key_Down); }, 2},
      {"Up", [this] { Key(Qt::Key_Up); }, 0},
      {"click", [this] { ClickRow(2); }, 2},
      {"click above", [this] { ClickRow(0); }, 0},
  };
  for (const Case& c : cases) {
    users.SetRecNo(2);
    ASSERT_EQ(ViewRow(), 1) << c.what;
    Type(0, QString::fromUtf8("李四光"));
    c.leave();
    EXPECT_EQ(users.State(), dsBrowse) << c.what;
    EXPECT_EQ(users.NameAt(1), Gbk("李四光")) << c.what;
    EXPECT_EQ(ViewRow(), c.rowAfter) << c.what;
    EXPECT_EQ(model.CurrentRow(), c.rowAfter) << c.what;
    users.SetRecNo(2);
    users.Edit();
    users.FieldByName(Gbk("用户名"))->SetAsString(Gbk("李四"));
    users.Post();
  }
}

TEST_F(GridFixture, EnterKeepsTheEditAndEscCancelsIt) {
  struct Case {
    const char* what;
    bool enterFirst;
  } cases[] = {{"Esc in the editor", false}, {"Esc after Enter", true}};
  for (const Case& c : cases) {
    Type(0, QString::fromUtf8("某人"));
    if (c.enterFirst) {
      Key(Qt::Key_Return);
      EXPECT_EQ(users.State(), dsEdit) << c.what;
      EXPECT_EQ(Cell(0, 0), QString::fromUtf8("某人")) << c.what;
    }
    Key(Qt::Key_Escape);
    EXPECT_EQ(users.State(), dsBrowse) << c.what;
    EXPECT_EQ(users.NameAt(0), Gbk("张三")) << c.what;
    EXPECT_EQ(Cell(0, 0), QString::fromUtf8("张三")) << c.what;
  }
}

TEST_F(GridFixture, DeletionAsksAndFollowsTheAnswer) {
  struct Case {
    MessageAnswer answer;
    int rowsAfter;
  } cases[] = {{MessageAnswer::Cancel, 3}, {MessageAnswer::Ok, 2}};
  for (const Case& c : cases) {
    dialogs.Clear();
    users.SetRecNo(2);
    dialogs.Answer(c.answer);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    const MessageRequest asked = dialogs.Messages()[0];
    EXPECT_EQ(asked.text, "Delete record?");
    EXPECT_EQ(asked.buttons, MessageButtons::OkCancel);
    EXPECT_EQ(users.rows.size(), static_cast<size_t>(c.rowsAfter));
    EXPECT_EQ(model.rowCount(), c.rowsAfter);
    EXPECT_EQ(ViewRow(), 1);
    EXPECT_EQ(Cell(1, 0), ToQString(users.FieldByName(Gbk("用户名"))->AsString()));
  }
  EXPECT_EQ(users.NameAt(1), Gbk("王五"));
}

TEST_F(GridFixture, DownPastTheLastRowAppendsARecord) {
  users.Last();
  Key(Qt::Key_Down);
  EXPECT_EQ(users.State(), dsInsert);
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_EQ(ViewRow(), 3);
  // An untouched new record stays on Down and goes on Up.
  Key(Qt::Key_Down);
  EXPECT_EQ(model.rowCount(), 4);
  Key(Qt::Key_Up);
  EXPECT_EQ(users.State(), dsBrowse);
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_EQ(ViewRow(), 2);

  // A typed one is posted when the row is left.
  Key(Qt::Key_Down);
  Type(0, QString::fromUtf8("赵六"));
  Key(Qt::Key_Up);
  ASSERT_EQ(users.rows.size(), 4u);
  EXPECT_EQ(users.NameAt(3), Gbk("赵六"));
  EXPECT_EQ(ViewRow(), 2);
  EXPECT_EQ(Cell(3, 0), QString::fromUtf8("赵六"));
}

TEST_F(GridFixture, InsertPutsTheNewRowBeforeTheCurrentOne) {
  users.SetRecNo(2);
  Key(Qt::Key_Insert);
  EXPECT_EQ(users.State(), dsInsert);
  EXPECT_EQ(model.rowCount(), 4);
  EXPECT_EQ(ViewRow(), 1);
  EXPECT_EQ(Cell(1, 0), "");
  EXPECT_EQ(Cell(2, 0), QString::fromUtf8("李四"));
  // Clicking another row drops the untouched record and lands on the record clicked.
  ClickRow(3);
  EXPECT_EQ(users.State(), dsBrowse);
  EXPECT_EQ(model.rowCount(), 3);
  EXPECT_EQ(ViewRow(), 2);
  EXPECT_EQ(Cell(2, 0), QString::fromUtf8("王五"));
}

// A new record, from the Insert key, past the last row or from a navigator's insert,
// starts in the first column whatever column the grid stood in.
TEST_F(GridFixture, ANewRowStartsInTheFirstColumn) {
  struct Case {
    const char* what;
    std::function<void()> add;
  } cases[] = {
      {"Insert key", [this] { Key(Qt::Key_Insert); }},
      {"navigator", [this] { grid.InsertRow(); }},
      {"Down past the last row", [this] { users.Last(); Key(Qt::Key_Down); }},
  };
  for (const Case& c : cases) {
    users.SetRecNo(2);
    grid.setCurrentIndex(model.index(ViewRow(), 2));
    c.add();
    EXPECT_EQ(users.State(), dsInsert) << c.what;
    EXPECT_EQ(grid.currentIndex().column(), 0) << c.what;
    EXPECT_EQ(ViewRow(), model.CurrentRow()) << c.what;
    Key(Qt::Key_Escape);
  }
}

// A text longer than its field is refused with a message naming the field and its
// width; the record keeps its text and the grid stays on it. A text that just fits is
// taken whole.
TEST_F(GridFixture, ATextLongerThanItsFieldIsRefusedWithAMessage) {
  users.SetRecNo(2);
  Type(0, QString::fromUtf8("一二三四五六七八九十壹"));  // 22 bytes
  Key(Qt::Key_Down);
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  const std::string message = dialogs.Messages()[0].text;
  EXPECT_NE(message.find(Gbk("用户名")), std::string::npos) << GbkToUtf8(message);
  EXPECT_NE(message.find("20"), std::string::npos) << GbkToUtf8(message);
  EXPECT_EQ(users.NameAt(1), Gbk("李四"));
  EXPECT_EQ(ViewRow(), 1);
  EXPECT_EQ(model.CurrentRow(), 1);

  Type(0, QString::fromUtf8("一二三四五六七八九十"));  // 20 bytes
  Key(Qt::Key_Down);
  EXPECT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(users.NameAt(1), Gbk("一二三四五六七八九十"));
  EXPECT_EQ(ViewRow(), 2);
}

// Typed text still open in an editor goes into its record when something outside the
// grid (a navigator button, the program) moves the dataset or starts another record:
// it is not lost, and it never lands later in whatever record then shows in its row.
TEST_F(GridFixture, AnOpenEditorsTextGoesToItsRecordWhenTheDataSetMovesElsewhere) {
  struct Case {
    const char* what;
    std::function<void()> move;
  } cases[] = {
      {"next", [this] { users.Next(); }},
      {"insert", [this] { users.Insert(); }},
      {"first", [this] { users.First(); }},
  };
  for (const Case& c : cases) {
    users.SetRecNo(2);
    Type(0, QString::fromUtf8("某人"));
    c.move();
    EXPECT_EQ(users.NameAt(1), Gbk("某人")) << c.what;
    EXPECT_EQ(grid.indexWidget(grid.currentIndex()), nullptr) << c.what;
    users.Cancel();
    users.SetRecNo(2);
    users.Edit();
    users.FieldByName(Gbk("用户名"))->SetAsString(Gbk("李四"));
    users.Post();
  }
  EXPECT_EQ(users.rows.size(), 3u);
  EXPECT_TRUE(dialogs.Messages().empty());
}

// A post the dataset refuses (the user name is required) is reported; the grid stays on
// the record, still being inserted.
TEST_F(GridFixture, ARefusedPostKeepsTheViewOnTheRecord) {
  users.Last();
  Key(Qt::Key_Down);
  Type(2, "2");
  Key(Qt::Key_Up);
  ASSERT_EQ(dialogs.ErrorReports().size(), 1u);
  // The program's words, the dataset's text as the detail line.
  EXPECT_EQ(dialogs.ErrorReports()[0], Gbk("操作未能完成。\n详细信息：Field '用户名' must have a value"));
  EXPECT_EQ(users.State(), dsInsert);
  EXPECT_EQ(ViewRow(), 3);
  ClickRow(0);
  EXPECT_EQ(dialogs.ErrorReports().size(), 2u);
  EXPECT_EQ(ViewRow(), 3);
  Key(Qt::Key_Escape);
  EXPECT_EQ(users.State(), dsBrowse);
  EXPECT_EQ(model.rowCount(), 3);
}

// A grid that posts when the focus leaves it, beside a button of its window: the one
// way its input is settled. Going to the button posts the typed row once; another
// window taking the focus (a question) is no leave; a post its checks refuse is not
// tried again for the same input, but is once more is typed.
TEST(DataSetGridLeaveTest, LeavingForAWidgetOfTheWindowSettlesTheInputOnce) {
  ScriptedDialogService dialogs;
  ScopedDialogService use(dialogs);
  UserTable users;
  users.Open();
  users.AddUser(Gbk("张三"), "846", 3);
  users.AddUser(Gbk("李四"), "", 1);
  users.First();
  TDataSource source;
  source.SetDataSet(&users);
  DataSetModel model;
  model.SetDataSource(&source);
  QWidget window;
  auto* grid = new DataSetGrid(&window);
  auto* button = new QPushButton("OK", &window);
  grid->setGeometry(0, 0, 400, 200);
  button->setGeometry(0, 210, 80, 24);
  grid->SetDataSetModel(&model);
  grid->SetPostOnLeave(true);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(platform::WaitUntilActive(&window));
  int posts = 0;
  bool refuse = false;
  users.BeforePost = [&](TDataSet&) {
    ++posts;
    if (refuse) Abort();
  };
  auto type = [&](const char* name) {
    const QModelIndex cell = model.index(0, 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A);
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QString::fromUtf8(name));
  };

  type("赵六");
  QWidget other;  // a question's window
  other.show();
  other.activateWindow();
  ASSERT_TRUE(platform::WaitUntilActive(&other));
  EXPECT_EQ(posts, 0);
  other.hide();
  window.activateWindow();
  ASSERT_TRUE(platform::WaitUntilActive(&window));
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(posts, 1);
  EXPECT_EQ(users.State(), dsBrowse);
  EXPECT_EQ(users.NameAt(0), Gbk("赵六"));

  refuse = true;
  type("钱七");
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(posts, 2);
  EXPECT_EQ(users.State(), dsEdit);
  EXPECT_FALSE(grid->SettleEdits());  // the same input: not tried again
  EXPECT_EQ(posts, 2);
  refuse = false;
  type("孙八");
  EXPECT_TRUE(grid->SettleEdits());
  EXPECT_EQ(posts, 3);
  EXPECT_EQ(users.NameAt(0), Gbk("孙八"));
  users.BeforePost = nullptr;
  grid->SetDataSetModel(nullptr);
}

TEST_F(GridFixture, APasswordIsTypedIntoAPasswordBox) {
  grid.setCurrentIndex(model.index(1, 1));
  grid.edit(grid.currentIndex());
  auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
  EXPECT_EQ(editor->text(), "");
  QTest::keyClicks(editor, "secret");
  Key(Qt::Key_Down);
  users.SetRecNo(2);
  EXPECT_EQ(users.FieldByName(Gbk("密码"))->AsString(), "secret");
  EXPECT_EQ(Cell(1, 1), "******");
  // Leaving the box empty keeps the password.
  Type(1, "");
  Key(Qt::Key_Return);
  EXPECT_EQ(users.State(), dsBrowse);
  EXPECT_EQ(users.FieldByName(Gbk("密码"))->AsString(), "secret");
}

// A picture of the grid with Chinese texts in 宋体, kept in the build folder.
TEST_F(GridFixture, GridPictureShowsChineseTexts) {
  static const std::string songTi = Gbk("宋体");
  QFont font = ToQFont(FontSpec{songTi, 11});
  grid.setFont(font);
  font.setBold(true);
  grid.horizontalHeader()->setFont(font);
  users.SetRecNo(2);
  QApplication::processEvents();
  const QPixmap picture = grid.grab();
  const QString path = QString::fromUtf8(TEST_HELPER_DIR) + "/DataSetGrid.png";
  ASSERT_TRUE(picture.save(path, "PNG"));
  EXPECT_GT(picture.width(), 0);
}

}  // namespace
