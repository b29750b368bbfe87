// The catalogue's lists (systems, the sets of one, the current ones selected, more
// than 101 systems) and its maintenance (a set or a system deleted with its sets).
#include "stats/TbCatalogue.h"

#include <gtest/gtest.h>

#include "platform/dataset/TField.h"
#include "platform/dialogs/ScriptedDialogService.h"
#include "platform/text/Gbk.h"
#include "stats/TmainData.h"
#include "stats/tests/InstallationFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

// Each test starts with an empty catalogue table. Add fills it through `main->tb`, the same table
// the catalogue filters and edits, so both share one cursor, one filter and one edit state.
class TbCatalogueTest : public fixtures::InstallationFixture {
 protected:
  TbCatalogueTest() : use_(dialogs) {}
  void SetUp() override {
    InstallationFixture::SetUp();
    main = std::make_unique<TmainData>(ExeDir(), 3);
    catalogue = std::make_unique<TbCatalogue>(*main);
    main->tb.Open();
    // Goes back to the first row after each deletion, so the loop does not depend on where Delete
    // leaves the cursor.
    for (main->tb.First(); !main->tb.Eof(); main->tb.First()) main->tb.Delete();
  }
  void TearDown() override {
    // The catalogue works on `*main`, so it goes first.
    catalogue.reset();
    main.reset();
    InstallationFixture::TearDown();
  }
  // 归口 0 makes the row a system; another value is the 编号 of the system the set belongs to.
  void Add(int number, const std::string& name, int group) {
    korvel::TKORVELTable& tb = main->tb;
    tb.SetFiltered(false);
    tb.Append();
    tb.FieldByName(Gbk("编号"))->SetAsInteger(number);
    tb.FieldByName(Gbk("名称"))->SetAsString(name);
    tb.FieldByName(Gbk("归口"))->SetAsInteger(group);
    tb.Post();
  }
  // Counts systems and sets together; lifting the filter also ends the view the catalogue had set.
  int Rows() {
    main->tb.SetFiltered(false);
    int count = 0;
    for (main->tb.First(); !main->tb.Eof(); main->tb.Next()) ++count;
    return count;
  }

  // Declared before `use_`, which is constructed from it.
  platform::ScriptedDialogService dialogs;
  platform::ScopedDialogService use_;
  std::unique_ptr<TmainData> main;
  std::unique_ptr<TbCatalogue> catalogue;
};

TEST_F(TbCatalogueTest, ListsSelectTheCurrentSystemAndSet) {
  Add(1, "A", 0);
  Add(2, "B", 0);
  Add(10, "a1", 1);
  Add(20, "b1", 2);
  Add(21, "b2", 2);
  // Set 21 has 归口 2, so B (index 1) is selected, and among B's sets 20 and 21 it is index 1 again.
  main->settings().setNo = "21";
  ListChoice systems, sets;
  catalogue->initlistbox(systems, &sets);
  EXPECT_EQ(systems.items, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(systems.selected, 1);
  EXPECT_EQ(sets.items, (std::vector<std::string>{"20.b1", "21.b2"}));
  EXPECT_EQ(sets.selected, 1);
  // With A chosen instead, the current set 21 is not in the list, and the selection falls to the
  // first set.
  systems.selected = 0;
  catalogue->initbox2(systems, &sets);
  EXPECT_EQ(sets.items, (std::vector<std::string>{"10.a1"}));
  EXPECT_EQ(sets.selected, 0);
}

TEST_F(TbCatalogueTest, AnEmptyCatalogueGivesEmptyLists) {
  ListChoice systems, sets;
  catalogue->initlistbox(systems, &sets);
  EXPECT_TRUE(systems.items.empty() && sets.items.empty());
  EXPECT_EQ(sets.selected, -1);
}

TEST_F(TbCatalogueTest, MoreThan101SystemsStayApart) {
  for (int i = 1; i <= 102; ++i) Add(i, "S" + std::to_string(i), 0);
  Add(500, "last", 102);
  main->settings().setNo = "500";
  ListChoice systems, sets;
  catalogue->initlistbox(systems, &sets);
  ASSERT_EQ(catalogue->systemNumbers.size(), 102u);
  // Index 101 is the 102nd system, the 归口 of set 500.
  EXPECT_EQ(systems.selected, 101);
  EXPECT_EQ(sets.items, (std::vector<std::string>{"500.last"}));
}

TEST_F(TbCatalogueTest, DeletingASystemTakesItsSetsAndASetOnlyItself) {
  Add(1, "A", 0);
  Add(2, "B", 0);
  Add(10, "a1", 1);
  Add(11, "a2", 1);
  Add(20, "b1", 2);
  ListChoice systems;
  catalogue->initlistbox(systems, nullptr);
  catalogue->FilterSystems();  // 维护系统: the grid shows the systems, A first
  dialogs.Answer(platform::MessageAnswer::Cancel);
  EXPECT_FALSE(catalogue->tbdelete(systems, true));
  dialogs.Answer(platform::MessageAnswer::Ok);
  EXPECT_TRUE(catalogue->tbdelete(systems, true));
  EXPECT_EQ(dialogs.Messages()[0].text,
            Gbk("\r\n删除系统名将引起本系统中所有单位数据的丢失\r\n\r\n          是否继续进行!?"));
  EXPECT_EQ(systems.items, (std::vector<std::string>{"B"}));
  // Of five rows, A (1) goes with its sets 10 and 11; B (2) and its set 20 stay.
  EXPECT_EQ(Rows(), 2);

  catalogue->initlistbox(systems, nullptr);  // the grid shows B's sets
  dialogs.Answer(platform::MessageAnswer::Ok);
  catalogue->DeleteButton(systems, false);
  // The view was left empty: a new row for the system's next set is being added.
  EXPECT_EQ(main->tb.State(), platform::dsInsert);
  EXPECT_EQ(main->tb.FieldByName(Gbk("归口"))->AsInteger(), 2);
  // The pending row is dropped, so only B itself is counted: set 20 is gone, its system is not.
  main->tb.Cancel();
  EXPECT_EQ(Rows(), 1);
}

TEST_F(TbCatalogueTest, AddedRowsBelongToTheSelectedSystem) {
  Add(7, "S", 0);
  ListChoice systems;
  catalogue->initlistbox(systems, nullptr);
  // The flag chooses the kind of row: false gives a set with the selected system's number, true a
  // system with 归口 0.
  catalogue->tbadd(systems, false);
  EXPECT_EQ(main->tb.FieldByName(Gbk("归口"))->AsInteger(), 7);
  main->tb.Cancel();
  catalogue->tbadd(systems, true);
  EXPECT_EQ(main->tb.FieldByName(Gbk("归口"))->AsInteger(), 0);
  main->tb.Cancel();
  // No system chosen: a set would become a system (归口 0), so none is added.
  systems.selected = -1;
  catalogue->tbadd(systems, false);
  EXPECT_EQ(main->tb.State(), platform::dsBrowse);
}

}  // namespace
