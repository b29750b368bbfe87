/*
 * Drives the text editor form with real key presses, button clicks and screen grabs, then compares
 * the GBK bytes the form holds, the text on screen and the files it writes. The fixture shows the
 * form and focuses its editor before each test, because the keys are sent to that widget. File,
 * message, print and font questions go to a scripted dialog service, so an answer has to be queued
 * before the click that asks for it.
 */
#include "stats/forms/Tbdyedit.h"

#include <QApplication>
#include <QRadioButton>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextEdit>

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/tests/CommandOutput.h"

#include "platform/text/Gbk.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/files/WinPath.h"
#include "platform/qt/SuitePrinter.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/qt/tests/WindowWaits.h"

using namespace stats;
using platform::Gbk;

namespace {

using platform::tests::CommandOutput;

class TbdyeditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form.show();
    QApplication::setActiveWindow(&form);
    // A fatal failure here makes gtest skip the test body, so no test runs against a window that
    // never became active.
    ASSERT_TRUE(platform::WaitUntilActive(&form));
    form.editor->setFocus();
  }
  void Keys(std::initializer_list<int> keys, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    for (int key : keys) QTest::keyClick(form.editor, static_cast<Qt::Key>(key), modifiers);
  }
  // Converted to UTF-8 so that expected texts can be plain literals. Line ends stay \r\n here,
  // while ScreenText() gets \n from the editor.
  std::string Shown() const { return platform::GbkToUtf8(form.BdyText()); }
  std::string ScreenText() const { return form.editor->toPlainText().toStdString(); }

  platform::TempTestFolder folder;
  platform::ScriptedDialogService dialogs;
  // Declared after the service it refers to and before the form, so it is in place when the form
  // is built and is destroyed only after it.
  platform::ScopedDialogService scope{dialogs};
  Tbdyedit form;
};

// A vertical box line over several lines is drawn solid, not as a dash per line.
TEST_F(TbdyeditTest, VerticalLinesJoinFromLineToLine) {
  form.SetLines({Gbk("┌─┐"), Gbk("│  │"), Gbk("│  │"), Gbk("└─┘")});
  QApplication::processEvents();
  const QImage image = form.editor->viewport()->grab().toImage();
  const QTextBlock second = form.editor->document()->findBlockByNumber(1);
  const QTextBlock third = form.editor->document()->findBlockByNumber(2);
  const QRectF first = form.editor->document()->documentLayout()->blockBoundingRect(second);
  const QRectF last = form.editor->document()->documentLayout()->blockBoundingRect(third);
  // Block rectangles are in document coordinates and the grabbed image in viewport ones; the
  // scroll position is the difference.
  const int offset = -form.editor->verticalScrollBar()->value();
  const int top = static_cast<int>(first.top()) + offset, bottom = static_cast<int>(last.bottom()) + offset;
  ASSERT_GT(bottom, top);
  // The bar's column: the first inked one across the middle of the second line.
  const int middle = (top + static_cast<int>(first.bottom()) + offset) / 2;
  // Stays -1 when no dark pixel turns up in the first 30 columns; the assertion below then stops
  // the test before that value is used as an x coordinate.
  int bar = -1;
  for (int x = 0; x < 30 && bar < 0; ++x)
    if (qGray(image.pixel(x, middle)) < 230) bar = x;
  ASSERT_GE(bar, 0) << "no bar drawn";
  // From the middle of the second line to the middle of the third, across their joint.
  for (int y = middle; y < (static_cast<int>(last.top()) + bottom) / 2; ++y) EXPECT_LT(qGray(image.pixel(bar, y)), 230) << "gap at y " << y;
}

TEST_F(TbdyeditTest, ArrowKeysDrawInTheChosenMode) {
  EXPECT_TRUE(form.Button1->isChecked());
  form.Button2->click();
  // Five presses leave five glyphs: three dashes, the corner where the direction turns, and one
  // bar. The caret ends on the third line, padded with six blanks because the three dashes before
  // the corner take two bytes each.
  Keys({Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Down});
  EXPECT_EQ(Shown(), "───┐\r\n      │\r\n      ");
  EXPECT_EQ(ScreenText(), "───┐\n      │\n      ");
  // 不画线: the arrows only move the caret.
  form.Button1->click();
  Keys({Qt::Key_Up, Qt::Key_Left});
  EXPECT_EQ(Shown(), "───┐\r\n      │\r\n      ");
  EXPECT_EQ(form.text().caretLine(), 1);
  EXPECT_EQ(form.text().caretColumn(), 5);
}

TEST_F(TbdyeditTest, F9AndTheColumnKeys) {
  form.SetBdyText(Gbk("表名\r\n┌──┬──┐\r\n│abcd│efgh│\r\n└──┴──┘"));
  form.SetCaret(2, 6);
  Keys({Qt::Key_F6});
  EXPECT_EQ(Shown(), "表名\r\n┌───┬──┐\r\n│abcd  │efgh│\r\n└───┴──┘");
  Keys({Qt::Key_F6}, Qt::ShiftModifier);
  EXPECT_EQ(Shown(), "表名\r\n┌──┬──┐\r\n│abcd│efgh│\r\n└──┴──┘");
  // Byte 2 lies just after 表, so F9 takes away 名, both bytes of it, and leaves the line break.
  form.SetCaret(0, 2);
  Keys({Qt::Key_F9});
  EXPECT_EQ(Shown(), "表\r\n┌──┬──┐\r\n│abcd│efgh│\r\n└──┴──┘");
}

// Typing changes only its own line: the others keep their bytes, invalid GBK too,
// and an unchanged text saves byte for byte.
TEST_F(TbdyeditTest, UntouchedLinesKeepTheirBytesUpToTheSavedFile) {
  // The first line is nine bytes long. 0x81 followed by a blank is no GBK pair and 0xFF is no lead
  // byte, so a trip through Unicode would not bring them back.
  const std::string text = std::string("\x81 lone\xFF\r\n", 9) + Gbk(".宾栏\r\n│ 表 │  \r\n.结束\r\n");
  form.SetBdyText(text);
  // The answer has no extension, yet the file is expected as t1.BDY: saving adds it.
  const std::string path = folder.Win("t1");
  dialogs.AnswerFile(path);
  form.SaveAsClick();
  EXPECT_EQ(folder.ReadText("t1.BDY"), text);
  form.SetCaret(1, 0);
  QTest::keyClicks(form.editor, "x");
  EXPECT_EQ(form.BdyText(), std::string("\x81 lone\xFF\r\n", 9) + Gbk("x.宾栏\r\n│ 表 │  \r\n.结束\r\n"));
}

TEST_F(TbdyeditTest, SaveAsAsksBeforeReplacingAFile) {
  folder.WriteText("old.BDY", "old");
  form.SetBdyText("new");
  struct Case {
    platform::MessageAnswer answer;
    const char* expected;
  };
  // Yes comes last because it replaces the file; the two refusals need the old content still in
  // place.
  for (const Case& c : {Case{platform::MessageAnswer::No, "old"}, Case{platform::MessageAnswer::Cancel, "old"},
                        Case{platform::MessageAnswer::Yes, "new"}}) {
    // Forgets the previous round, so the count of one message below belongs to this save alone.
    dialogs.Clear();
    dialogs.AnswerFile(folder.Win("old.BDY"));
    dialogs.Answer(c.answer);
    form.SaveAsClick();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    // The file is named as the user knows it, not in the inner form.
    EXPECT_EQ(dialogs.Messages()[0].text, Gbk("覆盖文件 ") + folder.Linux("old.BDY") + " ?");
    EXPECT_EQ(dialogs.Messages()[0].buttons, platform::MessageButtons::YesNoCancel);
    EXPECT_EQ(folder.ReadText("old.BDY"), c.expected);
  }
  // A file that cannot be written is named as the user knows it.
  dialogs.Clear();
  // The folder none does not exist, so the file cannot be created. The path goes in with a
  // backslash and must come back in the error in Linux form.
  dialogs.AnswerFile(folder.Win("none\\new.BDY"));
  try {
    form.SaveAsClick();
    ADD_FAILURE() << "no refusal";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(error.what(), Gbk("无法建立文件：") + folder.Linux("none/new.BDY"));
  }
}

TEST_F(TbdyeditTest, PrintsTheTextTitled) {
  const std::string pdf = folder.Linux("print.pdf");
  // The printer is one shared instance, so it is reset before and after the job to keep this PDF
  // target out of other tests.
  platform::SuitePrinter::Instance().Reset();
  platform::SuitePrinter::Instance().SetPdfFile(pdf);
  form.SetBdyText(Gbk(".表名\r\n离退休人员基本情况\r\n.结束"));
  dialogs.AnswerPrint(platform::PrintChoice{});
  form.PrintClick();
  platform::SuitePrinter::Instance().Reset();
  // Questions of all kinds share one list of variants; get_if gives null when the first one is not
  // a print request.
  const auto* request = std::get_if<platform::PrintRequest>(&dialogs.Questions().at(0));
  ASSERT_NE(request, nullptr);
  EXPECT_TRUE(request->allowPageRange && request->allowSelection);
  // Reads the finished PDF with the external pdftotext and pdfinfo tools, which must be installed:
  // the first shows the page text, the second the document's properties.
  EXPECT_NE(CommandOutput("pdftotext '" + pdf + "' -").find("离退休人员基本情况"), std::string::npos);
  EXPECT_NE(CommandOutput("pdfinfo '" + pdf + "'").find("表定义"), std::string::npos);
}

TEST_F(TbdyeditTest, FontDialogFontGoesToTheSelection) {
  form.SetBdyText("abc");
  platform::FontSpec chosen;
  chosen.name = Gbk("黑体");
  chosen.pointSize = 14;
  chosen.bold = true;
  dialogs.AnswerFont(chosen);
  form.editor->selectAll();
  form.FontClick();
  const auto* request = std::get_if<platform::FontRequest>(&dialogs.Questions().at(0));
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->initial.name, Gbk("宋体"));
  // textCursor() returns a copy, so moving it leaves the editor's selection alone. charFormat()
  // describes the character before the cursor, which at position 1 is the a.
  QTextCursor cursor = form.editor->textCursor();
  cursor.setPosition(1);
  EXPECT_TRUE(cursor.charFormat().font().bold());
  EXPECT_EQ(cursor.charFormat().font().pointSize(), 14);
  // The font is display only and must not reach the text that is saved.
  EXPECT_EQ(form.BdyText(), "abc");
}

// What the user sees: a drawn table in the editor, saved for a look.
TEST_F(TbdyeditTest, Screenshot) {
  form.SetBdyText(Gbk(".表名\r\n离退休干部基本情况\r\n\r\n.宾栏\r\n"));
  form.SetCaret(4, 0);
  form.Button2->click();
  for (int i = 0; i < 6; ++i) Keys({Qt::Key_Right});
  Keys({Qt::Key_Down, Qt::Key_Down, Qt::Key_Left});
  form.Button3->click();
  // These five presses give two heavy strokes, to the left of the light one drawn by the single
  // Left before the mode changed.
  for (int i = 0; i < 5; ++i) Keys({Qt::Key_Left});
  // Leftwards over blanks the caret steps one byte, onto an odd column, so every other
  // press only moves.
  EXPECT_EQ(Shown(), ".表名\r\n离退休干部基本情况\r\n\r\n.宾栏\r\n──────┐\r\n            │\r\n      ━━─  ");
  const QImage image = form.grab().toImage();
  EXPECT_TRUE(image.save(QString::fromStdString(std::string(TEST_HELPER_DIR) + "/bdyedit.png")));
}

}  // namespace
