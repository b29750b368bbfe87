/*
 * Runs the rebuild window twice on one set: first with no data table, then with a stored unit and
 * changed sub-table definitions. The window does its work inside exec(), closes by itself and
 * leaves the result in lastOutcome, while the rebuilt table is read through the shared TmainData.
 */
#include "stats/forms/Tcreadbf.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "stats/TmainData.h"
#include "stats/tests/InstallationFixture.h"
#include "stats/tests/SubTableFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

// Set 7 current, with sub-tables 1 and 2 defined and no data table yet.
class TcreadbfTest : public fixtures::InstallationFixture {
 protected:
  void SetUp() override {
    InstallationFixture::SetUp();
    std::filesystem::create_directories(install.Linux("data/7"));
    // The settings must be on disk before ReadSettings(); the 7 in them matches the folder made
    // above and the sub-tables defined below.
    WriteSettings(Gbk("离退休(7.年报)") + "\r\n7\r\n");
    main = std::make_unique<TmainData>(ExeDir(), 3);
    main->ReadSettings();
    fixtures::MakeSubTables(main->zb, ExeDir(), "7", {{1, Gbk("甲表"), 0}, {2, Gbk("乙表"), 3}});
  }
  void TearDown() override {
    // The form was built on *main, so it goes first.
    form.reset();
    main.reset();
    InstallationFixture::TearDown();
  }
  DataTableRebuild::Outcome Run() {
    form = std::make_unique<Tcreadbf>(*main);
    form->exec();
    EXPECT_TRUE(form->lastOutcome.has_value());
    // The fallback keeps a missing outcome from throwing; the expectation above has already
    // recorded the failure.
    return form->lastOutcome.value_or(DataTableRebuild::Outcome::NoDefinitions);
  }

  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use_{dialogs};
  std::unique_ptr<TmainData> main;
  std::unique_ptr<Tcreadbf> form;
};

TEST_F(TcreadbfTest, ANewSetAndThenARebuildWithItsUnits) {
  EXPECT_EQ(Run(), DataTableRebuild::Outcome::Created);
  EXPECT_TRUE(main->SetTablesPresent());
  ASSERT_TRUE(main->data.Active());
  // A new table starts with one record, so the unit appended below makes two.
  EXPECT_EQ(main->data.RecordCount(), 1);
  EXPECT_EQ(form->windowTitle().toStdString(), "重新构建数据库");

  main->data.Append();
  main->data.FieldByName(Gbk("编号"))->SetAsInteger(4);
  main->data.FieldByName(Gbk("单位"))->SetAsString(Gbk("甲单位"));
  main->data.FieldByName(Gbk("表2"))->SetAsString("1,2;");
  main->data.Post();
  // Sub-table 1 is dropped, 2 stays and 5 is new: the rebuild must lose field 表1 and carry over
  // the cells of 表2.
  fixtures::MakeSubTables(main->zb, ExeDir(), "7", {{2, Gbk("乙表"), 0}, {5, Gbk("戊表"), 0}});
  // What the user sees while it runs, saved for a look.
  form = std::make_unique<Tcreadbf>(*main);
  QImage seen;
  // A zero interval fires whenever the form lets events through during its run. The first tick
  // that finds a unit named in Label3 takes the picture, and later ones do nothing.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (seen.isNull() && !form->Label3->text().isEmpty()) seen = form->grab().toImage();
  });
  watch.start(0);
  form->exec();
  ASSERT_EQ(form->lastOutcome, DataTableRebuild::Outcome::Rebuilt);
  ASSERT_FALSE(seen.isNull());
  EXPECT_TRUE(seen.save(QString::fromStdString(std::string(TEST_HELPER_DIR) + "/creadbf.png")));
  EXPECT_EQ(form->Label3->text().toStdString(), "甲单位《戊表》");
  EXPECT_EQ(form->ProgressBar1->value(), 0);  // reset when the form closed
  // Matches two records times two sub-tables.
  EXPECT_EQ(form->ProgressBar1->maximum(), 4);
  ASSERT_TRUE(main->data.Active());
  EXPECT_EQ(main->data.RecordCount(), 2);
  main->data.Last();
  EXPECT_EQ(main->data.FieldByName(Gbk("表2"))->AsString(), "1,2;");
  EXPECT_EQ(main->data.FindField(Gbk("表1")), nullptr);
  // The old table's copy stays beside the new one.
  EXPECT_TRUE(std::filesystem::exists(install.Linux("data/7/tmp.dat")));
}

}  // namespace
