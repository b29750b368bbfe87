/*
 * Puts a scripted service behind Dialogs(), queues answers for it, asks questions as a program
 * would, and then compares both the answers returned and the requests recorded. An answer has to
 * be queued before its question is asked, and has to fit it. Further tests run without the
 * scripted service: they cover the behaviour when none is installed, the answers that belong to a
 * set of buttons, and the reading and labelling of file filters.
 */
#include "platform/dialogs/DialogService.h"

#include <gtest/gtest.h>

#include "platform/dialogs/FileFilter.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/text/Gbk.h"

using namespace platform;

namespace {

// The order of the members matters: use refers to dialogs, so it is built after it and destroyed
// before it. gtest builds a new fixture for each test, so no answers or records carry over.
class DialogServiceTest : public ::testing::Test {
 protected:
  ScriptedDialogService dialogs;
  ScopedDialogService use{dialogs};
};

TEST_F(DialogServiceTest, ProgramsReachTheInstalledServiceAndItRecordsTheQuestions) {
  dialogs.Answer(MessageAnswer::Cancel);
  const std::string text = Gbk("\r\n 是否保存修改的表定义文件? \r\n");
  const std::string caption = Gbk("系统提示");
  EXPECT_EQ(Dialogs().MessageBox(text, caption, MessageButtons::OkCancel, MessageIcon::Warning, 1),
            MessageAnswer::Cancel);
  // The list is kept in a local variable because asked refers into it below.
  std::vector<MessageRequest> messages = dialogs.Messages();
  ASSERT_EQ(messages.size(), 1u);
  const MessageRequest& asked = messages[0];
  EXPECT_EQ(asked.text, text);
  EXPECT_EQ(asked.caption, caption);
  EXPECT_EQ(asked.buttons, MessageButtons::OkCancel);
  EXPECT_EQ(asked.icon, MessageIcon::Warning);
  EXPECT_EQ(asked.defaultButton, 1);
  EXPECT_FALSE(asked.errorReport);
  // Nothing is left in the queue, so the answer given at the start was the one used.
  EXPECT_EQ(dialogs.UnusedAnswers(), 0u);
}

TEST_F(DialogServiceTest, AnswersAreTakenInOrderByKind) {
  // The seven answers are queued in the order in which the questions below are asked, one of each
  // kind.
  dialogs.AnswerInput(Gbk("张三"));
  dialogs.AnswerFile("D:\\Music\\Bg.MID");
  dialogs.AnswerFolder(std::nullopt);
  dialogs.AnswerFont(FontSpec{Gbk("黑体"), 16, true});
  dialogs.AnswerPrinterSetup(true);
  dialogs.AnswerPrint(PrintChoice{PrintChoice::Range::Pages, 2, 3, 1});
  dialogs.Answer(MessageAnswer::YesToAll);

  EXPECT_EQ(Dialogs().InputBox(Gbk("查找"), Gbk("姓名：    "), "x"), Gbk("张三"));
  FileRequest open;
  open.filter = Gbk("音乐文件(*.mid)|*.mid");
  EXPECT_EQ(Dialogs().FileDialog(open), "D:\\Music\\Bg.MID");
  // For a folder or file question an empty optional is itself the answer, meaning that the user
  // cancelled.
  EXPECT_EQ(Dialogs().SelectFolder({}), std::nullopt);
  EXPECT_EQ(Dialogs().ChooseFont({})->name, Gbk("黑体"));
  EXPECT_TRUE(Dialogs().PrinterSetup({}));
  EXPECT_EQ(Dialogs().Print({})->fromPage, 2);
  EXPECT_EQ(Dialogs().MessageBox("dup", "", MessageButtons::YesNoNoToAllYesToAll),
            MessageAnswer::YesToAll);
  // Questions holds the different request types in one list in the order asked. std::get throws if
  // the entry is of another type, so the two lines below also check that the input box came first
  // and the file dialog second.
  ASSERT_EQ(dialogs.Questions().size(), 7u);
  EXPECT_EQ(std::get<FileRequest>(dialogs.Questions()[1]).filter, open.filter);
  EXPECT_EQ(std::get<InputRequest>(dialogs.Questions()[0]).prompt, Gbk("姓名：    "));
}

TEST_F(DialogServiceTest, CancelledInputBoxGivesTheDefault) {
  // Unlike the file and folder dialogs, an input box returns a plain string, so a cancel cannot be
  // told from an unchanged default.
  dialogs.AnswerInput(std::nullopt);
  EXPECT_EQ(Dialogs().InputBox("c", "p", "old"), "old");
}

TEST_F(DialogServiceTest, OkBoxesAndErrorReportsNeedNoAnswer) {
  // ShowMessage takes no caption, so the recorded one comes from this title.
  dialogs.SetApplicationTitle("Lomsys");
  Dialogs().ShowMessage(Gbk("套表编号为空,请运行套表维护!"));
  Dialogs().ReportError("bad value");
  ASSERT_EQ(dialogs.Messages().size(), 2u);
  EXPECT_EQ(dialogs.Messages()[0].caption, "Lomsys");
  EXPECT_EQ(dialogs.Messages()[0].icon, MessageIcon::None);
  EXPECT_EQ(dialogs.Messages()[1].icon, MessageIcon::Error);
  // An error report is recorded twice: among the messages, with the error icon, and here as bare
  // text.
  EXPECT_EQ(dialogs.ErrorReports(), std::vector<std::string>{"bad value"});
}

// A question the test did not expect fails loudly instead of being answered by
// chance, and is still recorded.
TEST_F(DialogServiceTest, UnexpectedQuestionsThrow) {
  // Three ways to be unexpected follow: no answer queued at all, a file answer for an input box,
  // and a Yes for a box that has just OK and Cancel.
  EXPECT_THROW(Dialogs().MessageBox("t", "c", MessageButtons::YesNo), UnexpectedDialog);
  dialogs.AnswerFile("x");
  EXPECT_THROW(Dialogs().InputBox("c", "p", ""), UnexpectedDialog);
  // This also drops the questions recorded so far, which is why one is counted at the end although
  // three were asked.
  dialogs.Clear();
  dialogs.Answer(MessageAnswer::Yes);
  EXPECT_THROW(Dialogs().MessageBox("t", "c", MessageButtons::OkCancel), UnexpectedDialog);
  EXPECT_EQ(dialogs.Questions().size(), 1u);
}

// A plain TEST without the fixture, so no service is installed. It also relies on the fixture
// having taken its own service away again after the earlier tests.
TEST(DialogServiceDefault, WithoutAServiceEveryQuestionIsCancelled) {
  EXPECT_EQ(Dialogs().MessageBox("t", "c", MessageButtons::YesNoCancel), MessageAnswer::Cancel);
  // Two buttons without a Cancel: No stands in for it, as in the escape column of the table below.
  EXPECT_EQ(Dialogs().MessageBox("t", "c", MessageButtons::YesNo), MessageAnswer::No);
  EXPECT_EQ(Dialogs().FileDialog({}), std::nullopt);
  EXPECT_FALSE(Dialogs().PrinterSetup({}));
}

TEST(MessageButtons, AnswersAndEscape) {
  using A = MessageAnswer;
  // Answers are listed in button order. Escape gives Cancel where there is one, otherwise No, and
  // OK when that is the sole button.
  struct Case {
    MessageButtons buttons;
    std::vector<A> answers;
    A escape;
  } cases[] = {
      {MessageButtons::Ok, {A::Ok}, A::Ok},
      {MessageButtons::OkCancel, {A::Ok, A::Cancel}, A::Cancel},
      {MessageButtons::YesNo, {A::Yes, A::No}, A::No},
      {MessageButtons::YesNoCancel, {A::Yes, A::No, A::Cancel}, A::Cancel},
      {MessageButtons::YesNoNoToAllYesToAll, {A::Yes, A::No, A::NoToAll, A::YesToAll}, A::No},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ButtonAnswers(c.buttons), c.answers);
    EXPECT_EQ(EscapeAnswer(c.buttons), c.escape);
  }
  // These numbers are those of the Win32 constants IDOK, IDYES and IDNO.
  EXPECT_EQ(static_cast<int>(A::Ok), 1);
  EXPECT_EQ(static_cast<int>(A::Yes), 6);
  EXPECT_EQ(static_cast<int>(A::No), 7);
}

TEST(FileFilter, ParsesDescriptionsAndPatternLists) {
  struct Case {
    std::string filter;
    std::vector<FileFilter> parsed;
  } cases[] = {
      {"", {}},
      {Gbk("音乐文件(*.mid)|*.mid"), {{Gbk("音乐文件(*.mid)"), {"*.mid"}}}},
      {Gbk("统计表定义文件(*.BDY)|*.bdy|所有文件|*.*"),
       {{Gbk("统计表定义文件(*.BDY)"), {"*.bdy"}}, {Gbk("所有文件"), {"*.*"}}}},
      {"Pictures|*.jpg;*.bmp;", {{"Pictures", {"*.jpg", "*.bmp"}}}},
      // A description left without patterns at the end is dropped.
      {Gbk("Excel表定义文件(*.XLS)|*.xls所有文件|*.*"),
       {{Gbk("Excel表定义文件(*.XLS)"), {Gbk("*.xls所有文件")}}}},
  };
  // Bars separate descriptions and pattern lists in turn, and semicolons separate patterns, with
  // an empty one after a last semicolon ignored. In the last case a bar is missing before "所有文件",
  // so that text sticks to "*.xls" as one pattern and "*.*" becomes a description with no
  // patterns.
  for (const Case& c : cases) EXPECT_EQ(ParseFileFilter(c.filter), c.parsed) << GbkToUtf8(c.filter);
}

}  // namespace

namespace {

// The dialog shows each filter's patterns once, where it reads them from.
TEST(FileFilter, LabelsNameThePatternsOnce) {
  // Closing brackets that name the same patterns, whatever their case or separators, are rewritten
  // in place with the filter's own spelling: "(*.BDY)" becomes "(*.bdy)". Otherwise the patterns
  // are added in new brackets after a space.
  struct Case {
    FileFilter filter;
    const char* label;
  } cases[] = {
      {{Gbk("Excel 文件(*.xlsx)"), {"*.xlsx"}}, "Excel 文件(*.xlsx)"},
      {{Gbk("统计表定义文件(*.BDY)"), {"*.bdy"}}, "统计表定义文件(*.bdy)"},
      {{Gbk("图象文件(*.jpg;*.jpeg;*.bmp;*.png)"), {"*.jpg", "*.jpeg", "*.bmp", "*.png"}},
       "图象文件(*.jpg *.jpeg *.bmp *.png)"},
      {{Gbk("所有文件"), {"*.*"}}, "所有文件 (*.*)"},
      {{"Pictures", {"*.jpg", "*.bmp"}}, "Pictures (*.jpg *.bmp)"},
      // Brackets naming other patterns are part of the description.
      {{Gbk("旧表(*.XLS)"), {"*.xls", "*.xlsx"}}, "旧表(*.XLS) (*.xls *.xlsx)"},
      {{Gbk("说明(第一版)"), {"*.txt"}}, "说明(第一版) (*.txt)"},
  };
  for (const Case& c : cases) EXPECT_EQ(GbkToUtf8(FilterLabel(c.filter)), c.label) << GbkToUtf8(c.filter.description);
}

}  // namespace
