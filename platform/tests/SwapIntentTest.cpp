// The settling of a swap that a stopped program left: which intents finish the swap,
// which undo it, and what an undo may touch; the rows' digest that decides it.

#include "platform/files/SwapIntent.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/tests/ChildProcess.h"
#include "platform/tests/TempTestFolder.h"

namespace platform {
namespace {

// The intent as a stopped program's whole-file write left it.
std::string IntentText(bool hadOldFile, const std::string& digest) {
  return std::string("swap intent 1\nold=") + (hadOldFile ? "1" : "0") + "\ndigest=" + digest + "\n";
}

TEST(SwapIntent, AStoppedSwapIsFinishedOrUndone) {
  const std::string committed = RowsDigest({{"A", std::nullopt}});
  const std::string other = RowsDigest({{"B", std::nullopt}});
  struct Case {
    const char* what;
    std::string intent;
    bool oldAside;         // the old file waits as db.old
    bool asideIsLinkOfDb;  // stopped between keeping the old file aside and the rename
    SwapSettlement settled;
    std::optional<std::string> db;  // what db holds afterwards; nothing when it is gone
  };
  const Case cases[] = {
      {"second part committed", IntentText(true, committed), true, false, SwapSettlement::Finished, "new"},
      {"second part not committed", IntentText(true, other), true, false, SwapSettlement::Undone, "old"},
      {"digest not yet known", IntentText(true, ""), true, false, SwapSettlement::Undone, "old"},
      {"no old file existed", IntentText(false, other), false, false, SwapSettlement::Undone, std::nullopt},
      {"stopped before the rename", IntentText(true, ""), true, true, SwapSettlement::Undone, "old"},
      {"nothing waits aside", IntentText(true, other), false, false, SwapSettlement::Undone, "new"},
      {"not an intent: the file stays", "garbage", false, false, SwapSettlement::Undone, "new"},
      {"a cut digest reads as none", IntentText(true, committed.substr(0, 10)), true, false, SwapSettlement::Undone,
       "old"},
  };
  for (const Case& c : cases) {
    TempTestFolder temp;
    temp.WriteText("db", c.asideIsLinkOfDb ? "old" : "new");
    if (c.asideIsLinkOfDb)
      std::filesystem::create_hard_link(temp.Linux("db"), temp.Linux("db.old"));
    else if (c.oldAside)
      temp.WriteText("db.old", "old");
    temp.WriteText("db.swap", c.intent);
    EXPECT_EQ(SettleSwap(temp.Win("db"), [&] { return committed; }), c.settled) << c.what;
    EXPECT_EQ(std::filesystem::exists(temp.Linux("db")), c.db.has_value()) << c.what;
    if (c.db) {
      EXPECT_EQ(temp.ReadText("db"), *c.db) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(temp.Linux("db.old"))) << c.what;
    EXPECT_FALSE(std::filesystem::exists(temp.Linux("db.swap"))) << c.what;
  }
}

// The process's own swap is under way: its intent is left alone until removed.
TEST(SwapIntent, TheProcesssOwnSwapIsLeftAlone) {
  TempTestFolder temp;
  temp.WriteText("db", "new");
  temp.WriteText("db.old", "old");
  ASSERT_TRUE(WriteSwapIntent(temp.Win("db"), {.hadOldFile = true}));
  EXPECT_EQ(SettleSwap(temp.Win("db"), [] { return std::string(); }), SwapSettlement::Running);
  EXPECT_EQ(temp.ReadText("db"), "new");
  ASSERT_TRUE(RecordSwapDigest(temp.Win("db"), RowsDigest({})));
  EXPECT_EQ(ReadSwapIntent(temp.Win("db"))->digest, RowsDigest({}));
  ASSERT_TRUE(FinishSwap(temp.Win("db")));
  EXPECT_EQ(SettleSwap(temp.Win("db"), [] { return std::string(); }), SwapSettlement::None);
  EXPECT_FALSE(RecordSwapDigest(temp.Win("db"), RowsDigest({})));  // no swap of its own now
  EXPECT_FALSE(std::filesystem::exists(temp.Linux("db.old")));
}

// Another program's swap under way is left alone; once that program is killed, its
// swap is settled.
TEST(SwapIntent, AnotherProgramsRunningSwapIsLeftAloneUntilItEnds) {
  TempTestFolder temp;
  temp.WriteText("db", "new");
  temp.WriteText("db.old", "old");
  ForkedChild program([&](int fromParent, int toParent) {
    char word = WriteSwapIntent(temp.Win("db"), {.hadOldFile = true}) ? 'r' : 'n';
    if (::write(toParent, &word, 1) != 1 || ::read(fromParent, &word, 1) != 1) ::_exit(1);
  });
  ASSERT_EQ(program.Read(), 'r');
  EXPECT_EQ(SettleSwap(temp.Win("db"), [] { return std::string(); }), SwapSettlement::Running);
  EXPECT_EQ(temp.ReadText("db"), "new");
  program.Kill();
  EXPECT_EQ(SettleSwap(temp.Win("db"), [] { return std::string(); }), SwapSettlement::Undone);
  EXPECT_EQ(temp.ReadText("db"), "old");
}

TEST(SwapIntent, TheRowsDigestIgnoresOrderButNotCells) {
  using Rows = std::vector<std::vector<std::optional<std::string>>>;
  EXPECT_EQ(RowsDigest(Rows{{"a", "b"}, {"c", std::nullopt}}), RowsDigest(Rows{{"c", std::nullopt}, {"a", "b"}}));
  const Rows differing[] = {{{"a", "b"}}, {{"ab", ""}}, {{"a", std::nullopt}}, {{"a", ""}}, {{"a"}, {"b"}}, {}};
  for (size_t i = 0; i < std::size(differing); ++i)
    for (size_t j = i + 1; j < std::size(differing); ++j)
      EXPECT_NE(RowsDigest(differing[i]), RowsDigest(differing[j])) << i << " " << j;
}

}  // namespace
}  // namespace platform
