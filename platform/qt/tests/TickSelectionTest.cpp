// Ticks kept as bookmarks of the dataset: tick order, single and multi mode, a refusing
// hook, ticking all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt/TickSelection.h"
#include "platform/qt/tests/UserTableFixture.h"

namespace platform {
namespace {

using testing::UserTable;

// Records 1 to 4 hold u1 to u4 in that order, so a record number passed to Go also tells the user
// name.
struct TickedUsers {
  TickedUsers() {
    users.Open();
    for (const char* name : {"u1", "u2", "u3", "u4"}) users.AddUser(name, "", 1);
  }
  // The user names of the ticked records, in tick order.
  std::vector<std::string> Names(const TickSelection& ticks) {
    // Reading the names moves the dataset's cursor, so the place is kept and restored below; the
    // tests go on to ask about the current record.
    const TBookmark current = users.GetBookmark();
    std::vector<std::string> names;
    for (const TBookmark& bookmark : ticks.Ticked()) {
      users.GotoBookmark(bookmark);
      names.push_back(users.FieldByName(Gbk("用户名"))->AsString());
    }
    users.GotoBookmark(current);
    return names;
  }
  void Go(int recNo) { users.SetRecNo(recNo); }

  UserTable users;
};

TEST(TickSelection, MultiModeKeepsTheTickOrder) {
  TickedUsers t;
  TickSelection ticks(t.users, TickSelection::Mode::Multi);
  for (int recNo : {3, 1, 2}) {
    t.Go(recNo);
    EXPECT_TRUE(ticks.Toggle());
    // A scroll leaves the ticks alone in multi mode; in single mode the same call clears them.
    ticks.Scrolled();
  }
  EXPECT_EQ(t.Names(ticks), (std::vector<std::string>{"u3", "u1", "u2"}));
  t.Go(1);
  EXPECT_TRUE(ticks.CurrentTicked());
  EXPECT_TRUE(ticks.Toggle());  // unticks
  EXPECT_FALSE(ticks.CurrentTicked());
  EXPECT_EQ(t.Names(ticks), (std::vector<std::string>{"u3", "u2"}));
  // Record 2 is made current so that the last check can tell whether TickAll came back to it.
  t.Go(2);
  ticks.TickAll();
  EXPECT_EQ(t.Names(ticks), (std::vector<std::string>{"u1", "u2", "u3", "u4"}));
  EXPECT_EQ(t.users.FieldByName(Gbk("用户名"))->AsString(), "u2");
}

TEST(TickSelection, SingleModeKeepsOneAndAScrollClearsIt) {
  TickedUsers t;
  TickSelection ticks(t.users, TickSelection::Mode::Single);
  t.Go(3);
  ticks.Tick();
  // No Scrolled call comes between the two ticks, so it is Tick itself that must replace u3 by u1.
  t.Go(1);
  ticks.Tick();
  EXPECT_EQ(t.Names(ticks), std::vector<std::string>{"u1"});
  ticks.TickAll();  // not in single mode
  EXPECT_EQ(t.Names(ticks), std::vector<std::string>{"u1"});
  ticks.Scrolled();
  EXPECT_TRUE(ticks.Ticked().empty());
}

TEST(TickSelection, ARefusedTickLeavesTheTicksAsTheyWere) {
  TickedUsers t;
  TickSelection ticks(t.users, TickSelection::Mode::Single);
  ticks.BeforeTick = [&] { return t.users.FieldByName(Gbk("用户名"))->AsString() != "u2"; };
  t.Go(1);
  EXPECT_TRUE(ticks.Tick());
  t.Go(2);
  // The hook reads the current record, here u2. A refusal must come before the old tick is
  // dropped, or u1 would be lost.
  EXPECT_FALSE(ticks.Toggle());
  EXPECT_EQ(t.Names(ticks), std::vector<std::string>{"u1"});

  TickSelection all(t.users, TickSelection::Mode::Multi);
  all.BeforeTick = ticks.BeforeTick;
  // TickAll asks the hook for each record: u2 is passed over and the run goes on to u3 and u4.
  all.TickAll();
  EXPECT_EQ(t.Names(all), (std::vector<std::string>{"u1", "u3", "u4"}));
}

}  // namespace
}  // namespace platform
