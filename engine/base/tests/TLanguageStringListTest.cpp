#include "engine/base/TLanguageStringList.h"

#include "platform/text/Gbk.h"

#include <gtest/gtest.h>

using namespace korvel;
using platform::Gbk;

namespace {
TLanguageStringList ListOf(std::initializer_list<std::string> texts, uint16_t language,
                           TLanguageStringList::Duplicates duplicates) {
  TLanguageStringList list;
  list.languageId = language;
  list.duplicates = duplicates;
  for (const auto& t : texts) list.Add(t);
  list.Sort();
  list.sorted = true;
  return list;
}

std::vector<std::string> Entries(const TLanguageStringList& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.Count(); ++i) out.push_back(list.Strings(i));
  return out;
}
}  // namespace

TEST(TLanguageStringList, ChineseListSortsByPinyin) {
  // GBK byte order would put 中 before 丌 (ji); the Chinese locale reads them by sound,
  // and puts Chinese before Latin script.
  auto list = ListOf({Gbk("中国"), Gbk("丌"), Gbk("阿"), Gbk("北京"), "beta"}, 2052,
                     TLanguageStringList::Duplicates::Ignore);
  EXPECT_EQ(Entries(list), (std::vector<std::string>{Gbk("阿"), Gbk("北京"), Gbk("丌"), Gbk("中国"), "beta"}));
  int index = -1;
  EXPECT_TRUE(list.Find(Gbk("丌"), index));
  EXPECT_EQ(index, 2);
  EXPECT_FALSE(list.Find(Gbk("张"), index));
  EXPECT_EQ(index, 3);  // between 丌 (ji) and 中国 (zhong)
}

TEST(TLanguageStringList, FindIgnoresCase) {
  auto list = ListOf({"alpha", "Beta", "gamma"}, 1033, TLanguageStringList::Duplicates::Ignore);
  int index = -1;
  EXPECT_TRUE(list.Find("BETA", index));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(list.Add("beta"), 1);  // ignored: an equal entry exists
  EXPECT_EQ(list.Count(), 3);
  // Texts added in the list's order: one equal to the last entry is that entry.
  EXPECT_EQ(list.AddInOrder("GAMMA"), 2);
  EXPECT_EQ(list.AddInOrder("zeta"), 3);
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Strings(2), "gamma");
}

TEST(TLanguageStringList, DuplicatesDecideWhichEqualEntryIsFound) {
  auto accepting = ListOf({"a", "b", "b", "b", "b", "c", "d"}, 1033, TLanguageStringList::Duplicates::Accept);
  int index = -1;
  EXPECT_TRUE(accepting.Find("B", index));
  EXPECT_EQ(index, 1);  // the first of the equal entries
  // A list that takes no duplicates stops at the first equal entry it meets: the
  // middle one here.
  TLanguageStringList ignoring = accepting;
  ignoring.duplicates = TLanguageStringList::Duplicates::Ignore;
  EXPECT_TRUE(ignoring.Find("B", index));
  EXPECT_EQ(index, 3);
}

TEST(TLanguageStringList, FindFromSearchesPrefixesFromAStartIndex) {
  auto list = ListOf({"apple", "apricot", "banana", "band", "bandit", "cherry"}, 1033,
                     TLanguageStringList::Duplicates::Accept);
  int index = 0;
  EXPECT_TRUE(list.FindFrom("BAN", index, 3));
  EXPECT_EQ(index, 2);
  index = 3;
  EXPECT_TRUE(list.FindFrom("ban", index, 3));
  EXPECT_EQ(index, 3);  // entries before the start index are not looked at
  index = 0;
  EXPECT_FALSE(list.FindFrom("bx", index, 2));
  EXPECT_EQ(index, 5);
}
