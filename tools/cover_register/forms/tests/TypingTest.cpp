// Typing into the cover and register tool as a clerk types: mouse clicks on the shown
// cells and edits, each text typed at once after its click, Enter after each value, a
// row change by mouse; questions answered by a dialog service whose boxes take the
// focus as real ones do. The stored values are read back from the working file field
// by field, and the window is closed by its 退出 button and its close box with input
// that cannot be saved.

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <map>

#include <gtest/gtest.h>

#include "engine/sql/KORVELTb.h"
#include "platform/access/AccessFile.h"
#include "platform/access/TADOConnection.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/files/WinPath.h"
#include "platform/qt/DataSetModel.h"
#include "platform/qt/QtText.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/cover_register/ToolsInstallation.h"
#include "tools/cover_register/forms/Tfrm_Main.h"
#include "tools/cover_register/forms/tests/ToolWindows.h"

using namespace tools;
using namespace tools::cover_register;
using platform::Gbk;
using platform::MessageAnswer;

namespace {

// Answers as scripted, each question in a box of its own that takes the focus while it
// is up and gives it back when it goes, as a message box on the screen does.
class FocusTakingDialogs : public platform::ScriptedDialogService {
 public:
  using ScriptedDialogService::MessageBox;
  MessageAnswer MessageBox(const platform::MessageRequest& request) override {
    QWidget* owner = QApplication::activeWindow();
    QMessageBox box(owner);
    box.setText(platform::ToQString(request.text));
    MessageAnswer answer = MessageAnswer::Ok;
    std::exception_ptr unexpected;
    QTimer::singleShot(0, &box, [&] {
      (void)QTest::qWaitForWindowActive(&box);
      try {
        answer = ScriptedDialogService::MessageBox(request);
      } catch (...) {
        unexpected = std::current_exception();
      }
      box.done(0);
    });
    box.exec();
    // A window manager gives the owner the focus back; offscreen there is none.
    if (owner && QApplication::platformName() == "offscreen") owner->activateWindow();
    if (owner) (void)QTest::qWaitFor([owner] { return QApplication::activeWindow() == owner; });
    QApplication::processEvents();
    if (unexpected) std::rethrow_exception(unexpected);
    return answer;
  }
};

class TypingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    korvel::InitializeKORVELTb();
    std::filesystem::create_directories(folder_.Linux("c"));
    platform::SetDriveRoot('C', folder_.Linux("c"));
    std::filesystem::create_directories(folder_.Linux("own") + "/public");
    ToolsInstallation(folder_.Win("own")).Complete();
  }
  void TearDown() override {
    platform::ClearDriveRoots();
    korvel::FinalizeKORVELTb();
  }

  std::unique_ptr<Tfrm_Main> Open(bool registerMode) { return toolwindows::OpenToolWindow(folder_.Win("own"), registerMode); }

  void Execute(const std::string& sql) {
    platform::access::TADOConnection connection;
    connection.SetConnectionString(AccessConnectionString(folder_.Win("own\\data\\vkq.dat")));
    connection.Execute(Gbk(sql));
  }
  // What the working file holds: `columns` of `table`, by 序号 (UTF-8, "|" between).
  std::vector<std::string> Stored(const char* table, const char* columns) {
    return toolwindows::StoredRows(folder_.Win("own\\data\\vkq.dat"), table, columns, "序号, 自动编号");
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& message : dialogs_.Messages()) texts.push_back(platform::GbkToUtf8(message.text));
    return texts;
  }
  size_t CountMessages(const std::string& part) const {
    const auto texts = Messages();
    return static_cast<size_t>(
        std::count_if(texts.begin(), texts.end(), [&](const std::string& text) { return text.find(part) != std::string::npos; }));
  }

  static int ColumnOf(TFrame_RegisterInfo& frame, const char* column) {
    const auto& columns = frame.Logic().Info().gridColumns;
    return static_cast<int>(std::find(columns.begin(), columns.end(), Gbk(column)) - columns.begin()) + 1;
  }
  // A mouse click on the shown cell.
  static void ClickCell(TFrame_RegisterInfo& frame, int row, int column) {
    QTableView& grid = *frame.wwDBGrid1;
    const QModelIndex cell = grid.model()->index(row, column);
    grid.scrollTo(cell);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(cell).center());
  }
  // Keys with their texts, each to the widget that has the focus when it comes.
  static void Keys(const QString& text) {
    for (const QChar c : text) {
      QWidget* target = QApplication::focusWidget();
      ASSERT_NE(target, nullptr);
      QTest::sendKeyEvent(QTest::Press, target, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
      QTest::sendKeyEvent(QTest::Release, QApplication::focusWidget(), Qt::Key(c.toUpper().unicode()), QString(c),
                          Qt::NoModifier);
    }
  }
  static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key, modifiers);
    QApplication::processEvents();  // what the key set off runs before the next gesture
  }
  // Click on the cell, the text typed at once, then Enter.
  static void TypeCell(TFrame_RegisterInfo& frame, int row, const char* column, const char* text) {
    ClickCell(frame, row, ColumnOf(frame, column));
    Keys(QString::fromUtf8(text));
    Key(Qt::Key_Return);
  }
  static std::string Shown(TFrame_RegisterInfo& frame, int row, const char* column) {
    return frame.wwDBGrid1->model()->index(row, ColumnOf(frame, column)).data().toString().toStdString();
  }
  static void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }
  // The title bar's close box.
  static void CloseBox(QWidget& window) {
    window.windowHandle()->close();
    QApplication::processEvents();
  }

  platform::TempTestFolder folder_;
  FocusTakingDialogs dialogs_;
  platform::ScopedDialogService use_{dialogs_};
};

// Two 退休 rows typed cell by cell, with Enter after each value, the second started by
// 新增 and posted by a click on the first: each field is stored as typed.
TEST_F(TypingTest, RegisterRowsTypedCellByCellAreStoredFieldByField) {
  auto tarnel = Open(true);
  TFrame_RegisterInfo& tx = *tarnel->Frame_TXInfo1;
  tarnel->PageControl1->setCurrentIndex(2);
  QApplication::processEvents();
  const char* columns[] = {"姓名", "性别", "出生年月", "参加工作时间", "入党时间", "退休时间",
                           "职务", "级别", "单位名称", "单位性质", "是否在京"};
  const std::vector<std::vector<const char*>> rows = {
      {"周八", "男", "19400202", "196007", "19650701", "200003", "司长", "正省部级", "某委", "机关", "是"},
      {"吴九", "女", "194112", "19620915", "", "200112", "局长", "副省部级", "某院", "企业", "否"},
  };
  for (size_t r = 0; r < rows.size(); ++r) {
    Click(tx.btn_Add);
    const int row = static_cast<int>(r);
    for (size_t c = 0; c < std::size(columns); ++c)
      if (*rows[r][c]) TypeCell(tx, row, columns[c], rows[r][c]);
  }
  ClickCell(tx, 0, ColumnOf(tx, "姓名"));
  EXPECT_EQ(Stored("退休省级干部登记表", "序号, 姓名, 性别, 出生年月, 参加工作时间, 入党时间, 退休时间, 职务, 级别, "
                                        "单位名称, 单位性质, 是否在京"),
            (std::vector<std::string>{"1|周八|男|19400202|196007|19650701|200003|司长|正省部级|某委|机关|是",
                                      "2|吴九|女|194112|19620915||200112|局长|副省部级|某院|企业|否"}));
  EXPECT_TRUE(Messages().empty()) << Messages().front();
  // An edit of a stored row by the same rhythm.
  TypeCell(tx, 1, "职务", "副局长");
  ClickCell(tx, 0, ColumnOf(tx, "姓名"));
  EXPECT_EQ(Stored("退休省级干部登记表", "职务"), (std::vector<std::string>{"司长", "副局长"}));
}

// A date column takes a month or a day of the calendar; anything else typed into it
// is refused with a message naming the column, and the stored date stays.
TEST_F(TypingTest, ARegisterDateThatNamesNoDayIsRefusedWithAMessage) {
  Execute("Insert Into 退休省级干部登记表 (自动编号, 序号, 姓名, 参加工作时间) Values (1, 1, '周八', '19600701')");
  Execute("Insert Into 退休省级干部登记表 (自动编号, 序号, 姓名, 参加工作时间) Values (2, 2, '吴九', '196208')");
  auto tarnel = Open(true);
  TFrame_RegisterInfo& tx = *tarnel->Frame_TXInfo1;
  tarnel->PageControl1->setCurrentIndex(2);
  QApplication::processEvents();
  const struct {
    const char* typed;
    bool taken;
  } cases[] = {{"1955", false}, {"19551", false}, {"195513", false}, {"19550230", false},
               {"19000229", false}, {"195502", true}, {"20000229", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs_.Clear();
    const std::string before = Stored("退休省级干部登记表", "参加工作时间").front();
    TypeCell(tx, 0, "参加工作时间", c.typed);
    ClickCell(tx, 1, ColumnOf(tx, "姓名"));  // leaves the row
    const std::string stored = Stored("退休省级干部登记表", "参加工作时间").front();
    if (c.taken) {
      EXPECT_EQ(stored, c.typed);
      EXPECT_TRUE(Messages().empty());
    } else {
      EXPECT_EQ(stored, before);
      ASSERT_EQ(Messages().size(), 1u);
      EXPECT_NE(Messages()[0].find("“参加工作时间”"), std::string::npos) << Messages()[0];
      EXPECT_NE(Messages()[0].find(c.typed), std::string::npos) << Messages()[0];
    }
  }
}

// A new 离休 row that repeats a stored person: the question is asked once, although its
// box takes the focus from the grid, and the row is stored once.
TEST_F(TypingTest, ADuplicateRowAsksOnceAndIsStoredOnce) {
  Execute("Insert Into 离休省级干部登记表 (自动编号, 序号, 姓名, 出生年月, 离休时工作单位及职务) "
          "Values (1, 1, '王五', '19300101', '某局局长')");
  auto tarnel = Open(true);
  TFrame_RegisterInfo& lx = *tarnel->Frame_LXInfo1;
  Click(lx.btn_Add);
  TypeCell(lx, 1, "姓名", "王五");
  TypeCell(lx, 1, "出生年月", "19300101");
  TypeCell(lx, 1, "离休时工作单位及职务", "某局局长");
  dialogs_.Answer(MessageAnswer::Yes);
  ClickCell(lx, 0, ColumnOf(lx, "姓名"));
  EXPECT_EQ(CountMessages("已有相同姓名"), 1u);
  EXPECT_TRUE(dialogs_.ErrorReports().empty());
  EXPECT_EQ(Stored("离休省级干部登记表", "自动编号, 序号, 姓名"), (std::vector<std::string>{"1|1|王五", "2|2|王五"}));
  EXPECT_EQ(lx.Logic().DataSet().RecordCount(), 2);
}

// Another program took the new row's 自动编号: the post fails, the user is told in the
// program's words, the grid shows the stored rows and the refused row still in
// editing; the row mended is stored with a fresh number and later edits are stored.
TEST_F(TypingTest, AFailedPostKeepsTheRowPendingAndLaterEditsAreStored) {
  Execute("Insert Into 退休省级干部登记表 (自动编号, 序号, 姓名, 职务) Values (1, 1, '周八', '司长')");
  auto tarnel = Open(true);
  TFrame_RegisterInfo& tx = *tarnel->Frame_TXInfo1;
  tarnel->PageControl1->setCurrentIndex(2);
  QApplication::processEvents();
  Click(tx.btn_Add);
  Execute("Insert Into 退休省级干部登记表 (自动编号, 序号, 姓名, 职务) Values (2, 2, '他人', '处长')");
  TypeCell(tx, 1, "姓名", "吴九");
  TypeCell(tx, 1, "职务", "局长");
  ClickCell(tx, 0, ColumnOf(tx, "姓名"));
  ASSERT_EQ(CountMessages("未能保存"), 1u);
  EXPECT_NE(Messages().back().find("退休省级干部登记表"), std::string::npos) << Messages().back();
  // What is stored, and the refused row still being typed.
  platform::TClientDataSet& rows = tx.Logic().DataSet();
  EXPECT_EQ(rows.State(), platform::dsInsert);
  EXPECT_EQ(rows.RecordCount(), 2);  // stored; the third is being typed
  EXPECT_EQ(tx.wwDBGrid1->model()->rowCount(), 3);
  EXPECT_EQ(Shown(tx, 1, "姓名"), "他人");
  EXPECT_EQ(Shown(tx, 2, "姓名"), "吴九");
  // Posted again by a row change: stored with the next number.
  ClickCell(tx, 0, ColumnOf(tx, "姓名"));
  EXPECT_EQ(Stored("退休省级干部登记表", "自动编号, 姓名, 职务"),
            (std::vector<std::string>{"1|周八|司长", "2|他人|处长", "3|吴九|局长"}));
  // A later edit is stored.
  TypeCell(tx, 0, "职务", "副司长");
  ClickCell(tx, 2, ColumnOf(tx, "姓名"));
  EXPECT_EQ(Stored("退休省级干部登记表", "职务").front(), "副司长");
  EXPECT_EQ(CountMessages("未能保存"), 1u);
}

// A row that cannot be saved (the duplicate question answered No) keeps the window
// open at 退出 and at the close box unless the user drops it; dropped, nothing of it
// is stored.
TEST_F(TypingTest, ClosingOverARowThatCannotBeSavedAsks) {
  Execute("Insert Into 退休省级干部登记表 (自动编号, 序号, 姓名, 性别, 出生年月, 参加工作时间, 入党时间, 退休时间, "
          "职务, 级别, 单位名称, 单位性质, 是否在京) Values (1, 1, '周八', '男', '19400202', '196007', '', '200003', "
          "'司长', '正省部级', '某委', '机关', '是')");
  auto tarnel = Open(true);
  TFrame_RegisterInfo& tx = *tarnel->Frame_TXInfo1;
  tarnel->PageControl1->setCurrentIndex(2);
  QApplication::processEvents();
  TypeCell(tx, 0, "职务", "局长");
  // Another program stores the same person with that post meanwhile.
  Execute("Insert Into 退休省级干部登记表 (自动编号, 序号, 姓名, 性别, 出生年月, 参加工作时间, 入党时间, 退休时间, "
          "职务, 级别, 单位名称, 单位性质, 是否在京) Values (2, 2, '周八', '男', '19400202', '196007', '', '200003', "
          "'局长', '正省部级', '某委', '机关', '是')");
  // 退出: the post asks about the duplicate (No), then whether to drop the row (No).
  dialogs_.Answer(MessageAnswer::No);
  dialogs_.Answer(MessageAnswer::No);
  Click(tarnel->btn_Quit);
  EXPECT_TRUE(tarnel->isVisible());
  EXPECT_EQ(CountMessages("已有相同姓名"), 1u);
  ASSERT_EQ(CountMessages("是否放弃这些修改并退出"), 1u);
  EXPECT_EQ(dialogs_.Messages().back().defaultButton, 1);  // 否
  // The close box asks again without posting again; Yes drops the row and closes.
  dialogs_.Answer(MessageAnswer::Yes);
  CloseBox(*tarnel);
  EXPECT_FALSE(tarnel->isVisible());
  EXPECT_EQ(CountMessages("已有相同姓名"), 1u);
  EXPECT_EQ(CountMessages("是否放弃这些修改并退出"), 2u);
  EXPECT_EQ(Stored("退休省级干部登记表", "职务"), (std::vector<std::string>{"司长", "局长"}));
}

// ▲ and ▼ move the current 离休 row among the rows shown, as its 序号 moves.
TEST_F(TypingTest, UpAndDownMoveTheRowInTheGrid) {
  for (int i = 1; i <= 3; ++i)
    Execute("Insert Into 离休省级干部登记表 (自动编号, 序号, 姓名) Values (" + std::to_string(i) + ", " +
            std::to_string(i) + ", '人" + std::to_string(i) + "')");
  auto tarnel = Open(true);
  TFrame_RegisterInfo& lx = *tarnel->Frame_LXInfo1;
  auto shownNames = [&] {
    std::vector<std::string> names;
    for (int row = 0; row < lx.wwDBGrid1->model()->rowCount(); ++row) names.push_back(Shown(lx, row, "姓名"));
    return names;
  };
  ClickCell(lx, 2, ColumnOf(lx, "姓名"));
  Click(lx.btn_Up);
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"人1", "人3", "人2"}));
  Click(lx.btn_Up);
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"人3", "人1", "人2"}));
  EXPECT_EQ(Shown(lx, lx.wwDBGrid1->currentIndex().row(), "姓名"), "人3");
  Click(lx.btn_Down);
  EXPECT_EQ(shownNames(), (std::vector<std::string>{"人1", "人3", "人2"}));
  EXPECT_EQ(Stored("离休省级干部登记表", "姓名"), (std::vector<std::string>{"人1", "人3", "人2"}));
}

// --- The cover ---------------------------------------------------------------------------

class CoverTypingTest : public TypingTest {
 protected:
  // Click into the edit, everything in it replaced by the typed text, then Tab.
  static void TypeEdit(QLineEdit* edit, const QString& text) {
    Click(edit);
    Key(Qt::Key_A, Qt::ControlModifier);
    Keys(text);
    Key(Qt::Key_Tab);
    QApplication::processEvents();
  }
  void FillCover(TFrame_Brelon& cover) {
    TypeEdit(cover.edt_Year, "2014");
    TypeEdit(cover.edt_UnitName, QStringLiteral("甲单位"));
    TypeEdit(cover.edt_UnitLeader, QStringLiteral("张三"));
    TypeEdit(cover.edt_Reporter, QStringLiteral("李四"));
    TypeEdit(cover.edt_Time, QStringLiteral("2015年1月10日"));
    TypeEdit(cover.edt_Tel, "01088886666");
    TypeEdit(cover.edt_Mobile, "13900001111");
  }
};

TEST_F(CoverTypingTest, TypedCoverIsStoredFieldByField) {
  auto brelon = Open(false);
  FillCover(*brelon->Frame_Brelon1);
  EXPECT_EQ(Stored("封面信息", "封面标题, 填报单位, 负责人, 填表人, 报出时间, 联系电话, 手机"),
            (std::vector<std::string>{"2014年离（退）休干部统计表|甲单位|张三|李四|20150110|01088886666|13900001111"}));
  EXPECT_TRUE(Messages().empty());
  Click(brelon->btn_Quit);
  EXPECT_FALSE(brelon->isVisible());
}

// A date that names no day is refused with a message and not stored; the stored date
// stays, and the rest of the cover is stored.
TEST_F(CoverTypingTest, ACoverDateThatNamesNoDayIsRefused) {
  auto brelon = Open(false);
  TFrame_Brelon& cover = *brelon->Frame_Brelon1;
  FillCover(cover);
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {{"2025年13月45日", "20150110"}, {"20251301", "20150110"}, {"abc", "20150110"},
               {"2025年2月29日", "20150110"}, {"2024年2月29日", "20240229"}, {"20250131", "20250131"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    dialogs_.Clear();
    TypeEdit(cover.edt_Time, QString::fromUtf8(c.typed));
    EXPECT_EQ(Stored("封面信息", "报出时间").front(), c.stored);
    const bool refused = std::string(c.stored) == "20150110";
    EXPECT_EQ(CountMessages("‘报出时间’须为有效日期"), refused ? 1u : 0u);
    if (refused) {
      // The edit keeps the text and takes the focus back, to be mended.
      EXPECT_EQ(cover.edt_Time->text(), QString::fromUtf8(c.typed));
      EXPECT_EQ(QApplication::focusWidget(), cover.edt_Time);
    }
  }
}

// A text longer than its column is refused on leaving the edit, naming the field and
// its width; closing then asks, by the button and by the close box, and the cover
// saved before stays.
TEST_F(CoverTypingTest, ATextTooLongForItsFieldIsRefusedAndClosingAsks) {
  {
  auto brelon = Open(false);
  TFrame_Brelon& cover = *brelon->Frame_Brelon1;
  FillCover(cover);
  dialogs_.Clear();
  TypeEdit(cover.edt_UnitName, QString(130, QChar(0x7532)));  // 130 times 甲: 260 bytes
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "“填报单位”最多容纳 255 个字节(127 个汉字)，输入的文字过长，未被接受!");
  EXPECT_EQ(QApplication::focusWidget(), cover.edt_UnitName);
  TypeEdit(cover.edt_UnitLeader, QStringLiteral("王二"));
  // 退出: no second message for the same texts, the question; No keeps the window.
  dialogs_.Answer(MessageAnswer::No);
  Click(brelon->btn_Quit);
  EXPECT_TRUE(brelon->isVisible());
  ASSERT_EQ(Messages().size(), 3u);
  EXPECT_EQ(Messages()[2], "封面未能保存，是否放弃修改并退出？");
  EXPECT_EQ(dialogs_.Messages().back().defaultButton, 1);
  // The name mended, 退出 stores the cover with the new 负责人.
  TypeEdit(cover.edt_UnitName, QStringLiteral("乙单位"));
  Click(brelon->btn_Quit);
  EXPECT_FALSE(brelon->isVisible());
  EXPECT_EQ(Stored("封面信息", "填报单位, 负责人"), (std::vector<std::string>{"乙单位|王二"}));
  }

  // Again with the close box: Yes leaves without saving the refused text.
  auto again = Open(false);
  TFrame_Brelon& second = *again->Frame_Brelon1;
  TypeEdit(second.edt_Reporter, QString(200, QChar(0x4E59)));
  dialogs_.Clear();
  dialogs_.Answer(MessageAnswer::Yes);
  CloseBox(*again);
  EXPECT_FALSE(again->isVisible());
  EXPECT_EQ(Messages(), (std::vector<std::string>{"封面未能保存，是否放弃修改并退出？"}));
  EXPECT_EQ(Stored("封面信息", "填报单位, 负责人, 填表人"), (std::vector<std::string>{"乙单位|王二|李四"}));
}

}  // namespace
