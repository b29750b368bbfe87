#include "platform/qt/QtDialogService.h"

#include <QAbstractButton>
#include <QDir>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QTest>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <gtest/gtest.h>

#include "platform/files/WinPath.h"
#include "platform/qt/QtText.h"
#include "platform/qt/SuitePrinter.h"
#include "platform/qt/tests/ModalDriver.h"
#include "platform/qt/tests/ScreenPicture.h"
#include "platform/qt/tests/ShownTexts.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

using namespace platform;

namespace {

class QtDialogServiceTest : public ::testing::Test {
 protected:
  QtDialogService dialogs;
};

QStringList ButtonTexts(QMessageBox* box) {
  QStringList texts;
  for (QAbstractButton* button : box->buttons()) texts << button->text();
  return texts;
}

QAbstractButton* ButtonWithText(QMessageBox* box, const QString& text) {
  for (QAbstractButton* button : box->buttons())
    if (button->text() == text) return button;
  return nullptr;
}

struct BoxCase {
  MessageButtons buttons;
  int defaultButton;
  QStringList captions;  // in the order they stand
  QString click;         // empty: Esc
  MessageAnswer answer;
};

// Each button set shows its buttons in order with the default one marked, and the
// clicked button, or Esc, gives the answer the programs test for.
TEST_F(QtDialogServiceTest, MessageBoxShowsTheButtonSetAndAnswersTheClickedButton) {
  using A = MessageAnswer;
  const BoxCase cases[] = {
      {MessageButtons::Ok, 0, {"确定"}, "确定", A::Ok},
      {MessageButtons::Ok, 0, {"确定"}, "", A::Ok},
      {MessageButtons::OkCancel, 1, {"确定", "取消"}, "确定", A::Ok},
      {MessageButtons::OkCancel, 0, {"确定", "取消"}, "", A::Cancel},
      {MessageButtons::YesNo, 1, {"是(&Y)", "否(&N)"}, "是(&Y)", A::Yes},
      {MessageButtons::YesNo, 0, {"是(&Y)", "否(&N)"}, "", A::No},
      {MessageButtons::YesNoCancel, 0, {"是(&Y)", "否(&N)", "取消"}, "否(&N)", A::No},
      {MessageButtons::YesNoCancel, 0, {"是(&Y)", "否(&N)", "取消"}, "", A::Cancel},
      {MessageButtons::YesNoNoToAllYesToAll, 0, {"是(&Y)", "否(&N)", "全部否(&O)", "全部是(&A)"},
       "全部是(&A)", A::YesToAll},
      {MessageButtons::YesNoNoToAllYesToAll, 0, {"是(&Y)", "否(&N)", "全部否(&O)", "全部是(&A)"},
       "全部否(&O)", A::NoToAll},
  };
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.captions.join(",").toStdString() + " click " + c.click.toStdString());
    WhenShown<QMessageBox>([&](QMessageBox* box) {
      EXPECT_EQ(ButtonTexts(box), c.captions);
      EXPECT_EQ(box->defaultButton(), ButtonWithText(box, c.captions[c.defaultButton]));
      if (c.click.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Escape);
      } else {
        QAbstractButton* button = ButtonWithText(box, c.click);
        ASSERT_NE(button, nullptr);
        button->click();
      }
    });
    EXPECT_EQ(dialogs.MessageBox(Gbk("文本"), Gbk("标题"), c.buttons, MessageIcon::Warning, c.defaultButton),
              c.answer);
  }
}

// Enter answers with the default button each time a question shows, whatever button
// answered the question before: a clerk's Enter never takes another answer.
TEST_F(QtDialogServiceTest, EnterAnswersTheDefaultButtonEachTime) {
  for (const int defaultButton : {0, 1}) {
    SCOPED_TRACE(defaultButton);
    WhenShown<QMessageBox>([&](QMessageBox* box) {
      QTest::mouseClick(ButtonWithText(box, "取消"), Qt::LeftButton);
    });
    EXPECT_EQ(dialogs.MessageBox(Gbk("是否退出？"), "", MessageButtons::YesNoCancel, MessageIcon::Question, defaultButton),
              MessageAnswer::Cancel);
    WhenShown<QMessageBox>([&](QMessageBox* box) {
      (void)QTest::qWaitForWindowActive(box);
      QApplication::processEvents();
      QWidget* focused = QApplication::focusWidget();
      EXPECT_EQ(focused, box->defaultButton());
      QTest::keyClick(focused ? focused : box, Qt::Key_Return);
    });
    EXPECT_EQ(dialogs.MessageBox(Gbk("是否退出？"), "", MessageButtons::YesNoCancel, MessageIcon::Question, defaultButton),
              defaultButton == 0 ? MessageAnswer::Yes : MessageAnswer::No);
  }
}

// Texts go to the screen as the programs wrote them: GBK converted, CR LF as a line
// break, and never read as markup. One box is saved as a picture for a look.
TEST_F(QtDialogServiceTest, MessageBoxShowsTitleTextAndIcon) {
  QString shownTitle, shownText;
  QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
  Qt::TextFormat format = Qt::AutoText;
  QString fontFamily;
  WhenShown<QMessageBox>([&](QMessageBox* box) {
    shownTitle = box->windowTitle();
    shownText = box->text();
    shownIcon = box->icon();
    format = box->textFormat();
    fontFamily = QFontInfo(box->findChild<QLabel*>("qt_msgbox_label")->font()).family();
    box->grab().save(QStringLiteral(TEST_HELPER_DIR "/message-box.png"));
    ButtonWithText(box, "取消")->click();
  });
  EXPECT_EQ(dialogs.MessageBox(Gbk("\r\n 退出系统吗？<b>x</b> \r\n"), Gbk("系统提示"), MessageButtons::OkCancel,
                               MessageIcon::Warning),
            MessageAnswer::Cancel);
  EXPECT_EQ(shownTitle, "系统提示");
  EXPECT_EQ(shownText, "\n 退出系统吗？<b>x</b> \n");
  EXPECT_EQ(shownIcon, QMessageBox::Warning);
  EXPECT_EQ(format, Qt::PlainText);
  EXPECT_EQ(fontFamily, "Noto Serif CJK SC");
}

// Right after a dialog closed no window is active until the window manager
// activates the next one; a box shown then still stands over a visible window of the
// program, never alone nor over a hidden main window.
TEST_F(QtDialogServiceTest, AMessageBoxAlwaysHasAVisibleOwner) {
  QWidget main;  // hidden, as a main window is while its first dialog is up
  QDialog manager(&main);
  manager.show();
  QApplication::setActiveWindow(nullptr);
  QWidget* owner = &main;
  WhenShown<QMessageBox>([&](QMessageBox* box) {
    owner = box->parentWidget();
    box->buttons().first()->click();
  });
  dialogs.ReportError(Gbk("数据错误"));
  EXPECT_EQ(owner, &manager);
}

// A box stays on the screen with its buttons, whatever its text, a long path wraps
// inside it, and it is wide enough for its title beside the window manager's icon
// and buttons.
TEST_F(QtDialogServiceTest, MessageBoxesFitTheScreenAndTheirTitle) {
  const std::string longPath = "D:\\" + std::string(3000, 'a');
  std::string manyLines;
  for (int i = 0; i < 200; ++i) manyLines += "文件" + std::to_string(i) + "\r\n";
  struct Case {
    const char* what;
    std::string title, text;
    bool cut;
  } cases[] = {
      {"short", "确认", "x", false},
      {"long path", "确认", "无法写入文件“/home/clerk/" + std::string(300, 'y') + "/TOVU_DAT.BAK”", false},
      {"overlong path", "Seltor", "文件夹“" + longPath + "”不存在", true},
      {"many lines", "确认", manyLines, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QRect box, available, button;
    QString text, details;
    int titleWidth = 0;
    bool textInsideItsLabel = false;
    WhenShown<QMessageBox>([&](QMessageBox* shown) {
      const auto* label = shown->findChild<QLabel*>("qt_msgbox_label");
      const QRect wrapped = QFontMetrics(label->font())
                                .boundingRect(QRect(0, 0, label->width(), 1 << 20), Qt::TextWordWrap, label->text());
      textInsideItsLabel = wrapped.width() <= label->width();
      box = shown->geometry();
      available = shown->screen()->availableGeometry();
      QAbstractButton* ok = shown->buttons().first();
      button = QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size());
      text = shown->text();
      details = shown->detailedText();
      titleWidth = QFontMetrics(shown->font()).horizontalAdvance(shown->windowTitle());
      ok->click();
    });
    dialogs.MessageBox(Gbk(c.text), Gbk(c.title), MessageButtons::Ok);
    EXPECT_LE(box.height(), available.height());
    EXPECT_TRUE(available.contains(button)) << button.y() << " " << button.height();
    EXPECT_GE(box.width(), titleWidth + 150);
    EXPECT_LE(box.width(), available.width());
    EXPECT_TRUE(textInsideItsLabel);  // no line runs past the box's edge
    EXPECT_EQ(text.endsWith("……"), c.cut);
    EXPECT_EQ(details, c.cut ? QString::fromStdString(c.text).replace("\r\n", "\n") : QString());
  }
}

// What a user sees of a short refusal and of one naming an overlong path; under a
// real X server with a window manager (xvfb-run) the pictures take the whole screen.
TEST_F(QtDialogServiceTest, RefusalBoxesOnTheScreen) {
  QWidget main;
  main.setWindowTitle("Seltor");
  main.resize(420, 200);
  main.show();
  WaitUntilFramed(&main);
  const std::string longPath = "/home/clerk/" + std::string(60, 'x') + "/" + std::string(900, 'y') + "/TOVU_DAT.BAK";
  const std::pair<const char*, std::string> boxes[] = {
      {"refusal-short", "备份失败！"},
      {"refusal-long", "无法写入文件“" + longPath + "”，未作任何更改"},
      {"refusal-cut", "无法写入文件“" + longPath + std::string(3000, 'z') + "”，未作任何更改"},
  };
  for (const auto& [name, text] : boxes) {
    WhenShown<QMessageBox>([&, name = name](QMessageBox* box) {
      WaitUntilFramed(box);
      const std::string platformName = QApplication::platformName().toStdString();
      SaveScreenPicture(box, std::string(TEST_HELPER_DIR) + "/" + name + (OnADesktop() ? "" : "-" + platformName) + ".png");
      box->buttons().first()->click();
    });
    dialogs.MessageBox(Gbk(text), Gbk("确认"), MessageButtons::Ok, MessageIcon::Error);
  }
}

TEST_F(QtDialogServiceTest, ErrorReportCarriesTheApplicationTitleAndErrorIcon) {
  dialogs.SetApplicationTitle("Lomsys");
  QString title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  WhenShown<QMessageBox>([&](QMessageBox* box) {
    title = box->windowTitle();
    icon = box->icon();
    box->buttons().first()->click();
  });
  dialogs.ReportError(Gbk("数据错误"));
  EXPECT_EQ(title, "Lomsys");
  EXPECT_EQ(icon, QMessageBox::Critical);
}

TEST_F(QtDialogServiceTest, InputBoxReturnsTheTypedTextInGbkOrNothingWhenCancelled) {
  QString prompt, start;
  WhenShown<QInputDialog>([&](QInputDialog* dialog) {
    prompt = dialog->labelText();
    start = dialog->findChild<QLineEdit*>()->text();
    dialog->findChild<QLineEdit*>()->setText("张三");
    dialog->accept();
  });
  EXPECT_EQ(dialogs.InputQuery({Gbk("查找"), Gbk("姓名：    "), Gbk("李四")}), Gbk("张三"));
  EXPECT_EQ(prompt, "姓名：    ");
  EXPECT_EQ(start, "李四");

  WhenShown<QInputDialog>([](QInputDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(dialogs.InputBox(Gbk("查找"), "", Gbk("李四")), Gbk("李四"));
}

TEST_F(QtDialogServiceTest, OpenDialogStartsInTheFolderWithTheFiltersAndGivesAWindowsPath) {
  TempTestFolder folder;
  folder.WriteText("背景.mid", "x");
  FileRequest request;
  request.filter = Gbk("音乐文件(*.mid)|*.mid|所有文件|*.*");
  request.filterIndex = 2;
  request.initialDir = folder.Win("");
  QStringList filters;
  QString selectedFilter, directory;
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    filters = dialog->nameFilters();
    selectedFilter = dialog->selectedNameFilter();
    directory = dialog->directory().absolutePath();
    dialog->selectFile("背景.mid");
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(dialogs.FileDialog(request), folder.Win("背景.mid"));
  // The pattern once, where the description names it already.
  EXPECT_EQ(filters, QStringList({"音乐文件(*.mid)", "所有文件 (*.*)"}));
  EXPECT_EQ(selectedFilter, "所有文件 (*.*)");
  EXPECT_EQ(directory, QString::fromStdString(folder.Path()));

  WhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
  EXPECT_EQ(dialogs.FileDialog(request), std::nullopt);
}

// A pattern matches file names whatever their case, as on the desktops the programs
// come from: "*.XLS" lists a.xls as well as B.XLS.
TEST_F(QtDialogServiceTest, OpenDialogPatternsIgnoreCase) {
  TempTestFolder folder;
  for (const char* name : {"a.xls", "B.XLS", "c.Xls", "d.txt"}) folder.WriteText(name, "x");
  FileRequest request;
  request.filter = Gbk("Excel公用单位定义文件(*.XLS)|*.XLS");
  request.initialDir = folder.Win("");
  QStringList listed;
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    auto* view = dialog->findChild<QAbstractItemView*>("listView");
    ASSERT_NE(view, nullptr);
    const auto rows = [&] { return view->model()->rowCount(view->rootIndex()); };
    // The listing below shows what arrived, whether or not all three rows did in time.
    static_cast<void>(QTest::qWaitFor([&] { return rows() >= 3; }, 5000));
    for (int row = 0; row < rows(); ++row) listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
    dialog->reject();
  });
  dialogs.FileDialog(request);
  listed.sort();
  EXPECT_EQ(listed, QStringList({"B.XLS", "a.xls", "c.Xls"}));
}

// The names of the files of a folder that anyone opened since the watch began.
class OpenedFiles {
 public:
  explicit OpenedFiles(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN);
  }
  ~OpenedFiles() { ::close(fd_); }
  QStringList Names() const {
    QStringList names;
    alignas(inotify_event) char buffer[4096];
    ssize_t length;
    while ((length = ::read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + length;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0 && !(event->mask & IN_ISDIR)) names << QString::fromUtf8(event->name);
        at += sizeof(inotify_event) + event->len;
      }
    }
    return names;
  }

 private:
  int fd_;
};

// Listing a folder reads none of its files: a folder such as /proc holds files whose
// read never returns, and the program would freeze with the dialog. A file whose type
// only its content tells, and a pipe that nobody writes, stand for them (the pipe is
// not listed, as no system file is).
TEST_F(QtDialogServiceTest, FileDialogsListAFolderWithoutReadingItsFiles) {
  TempTestFolder folder;
  folder.WriteText("kmsg", "<6>Linux version");
  folder.WriteText("random.dat", std::string("PK\x03\x04", 4));
  ASSERT_EQ(::mkfifo(folder.Linux("pipe").c_str(), 0600), 0);
  const OpenedFiles opened(folder.Path());
  for (const bool save : {false, true}) {
    SCOPED_TRACE(save ? "save" : "open");
    FileRequest request;
    request.save = save;
    request.initialDir = folder.Win("");
    int listed = 0;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
      auto* view = dialog->findChild<QAbstractItemView*>("listView");
      ASSERT_NE(view, nullptr);
      const auto rows = [&] { return view->model()->rowCount(view->rootIndex()); };
      static_cast<void>(QTest::qWaitFor([&] { return rows() >= 2; }, 5000));
      listed = rows();
      dialog->reject();
    });
    dialogs.FileDialog(request);
    EXPECT_EQ(listed, 2);
    EXPECT_EQ(opened.Names().join(", ").toStdString(), "");
  }
}

TEST_F(QtDialogServiceTest, SaveDialogAddsTheDefaultExtension) {
  TempTestFolder folder;
  FileRequest request;
  request.save = true;
  request.filter = Gbk("统计表定义文件(*.BDY)|*.bdy");
  request.defaultExt = "BDY";
  request.initialDir = folder.Win("");
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    dialog->selectFile("表定义");
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(dialogs.FileDialog(request), folder.Win("表定义.BDY"));
}

TEST_F(QtDialogServiceTest, FolderDialogGivesTheChosenFolder) {
  TempTestFolder folder;
  std::filesystem::create_directory(folder.Linux("备份"));
  QString caption;
  WhenShown<QFileDialog>([&](QFileDialog* dialog) {
    caption = dialog->windowTitle();
    dialog->selectFile(QString::fromStdString(folder.Linux("备份")));
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(dialogs.SelectFolder({Gbk("请选择备份文件目录"), "", folder.Win("")}), folder.Win("备份"));
  EXPECT_EQ(caption, "请选择备份文件目录");
}

// Qt's own dialogs speak Chinese: the folder, save and print dialogs show no English
// button, label or choice (the application loads Qt's Chinese texts).
TEST_F(QtDialogServiceTest, QtsOwnDialogsSpeakChinese) {
  TempTestFolder folder;
  struct Shown {
    const char* dialog;
    QStringList texts;
  };
  std::vector<Shown> shown;
  const auto record = [&](const char* name) {
    WhenModalShown([&, name](QWidget* dialog) {
      shown.push_back({name, ShownTexts(dialog)});
      dialog->close();
    });
  };
  record("folder");
  dialogs.SelectFolder({Gbk("请选择备份文件目录"), "", folder.Win("")});
  record("save");
  FileRequest save;
  save.save = true;
  save.filter = Gbk("Excel 文件(*.xlsx)|*.xlsx");
  save.initialDir = folder.Win("");
  dialogs.FileDialog(save);
  record("print");
  SuitePrinter::Instance().Reset();
  SuitePrinter::Instance().SetPdfFile(folder.Linux("out.pdf"));
  dialogs.Print({});
  ASSERT_EQ(shown.size(), 3u);
  for (const Shown& dialog : shown) {
    SCOPED_TRACE(dialog.dialog);
    EXPECT_GT(dialog.texts.size(), 2);
    // The filter's own words are the program's.
    EXPECT_EQ(EnglishWords(dialog.texts, {"PDF", "Excel", "xlsx"}).join(" | ").toStdString(), "");
  }
}

TEST_F(QtDialogServiceTest, FontDialogSpeaksTheProgramsFontNames) {
  FontSpec initial{Gbk("黑体"), 16, true, false, false, false, 0x0000FF};
  QString family;
  WhenShown<QFontDialog>([&](QFontDialog* dialog) {
    family = dialog->currentFont().family();
    dialog->accept();
  });
  std::optional<FontSpec> chosen = dialogs.ChooseFont({initial});
  EXPECT_EQ(family, "Noto Sans CJK SC");
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, initial);
}

TEST_F(QtDialogServiceTest, PrinterDialogsActOnTheProgramPrinter) {
  SuitePrinter& printer = SuitePrinter::Instance();
  printer.Reset();
  TempTestFolder folder;
  printer.SetPdfFile(folder.Linux("out.pdf"));
  printer.SetPaper(QPageSize::A5);
  printer.SetOrientation(QPageLayout::Landscape);

  WhenShown<QPrintDialog>([](QPrintDialog* dialog) {
    EXPECT_FALSE(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
    dialog->accept();
  });
  EXPECT_TRUE(dialogs.PrinterSetup({}));
  EXPECT_EQ(printer.Paper(), QPageSize::A5);
  EXPECT_EQ(printer.Orientation(), QPageLayout::Landscape);
  EXPECT_EQ(printer.Printer().outputFileName(), QString::fromStdString(folder.Linux("out.pdf")));
  WhenShown<QPrintDialog>([](QPrintDialog* dialog) { dialog->reject(); });
  EXPECT_FALSE(dialogs.PrinterSetup({}));
  EXPECT_EQ(printer.Printer().outputFileName(), QString::fromStdString(folder.Linux("out.pdf")));

  WhenShown<QPrintDialog>([](QPrintDialog* dialog) {
    EXPECT_EQ(dialog->minPage(), 1);
    EXPECT_EQ(dialog->maxPage(), 5);
    EXPECT_TRUE(dialog->testOption(QAbstractPrintDialog::PrintPageRange));
    dialog->findChild<QRadioButton*>("printRange")->setChecked(true);
    dialog->findChild<QSpinBox*>("from")->setValue(2);
    dialog->findChild<QSpinBox*>("to")->setValue(3);
    dialog->accept();
  });
  PrintRequest request;
  request.maxPage = 5;
  request.allowPageRange = true;
  EXPECT_EQ(dialogs.Print(request), (PrintChoice{PrintChoice::Range::Pages, 2, 3, 1}));
  EXPECT_EQ(printer.Printer().outputFileName(), QString::fromStdString(folder.Linux("out.pdf")));
  printer.Reset();
}

}  // namespace
