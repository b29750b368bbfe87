// The backup list, the copy form and the clearing forms driven from the main window's
// menu items through their widgets: one tick to restore, many to delete, the name
// read-only in a restore, a refused name keeping the form open, and the search of the
// report sets to clear.
#include <gtest/gtest.h>

#include <QAction>
#include <QDate>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/sql/TKORVELTable.h"
#include "platform/text/Gbk.h"
#include "platform/dataset/TField.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinPath.h"
#include "platform/qt/QtText.h"
#include "platform/qt/tests/ModalDriver.h"
#include "stats/BackupRestore.h"
#include "stats/forms/Tbackup_restore.h"
#include "stats/forms/Tclear.h"
#include "stats/forms/Tdhk.h"
#include "stats/forms/Tlists2.h"
#include "stats/forms/Ttbdatadele.h"
#include "stats/forms/tests/MainWindowFixture.h"
#include "stats/tests/CatalogueRows.h"
#include "stats/tests/HoldingChild.h"

using namespace stats;
using platform::Gbk;
namespace fs = std::filesystem;

namespace {

// The texts a label shows, as each is painted.
class PaintedTexts : public QObject {
 public:
  // The filter sees the label's events before the label does; Qt drops it by itself when either
  // object is destroyed.
  explicit PaintedTexts(QLabel* label) : label_(label) { label->installEventFilter(this); }
  std::vector<QString> texts;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // Taking the text at each paint catches progress lines that are replaced a moment later. A
    // repaint records the same text again, so the list can hold duplicates.
    if (event->type() == QEvent::Paint && !label_->text().isEmpty()) texts.push_back(label_->text());
    // False lets the event go on, so the label is still painted.
    return false;
  }

 private:
  QLabel* label_;
};

// Brings widget texts into GBK bytes, the form in which the tests write their expected Chinese
// texts.
std::string Text(const QString& text) { return platform::ToGbk(text); }

std::vector<std::string> Items(const QListWidget* box, bool onlyTicked = false) {
  std::vector<std::string> items;
  for (int i = 0; i < box->count(); ++i)
    if (!onlyTicked || box->item(i)->checkState() == Qt::Checked) items.push_back(Text(box->item(i)->text()));
  return items;
}

// Acts on the next modal form, which must be a `Form`.
template <typename Form>
void WhenFormShown(std::function<void(Form*)> act) {
  // Has to be called before the click or trigger that opens the form, because that call does not
  // return until the modal form is closed.
  platform::WhenShown<QDialog>([act = std::move(act)](QDialog* dialog) {
    Form* form = dynamic_cast<Form*>(dialog);
    if (!form) {
      ADD_FAILURE() << "another form is up";
      // Closing the unexpected dialog ends its modal run, so the test fails instead of waiting for
      // input that will not come.
      dialog->close();
      return;
    }
    act(form);
  });
}

class BackupFormsTest : public formtests::MainWindowFixture {
 protected:
  void TearDown() override {
    // The forms were built on the window's data, so they go before the base class takes the window
    // down.
    clear.reset();
    tbdatadele.reset();
    backup.reset();
    lists2.reset();
    MainWindowFixture::TearDown();
  }
  Tmain& OpenWithForms() {
    Tmain& window = Open(3);
    lists2 = std::make_unique<Tlists2>(ExeDir());
    backup = std::make_unique<Tbackup_restore>(window.Data());
    tbdatadele = std::make_unique<Ttbdatadele>(window.Data(), dhk);
    clear = std::make_unique<Tclear>(window.Data());
    // The window gets plain pointers; the fixture keeps ownership, which also lets a test look at
    // a form's widgets after it has closed.
    window.lists2Form = lists2.get();
    window.backupForm = backup.get();
    window.tbdatadeleForm = tbdatadele.get();
    window.clearForm = clear.get();
    return window;
  }
  // symlink_status() does not follow a link, so a link whose target is gone still counts as
  // existing.
  bool Exists(const std::string& name) const { return fs::exists(fs::symlink_status(install.Linux(name))); }

  Tdhk dhk;
  std::unique_ptr<Tlists2> lists2;
  std::unique_ptr<Tbackup_restore> backup;
  std::unique_ptr<Ttbdatadele> tbdatadele;
  std::unique_ptr<Tclear> clear;
};

TEST_F(BackupFormsTest, ARestoreTakesOneTickedBackupAndItsNameCannotBeChanged) {
  Tmain& window = OpenWithForms();
  window.Data().CloseTables();
  // Both backups are taken before data.dat is overwritten and unit 42 added, so each holds the
  // earlier state that the restore must bring back.
  for (const char* name : {"a", "b"}) ASSERT_EQ(BackupRestore(ExeDir()).Backup(name), BackupRestore::Result::Done);
  fs::create_directories(install.Linux("backup/x.y"));
  install.WriteText("backup/note", "a plain file");
  window.Data().star_bb();
  install.WriteText("public/data.dat", "changed");
  // A unit added after the backup: the restore takes it away again.
  korvel::TKORVELTable& data = window.Data().data;
  data.Append();
  data.FieldByName(Gbk("编号"))->SetAsInteger(42);
  data.Post();

  WhenFormShown<Tlists2>([&](Tlists2* list) {
    EXPECT_EQ(Text(list->windowTitle()), Gbk("系统数据恢复"));
    EXPECT_EQ(Text(list->fcLabel2->text()), Gbk("请选择要恢复数据的目录名"));
    // The folder x.y is left out of the list, while the plain file note is shown in it.
    EXPECT_EQ(Items(list->CheckListBox1), (std::vector<std::string>{"a", "b", "note"}));
    list->Button1->click();  // nothing ticked: the list stays
    EXPECT_TRUE(list->isVisible());
    list->CheckListBox1->item(0)->setCheckState(Qt::Checked);
    // In a restore a new tick replaces the old one: after a and then b are ticked, b alone
    // remains.
    list->CheckListBox1->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(Items(list->CheckListBox1, true), std::vector<std::string>{"b"});
    EXPECT_EQ(list->chosenFolder, "b");
    // Registered before the click below, which opens the copy form modally on top of the list.
    WhenFormShown<Tbackup_restore>([&](Tbackup_restore* form) {
      EXPECT_EQ(Text(form->windowTitle()), Gbk("系统数据恢复"));
      EXPECT_EQ(Text(form->Label1->text()), Gbk("恢复目录名:"));
      EXPECT_TRUE(form->Edit1->isReadOnly());
      EXPECT_EQ(Text(form->Edit1->text()), "b");
      form->Button1->click();
    });
    list->Button1->click();
  });
  {
    // Another program holds a live table: the restore fails and changes nothing.
    fixtures::HoldingChild child(platform::WinPathToLinux(ExeDir() + "public\\alldw.dat"));
    // Without a real hold on the file the failed restore below would prove nothing, so the test
    // stops here if the child has none. The hold ends with this block, before the second attempt.
    ASSERT_TRUE(child.Held());
    window.Action("N23")->trigger();
    ASSERT_EQ(dialogs.Messages().size(), 1u);
    EXPECT_EQ(dialogs.Messages()[0].text, Gbk("系统数据恢复失败!"));
    // The failed restore has left the changed file as it was, and no restore.tmp remains beside
    // it.
    EXPECT_EQ(install.ReadText("public/data.dat"), "changed");
    EXPECT_FALSE(Exists("restore.tmp"));
  }
  WhenFormShown<Tlists2>([&](Tlists2* list) {
    EXPECT_TRUE(Items(list->CheckListBox1, true).empty());  // the ticks of the last show are gone
    // Row 1 is b again, as the list reads a, b, note.
    list->CheckListBox1->item(1)->setCheckState(Qt::Checked);
    WhenFormShown<Tbackup_restore>([](Tbackup_restore* form) { form->Button1->click(); });
    list->Button1->click();
  });
  window.Action("N23")->trigger();
  ASSERT_EQ(dialogs.Messages().size(), 2u);
  // The second message of the test: the first was the failure above.
  EXPECT_EQ(dialogs.Messages()[1].text, Gbk("系统数据恢复成功!"));
  // Compared with the backup's own copy, which shows that the content came from b and that the
  // backup is still there after the restore.
  EXPECT_EQ(install.ReadText("public/data.dat"), install.ReadText("backup/b/public/data.dat"));
  ASSERT_TRUE(data.Active());  // the set's tables open again, with the backup's rows
  // Unit 42 was the table's one row, so an empty table shows that the backup's state is back.
  EXPECT_TRUE(data.IsEmpty());
}

TEST_F(BackupFormsTest, ADeletionTakesEveryTickedBackupAndLeavesPlainFiles) {
  Tmain& window = OpenWithForms();
  for (const char* name : {"a", "b", "c"}) fs::create_directories(install.Linux(std::string("backup/") + name + "/data/7"));
  install.WriteText("backup/note", "a plain file");
  WhenFormShown<Tlists2>([&](Tlists2* list) {
    EXPECT_EQ(Text(list->fcLabel2->text()), Gbk("请选择要删除数据的目录名"));
    // Three ticks stand together here, unlike in a restore. The rows are a, b, c and note, so 0, 2
    // and 3 pick a, c and the plain file.
    for (int row : {0, 2, 3}) list->CheckListBox1->item(row)->setCheckState(Qt::Checked);
    EXPECT_EQ(Items(list->CheckListBox1, true), (std::vector<std::string>{"a", "c", "note"}));
    list->Button1->click();
  });
  window.Action("N24")->trigger();
  EXPECT_FALSE(Exists("backup/a"));
  // The folder that was not ticked keeps its whole tree.
  EXPECT_TRUE(Exists("backup/b/data/7"));
  EXPECT_FALSE(Exists("backup/c"));
  // The file was ticked as well, yet it stays, and no message is shown about it.
  EXPECT_TRUE(Exists("backup/note"));
  EXPECT_TRUE(dialogs.Messages().empty());
}

TEST_F(BackupFormsTest, ABackupTakesTheCleanedNameAndARefusedNameKeepsTheFormOpen) {
  Tmain& window = OpenWithForms();
  // Declared outside the handler because the recorded texts are checked after the form has closed.
  std::unique_ptr<PaintedTexts> painted;
  WhenFormShown<Tbackup_restore>([&](Tbackup_restore* form) {
    EXPECT_EQ(Text(form->Label1->text()), Gbk("备份目录名:"));
    EXPECT_FALSE(form->Edit1->isReadOnly());
    const QDate today = QDate::currentDate();
    EXPECT_EQ(Text(form->Edit1->text()), DefaultBackupName(today.year(), today.month(), today.day()));
    // The refused name: its message is the first of the two expected below, and the form with its
    // button must still be there for the next try.
    form->Edit1->setText("..");
    form->Button1->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->Button1->isVisible());
    // The slashes are dropped from the name, which makes 201532 the folder looked for below.
    form->Edit1->setText("2015/3/2");
    // An unexposed window gets no paint events, and then there would be no progress texts to
    // record.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    // Attached just before the click, so that the texts recorded are those of the copying.
    painted = std::make_unique<PaintedTexts>(form->Label2);
    form->Button1->click();
  });
  window.Action("TBG21")->trigger();
  // The progress line names each file copied as the user knows it.
  ASSERT_TRUE(painted);
  const QString table = QString::fromStdString(platform::WinPathToLinux(ExeDir() + "public\\tb.dat"));
  EXPECT_NE(std::find(painted->texts.begin(), painted->texts.end(), table), painted->texts.end());
  // Checks every painted line, so a path still written with backslashes is found wherever it
  // appears in the copying.
  for (const QString& text : painted->texts) EXPECT_FALSE(text.contains('\\')) << text.toStdString();
  ASSERT_EQ(dialogs.Messages().size(), 2u);
  EXPECT_EQ(dialogs.Messages()[0].text, Gbk("备份目录错误!"));
  EXPECT_EQ(dialogs.Messages()[1].text, Gbk("系统数据备份成功!"));
  // One file from the public folder and one from a set's own folder, so that both parts of the
  // backup are covered.
  for (const char* name : {"public\\tb.dat", "data\\7\\zb.dat"}) {
    std::string live, copy;
    ASSERT_TRUE(platform::ReadWholeFile(ExeDir() + name, live)) << name;
    ASSERT_TRUE(platform::ReadWholeFile(ExeDir() + "backup\\201532\\" + name, copy)) << name;
    // Two empty files would be equal too, so the live one must have content.
    EXPECT_TRUE(!live.empty() && copy == live) << name;
  }
  EXPECT_EQ(Text(backup->Edit1->text()), "201532");
}

TEST_F(BackupFormsTest, TheReportSetsToClearAreSearchedAndTheCurrentSetStays) {
  Tmain& window = OpenWithForms();
  korvel::TKORVELTable& tb = window.Data().tb;
  tb.Open();
  fixtures::AddCatalogueRows(tb, {{5, "离退休", 0}, {7, "统计年报", 5}, {8, "统计季报", 5}, {9, "人员名册", 5}});
  // The keyword is put into the input form before that form opens, and its driver confirms it
  // unchanged; the list is read once the search has returned.
  const auto search = [&](Ttbdatadele* form, const char* keyword) {
    dhk.Edit1->setText(platform::ToQString(Gbk(keyword)));
    WhenFormShown<Tdhk>([](Tdhk* input) { input->BitBtn1->click(); });
    form->Button3->click();
    return Items(form->CheckListBox1);
  };
  WhenFormShown<Ttbdatadele>([&](Ttbdatadele* form) {
    const std::vector<std::string> all = {Gbk("7.统计年报"), Gbk("8.统计季报"), Gbk("9.人员名册")};
    // Set 5, the entry the other three name as their last value, is not offered for clearing.
    EXPECT_EQ(Items(form->CheckListBox1), all);
    // The name of set 9 does not contain the keyword, so it drops out.
    EXPECT_EQ(search(form, "统计"), (std::vector<std::string>{Gbk("7.统计年报"), Gbk("8.统计季报")}));
    EXPECT_EQ(search(form, ""), all);
    form->Button1->click();  // nothing ticked: the form stays
    EXPECT_TRUE(form->isVisible());
    // Row 1 of the full list is set 8, so the clearing is aimed at a set other than the current
    // one, 7.
    form->CheckListBox1->item(1)->setCheckState(Qt::Checked);
    WhenFormShown<Tclear>([](Tclear* confirm) {
      EXPECT_EQ(Text(confirm->windowTitle()), Gbk("套表数据清除"));
      EXPECT_EQ(Text(confirm->Label1->text()), Gbk("您真的要清除数据吗?"));
      confirm->Button1->click();
    });
    form->Button1->click();
  });
  window.Action("N37")->trigger();
  // Clearing set 8 has not moved the program away from set 7, and the status text still names it.
  EXPECT_EQ(window.Data().setNo(), "7");
  EXPECT_EQ(window.Data().SetStatusText(), Gbk(" 当前套表:离退休(7.年报)"));
  EXPECT_TRUE(dialogs.ErrorReports().empty());
}

}  // namespace
