/*
 * Pins the language table at its first, 49th and last entries, then checks name lookup and the
 * sort names a language offers. An unknown name gives id 0, which is also the id of "ANSI
 * Standard", so the lookup test checks IsLanguageName beside each id to tell the two apart.
 */
#include "engine/base/LanguageList.h"

#include <gtest/gtest.h>

using namespace korvel;

TEST(LanguageList, HoldsTheLanguagesInTheirFixedOrder) {
  auto list = LanguageList();
  ASSERT_EQ(list.size(), 99u);
  EXPECT_STREQ(list[0].name, "ANSI Standard");
  EXPECT_EQ(list[0].languageId, 0);
  EXPECT_STREQ(list[48].name, "German (Standard)");
  EXPECT_STREQ(list[98].name, "Vietnamese");
}

TEST(LanguageList, LooksUpNamesWithoutRegardToCase) {
  struct Case { const char* name; bool known; uint16_t id; } cases[] = {
      {"ANSI Standard", true, 0}, {"Klingon", false, 0}, {"german (swiss)", true, 2055},
      {"Vietnamese", true, 1066}, {"ENGLISH (USA)", true, 1033}, {"", false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLanguageName(c.name), c.known) << c.name;
    EXPECT_EQ(LanguageIdFromName(c.name), c.id) << c.name;
  }
}

TEST(LanguageList, SortNamesOfEachLanguage) {
  // These five ids differ only above their low ten bits, which hold 7 in each: 1031 is 0x407 and
  // 2055 is 0x807.
  for (uint16_t german : {1031, 2055, 3079, 4103, 5127}) {
    EXPECT_TRUE(IsSortName(german, "German Phone Book Order")) << german;
    EXPECT_EQ(SortIdFromName(german, "german phone book order"), 1) << german;
    EXPECT_EQ(SortOrderNames(german).size(), 2u);
  }
  EXPECT_FALSE(IsSortName(1033, "German Phone Book Order"));
  EXPECT_EQ(SortIdFromName(1033, "German Phone Book Order"), 0);
  for (uint16_t id : {0, 1033, 1031, 2052, 12345}) {
    EXPECT_TRUE(IsSortName(id, "default order")) << id;
    EXPECT_EQ(SortIdFromName(id, "DEFAULT ORDER"), 0) << id;
  }
  EXPECT_EQ(SortOrderNames(12345), std::vector<std::string>{"Default Order"});
}
