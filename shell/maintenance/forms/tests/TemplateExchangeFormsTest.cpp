// The five export dialogs and the import list, offscreen: what each shows on opening,
// the colours of ticked rows, the messages of an empty tick list and of a cancelled
// folder question.

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/qt/QtText.h"
#include "platform/qt/TickGrid.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/tests/ProgramWords.h"
#include "platform/text/Gbk.h"
#include "shell/maintenance/TemplateKind.h"
#include "shell/maintenance/forms/Ufrm_ass_importandexport.h"
#include "shell/maintenance/forms/Ufrm_ass_importlist.h"
#include "shell/maintenance/tests/TemplateExchangeFixture.h"

namespace shell {
namespace {

using platform::Gbk;
using platform::Text;
using Strings = std::vector<std::string>;

// The tests loop over TemplateKinds() and use the result without a null check, so a new kind needs
// its case here. With no default label a compiler can warn about a kind left out; the nullptr at
// the end is for a value outside the enumeration.
std::unique_ptr<TemplateExchangeDialog> MakeExchangeDialog(TemplateKind kind) {
  switch (kind) {
    case TemplateKind::FixQuery: return std::make_unique<Tfrm_ASS_FixQueryImportAndExport>(nullptr);
    case TemplateKind::FixSheetOut: return std::make_unique<Tfrm_ASS_FixSheetOutImportAndExport>(nullptr);
    case TemplateKind::ProofreadExpression:
      return std::make_unique<Tfrm_ASS_ProofreadExpressionImportAndExport>(nullptr);
    case TemplateKind::QueryOutFormat: return std::make_unique<Tfrm_ASS_QueryOutFormatImportAndExport>(nullptr);
    case TemplateKind::TJList: return std::make_unique<Tfrm_ASS_TJListImportAndExport>(nullptr);
  }
  return nullptr;
}

// Two templates of every kind in the subsystem database.
void FillExchangeTemplates(testing::TemplateDatabase& db) {
  // q2 is inserted before q1 while XH numbers them 2 and 1, so a list in insertion order can be
  // told from a sorted one. The select-all test relies on this.
  db.Run("INSERT INTO CXTJ_MASTER (FCXTJ_NAME, XH) VALUES ('q2', 2)");
  db.Run("INSERT INTO CXTJ_MASTER (FCXTJ_NAME, XH) VALUES ('q1', 1)");
  db.Run("INSERT INTO CXJG_MASTER (FCXJG_NAME, XH) VALUES ('o1', 1)");
  db.Run("INSERT INTO CXJG_MASTER (FCXJG_NAME, XH) VALUES ('o2', 2)");
  // These three tables are filled through the same two columns. The numbers 1 and 2 matter to the
  // import test, where the imported rows continue with 3 and 4.
  for (const char* table : {"TBLIST", "XHK", "TJLIST"}) {
    db.Run(std::string("INSERT INTO ") + table + " (FNO, FNAME) VALUES ('1', 'a')");
    db.Run(std::string("INSERT INTO ") + table + " (FNO, FNAME) VALUES ('2', 'b')");
  }
}

TEST(TemplateExchangeDialogs, CaptionsColumnsButtonsAndTheFirstRowTick) {
  testing::TemplateDatabase db;
  // The empty pass has to come first: both passes share one database, and the filling is not
  // undone.
  for (const bool filled : {false, true}) {
    if (filled) FillExchangeTemplates(db);
    for (const TemplateKindDescriptor& kind : TemplateKinds()) {
      SCOPED_TRACE(std::string(kind.kindString) + (filled ? " filled" : " empty"));
      // A new dialog for each kind and pass, made after the filling, because the rows and the
      // first tick are checked as they stand at opening.
      const std::unique_ptr<TemplateExchangeDialog> dialog = MakeExchangeDialog(kind.kind);
      EXPECT_EQ(dialog->windowTitle(), Text(kind.caption));
      EXPECT_EQ(dialog->objectName(), kind.formName);
      // Column widths are given in characters: the width of the digit 0 in the dialog's font times
      // the count, plus 8 pixels. With a digit 7 pixels wide, a column of 10 characters is 10 * 7
      // + 8 = 78 pixels.
      const int character = QFontMetrics(dialog->font()).horizontalAdvance(QLatin1Char('0'));
      const auto& columns = dialog->Grid->Model()->Columns();
      // Stops here on another count, since the loop below uses the same index into the kind's own
      // column table.
      ASSERT_EQ(columns.size(), 3u);
      for (size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(columns[i].fieldName, kind.visibleColumns[i].field);
        EXPECT_EQ(columns[i].title, Gbk(kind.visibleColumns[i].title));
        EXPECT_EQ(columns[i].width, kind.visibleColumns[i].width * character + 8);
      }
      EXPECT_EQ(dialog->Rs.RecordCount(), filled ? 2 : 0);
      // The first row is ticked at opening only for the kinds whose descriptor says so, and only
      // when there is a row to tick.
      const size_t ticked = filled && kind.firstRowTicked ? 1 : 0;
      ASSERT_EQ(dialog->Grid->Ticks()->Ticked().size(), ticked);
      if (ticked == 1) {
        EXPECT_TRUE(dialog->Grid->RowTicked(0));
      }
      Strings buttons;
      for (QPushButton* button : {dialog->btn_SelectAll, dialog->btn_UnSelectAll, dialog->btn_Import,
                                  dialog->btn_Export, dialog->btn_Exit})
        buttons.push_back(platform::ToGbk(button->text()));
      EXPECT_EQ(buttons, (Strings{Gbk("全部选中"), Gbk("全部解选"), Gbk("导入"), Gbk("导出"), Gbk("退出")}));
    }
  }
}

// Ticked rows are painted light blue with the tick cells in the button face, except in
// the brief statistics dialog.
TEST(TemplateExchangeDialogs, TickedRowColours) {
  testing::TemplateDatabase db;
  FillExchangeTemplates(db);
  const QColor highlight(216, 239, 238);
  for (const TemplateKind kind : {TemplateKind::FixQuery, TemplateKind::TJList}) {
    const std::unique_ptr<TemplateExchangeDialog> dialog = MakeExchangeDialog(kind);
    // Removes the tick that some kinds set at opening, so the row ticked next is the only one.
    dialog->btn_UnSelectAll->click();
    // Record numbers start at 1 and grid rows at 0, so record 2 is the row read as 1 below.
    dialog->Rs.SetRecNo(2);
    dialog->Grid->Ticks()->TickWithoutAsking();
    // The grid is given a size and shown, and the events are processed, so that the cells have
    // their places before the picture is taken.
    dialog->resize(600, 300);
    dialog->show();
    QApplication::processEvents();
    const QImage image = dialog->Grid->viewport()->grab().toImage();
    // Takes the pixel 3 to the right of and 3 below the cell's top left corner, which is inside
    // the cell and off its edge. The cell positions and the picture both belong to the viewport,
    // so they need no conversion.
    auto colourAt = [&](int row, int column) {
      const QRect cell = dialog->Grid->visualRect(dialog->Grid->model()->index(row, column));
      return image.pixelColor(cell.left() + 3, cell.top() + 3);
    };
    // For TJList the comparisons must come out false: its ticked row shows neither the light blue
    // nor the button colour in the tick cell.
    const bool colours = kind != TemplateKind::TJList;
    EXPECT_EQ(colourAt(1, 2) == highlight, colours);
    EXPECT_EQ(colourAt(1, 1) == highlight, colours);
    // Row 0 is not ticked, so it must not be light blue in either dialog.
    EXPECT_NE(colourAt(0, 2), highlight);
    EXPECT_EQ(colourAt(1, 0) == dialog->Grid->palette().color(QPalette::Button), colours);
    dialog->hide();
  }
}

// Ticks in click order; 全部选中 puts every row in list order, 全部解选 none.
TEST(TemplateExchangeDialogs, SelectAllAndUnselectAll) {
  testing::TemplateDatabase db;
  FillExchangeTemplates(db);
  const std::unique_ptr<TemplateExchangeDialog> dialog = MakeExchangeDialog(TemplateKind::FixQuery);
  dialog->btn_SelectAll->click();
  Strings names;
  // Each tick is a bookmark, not a row number, so the dataset is moved to it before the name is
  // read. The names come as q1, q2 although q2 was inserted first.
  for (const platform::TBookmark& bookmark : dialog->Grid->Ticks()->Ticked()) {
    dialog->Rs.GotoBookmark(bookmark);
    names.push_back(dialog->Rs.FieldByName("FCXTJ_NAME")->AsString());
  }
  EXPECT_EQ(names, (Strings{"q1", "q2"}));
  dialog->btn_UnSelectAll->click();
  EXPECT_TRUE(dialog->Grid->Ticks()->Ticked().empty());
}

// Nothing ticked: the kind's message and no folder question; a cancelled folder
// question: nothing more.
TEST(TemplateExchangeDialogs, NothingTickedAndACancelledFolder) {
  testing::TemplateDatabase db;
  FillExchangeTemplates(db);
  for (const TemplateKindDescriptor& kind : TemplateKinds()) {
    SCOPED_TRACE(kind.kindString);
    const std::unique_ptr<TemplateExchangeDialog> dialog = MakeExchangeDialog(kind.kind);
    // Some kinds open with the first row ticked; without this click their export would go on to
    // the folder question.
    dialog->btn_UnSelectAll->click();
    dialog->btn_Export->click();
    // Questions() records messages and folder questions together, so a size of 1 shows that the
    // message was the only thing asked. std::get throws if that one entry is of another type.
    const std::vector<platform::DialogQuestion> asked = db.shell.dialogs.Questions();
    ASSERT_EQ(asked.size(), 1u);
    const auto& message = std::get<platform::MessageRequest>(asked[0]);
    EXPECT_EQ(message.text, Gbk(kind.nothingTicked));
    EXPECT_EQ(message.caption, Gbk("确认"));
    EXPECT_EQ(message.icon, platform::MessageIcon::None);
    // Empties the record so that the count for the next button starts from zero.
    db.shell.dialogs.Clear();

    dialog->btn_SelectAll->click();
    for (QPushButton* button : {dialog->btn_Export, dialog->btn_Import}) {
      // An empty optional stands for the user cancelling. It is queued anew for each button,
      // because each click asks once. One question in the record then means that no message
      // followed the cancelled one.
      db.shell.dialogs.AnswerFolder(std::nullopt);
      button->click();
      const std::vector<platform::DialogQuestion> questions = db.shell.dialogs.Questions();
      ASSERT_EQ(questions.size(), 1u);
      EXPECT_EQ(std::get<platform::FolderRequest>(questions[0]).caption, Gbk("请选择您需转换数据库所在的目录:"));
      EXPECT_EQ(std::get<platform::FolderRequest>(questions[0]).root, "");
      db.shell.dialogs.Clear();
    }
  }
}

// 导出 writes the folder and says so; a folder that cannot hold tables gives the kind's
// own message. The import list shows three columns, asks for a tick, and 取消 writes
// nothing; a kind string it does not know lists nothing.
TEST(TemplateImportList, ExportThenTheListsColumnsMessagesAndCancel) {
  testing::TemplateDatabase db;
  FillExchangeTemplates(db);
  std::filesystem::create_directories(db.shell.temp.Linux("exchange"));
  const std::string folder = db.shell.temp.Win("exchange");
  const TemplateKindDescriptor& kind = KindDescriptor(TemplateKind::FixSheetOut);
  {
    // The dialog lives only in this block, so it is gone before the import list is opened on the
    // folder it wrote.
    const std::unique_ptr<TemplateExchangeDialog> dialog = MakeExchangeDialog(kind.kind);
    dialog->btn_SelectAll->click();
    // A "folder" below a plain file cannot hold tables, even for root.
    db.shell.temp.WriteText("plain.txt", "x");
    db.shell.dialogs.AnswerFolder(db.shell.temp.Win("plain.txt") + "\\exchange");
    dialog->btn_Export->click();
    EXPECT_EQ(db.TakeMessages(), Strings{Gbk("创建TBList表出错！")});
    // The rows are not ticked again after the failed export, so this success also shows that the
    // failure left the ticks in place.
    db.shell.dialogs.AnswerFolder(folder);
    dialog->btn_Export->click();
    EXPECT_EQ(db.TakeMessages(), Strings{Gbk("固定表格输出模板导出成功！")});

    // 导入 from a folder whose table is random bytes: refused in the program's words,
    // naming the folder, and the dialog goes on.
    std::string table;
    // The name is compared in upper case because the Linux file system tells cases apart, and the
    // test does not depend on the case in which the table file was written.
    for (const auto& entry : std::filesystem::directory_iterator(db.shell.temp.Linux("exchange")))
      if (platform::GbkUpperAscii(entry.path().filename().string()) == "TBLIST.DB") table = entry.path().string();
    ASSERT_FALSE(table.empty());
    // The temp helpers take a path relative to their folder, so the folder and the slash after it
    // are cut off. With "/tmp/x" (6 characters), "/tmp/x/exchange/TBLIST.DB" is cut at 7 and gives
    // "exchange/TBLIST.DB".
    const std::string exported = db.shell.temp.ReadText(table.substr(db.shell.temp.Path().size() + 1));
    std::string random(exported.size(), '\0');
    // The bytes follow a fixed rule, so each run sees the same damage: 7, 138, 18 and so on,
    // repeating after 251 bytes. The length stays that of the real table, so only the content is
    // wrong.
    for (size_t i = 0; i < random.size(); ++i) random[i] = static_cast<char>((i * 131 + 7) % 251);
    db.shell.temp.WriteText(table.substr(db.shell.temp.Path().size() + 1), random);
    // Drops what was recorded so far, so that the report counted below belongs to this import.
    db.shell.dialogs.Clear();
    db.shell.dialogs.AnswerFolder(folder);
    dialog->btn_Import->click();
    ASSERT_EQ(db.shell.dialogs.ErrorReports().size(), 1u);
    EXPECT_EQ(platform::tests::NotInProgramWords(db.shell.dialogs.ErrorReports()[0],
                                                 platform::Utf8ToGbk(db.shell.temp.Linux("exchange"))), "");
    // Puts the exported bytes back before the dialog is used again. The export that follows
    // succeeds, which shows the dialog still works after the refused import, and leaves the table
    // that the import list reads below.
    db.shell.temp.WriteText(table.substr(db.shell.temp.Path().size() + 1), exported);
    db.shell.dialogs.Clear();
    dialog->btn_SelectAll->click();
    db.shell.dialogs.AnswerFolder(folder);
    dialog->btn_Export->click();
    EXPECT_EQ(db.TakeMessages(), Strings{Gbk("固定表格输出模板导出成功！")});
  }

  Tfrm_ASS_ImportList list(nullptr, "TBLIST", folder);
  EXPECT_EQ(list.windowTitle(), Text("导入代码"));
  const int character = QFontMetrics(list.font()).horizontalAdvance(QLatin1Char('0'));
  const auto& columns = list.Grid->Model()->Columns();
  // The columns are indexed directly below, so another count ends the test here.
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0].fieldName, "Selected");
  EXPECT_EQ(columns[1].fieldName, "FNO");
  EXPECT_EQ(columns[2].fieldName, "FNAME");
  EXPECT_EQ((Strings{columns[0].title, columns[1].title, columns[2].title}),
            (Strings{Gbk("请选择"), Gbk("编号"), Gbk("名称")}));
  // The same rule as in the export dialogs: characters times the digit width, plus 8. With a digit
  // of 7 pixels this column is 78 wide and the name column 36 * 7 + 8 = 260.
  EXPECT_EQ(columns[0].width, 10 * character + 8);
  EXPECT_EQ(columns[2].width, 36 * character + 8);
  EXPECT_EQ(list.RsTBList.RecordCount(), 2);
  list.btn_Ok->click();
  EXPECT_EQ(db.TakeMessages(), Strings{Gbk("请选择要导入的项目")});
  // 0 is also QDialog::Rejected and the value before any close, so this says only that the OK
  // without a tick did not accept.
  EXPECT_EQ(list.result(), 0);
  list.btn_SelectAll->click();
  EXPECT_EQ(list.Grid->Ticks()->Ticked().size(), 2u);
  list.btn_Cancel->click();
  EXPECT_EQ(list.result(), QDialog::Rejected);
  // An import would have added rows after 1 and 2, so the unchanged pair shows that cancelling
  // wrote nothing although both rows were ticked.
  EXPECT_EQ(db.Rows("select * from TBLIST", {"FNO"}), (Strings{"1", "2"}));

  // The kind string is matched with its case: "tblist" is not "TBLIST". The dataset then stays
  // closed, and OK meets an empty tick list and gives the usual message without importing.
  Tfrm_ASS_ImportList unknown(nullptr, "tblist", folder);
  EXPECT_FALSE(unknown.RsTBList.Active());
  unknown.btn_Ok->click();
  EXPECT_EQ(db.TakeMessages(), Strings{Gbk("请选择要导入的项目")});
  EXPECT_EQ(db.Rows("select * from TBLIST", {"FNO"}), (Strings{"1", "2"}));
}

// 导入 on the export dialog: the list imports the ticked rows and the dialog lists them.
TEST(TemplateImportList, TheExportDialogListsWhatWasImported) {
  testing::TemplateDatabase db;
  FillExchangeTemplates(db);
  std::filesystem::create_directories(db.shell.temp.Linux("exchange"));
  const std::string folder = db.shell.temp.Win("exchange");
  const std::unique_ptr<TemplateExchangeDialog> dialog = MakeExchangeDialog(TemplateKind::ProofreadExpression);
  dialog->btn_SelectAll->click();
  db.shell.dialogs.AnswerFolder(folder);
  dialog->btn_Export->click();
  // Drops the export's success message, so the list compared at the end holds the import's message
  // alone.
  db.TakeMessages();
  // Set before btn_Import is clicked, because the import list is modal and that click returns only
  // after it closes. The list must carry the kind string of the dialog that opened it, here "XHK".
  platform::WhenModalShown([](QWidget* modal) {
    auto* list = dynamic_cast<Tfrm_ASS_ImportList*>(modal);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Kind(), "XHK");
    list->btn_SelectAll->click();
    list->btn_Ok->click();
  });
  db.shell.dialogs.AnswerFolder(folder);
  dialog->btn_Import->click();
  EXPECT_EQ(db.TakeMessages(), Strings{Gbk("校核表达式导入成功！")});
  // Two rows of its own and two imported: the dialog has read its table again after the import
  // list closed.
  EXPECT_EQ(dialog->Rs.RecordCount(), 4);
  // The imported rows had the numbers 1 and 2, which are taken, so they are added as 3 and 4 with
  // their names kept, and the existing rows are not overwritten.
  EXPECT_EQ(db.Rows("select * from XHK order by FNO", {"FNO", "FNAME"}), (Strings{"1|a", "2|b", "3|a", "4|b"}));
}

}  // namespace
}  // namespace shell
