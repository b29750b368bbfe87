/*
 * Checks the cache that keeps one collation table for a pair of language and sort id. A table
 * lists the 256 byte values in sorting order, so table[i] is the byte that comes at position i,
 * not the rank of byte i. The first request for a pair adds its entry and later ones reuse it; the
 * process-wide functions give the same table with or without a cache.
 */
#include "engine/base/TLanguageCharMapsList.h"

#include "engine/base/LocaleRoutines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace korvel;

namespace {
constexpr uint16_t kChinesePRC = 2052;

CollationTable Get(TLanguageCharMapsList& list, uint16_t language, uint16_t sort) {
  CollationTable table;
  list.GetCollationOrder(language, sort, table.data());
  return table;
}
}  // namespace

TEST(TLanguageCharMapsList, LanguageZeroIsByteOrderWhateverTheSortId) {
  TLanguageCharMapsList list;
  for (uint16_t sort : {0, 1, 7}) {
    CollationTable table = Get(list, 0, sort);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(table[i], i) << "sort " << sort;
  }
}

TEST(TLanguageCharMapsList, ChineseTableOrdersBytesAsTheLocaleDoes) {
  TLanguageCharMapsList list;
  CollationTable table = Get(list, kChinesePRC, 0);
  CollationTable sorted = table;
  std::sort(sorted.begin(), sorted.end());
  for (int i = 0; i < 256; ++i) ASSERT_EQ(sorted[i], i);  // every byte once
  const uint32_t locale = MakeLocaleId(kChinesePRC, 0);
  for (int i = 0; i + 1 < 256; ++i) {
    const int c = CompareCharLocale(locale, static_cast<char>(table[i]), static_cast<char>(table[i + 1]));
    ASSERT_LE(c, 0) << i;
    if (c == 0) {
      ASSERT_LT(table[i], table[i + 1]) << "equal characters keep byte order";
    }
  }
  // Finds where a byte stands in the order, the reverse of indexing the table.
  auto position = [&](char c) { return std::find(table.begin(), table.end(), static_cast<uint8_t>(c)) - table.begin(); };
  EXPECT_LT(position('1'), position('a'));
  EXPECT_LT(position('a'), position('B'));
  EXPECT_LT(position('B'), position('z'));
}

TEST(TLanguageCharMapsList, SecondRequestUsesTheCachedTable) {
  TLanguageCharMapsList list;
  CollationTable first = Get(list, 1031, 1);
  EXPECT_EQ(list.Count(), 1u);
  EXPECT_EQ(Get(list, 1031, 1), first);
  EXPECT_EQ(list.Count(), 1u);
  // The sort id is part of the key, so the same language gets a second entry.
  Get(list, 1031, 0);
  EXPECT_EQ(list.Count(), 2u);
}

TEST(TLanguageCharMapsList, ThreadsShareOneEntryPerPair) {
  TLanguageCharMapsList list;
  std::vector<CollationTable> seen(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < seen.size(); ++t) {
    // The vector has its full size beforehand and t is copied, so the threads write to separate
    // elements without a lock.
    threads.emplace_back([&, t] { seen[t] = Get(list, 1049, 0); });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(list.Count(), 1u);
  for (const auto& table : seen) EXPECT_EQ(table, seen[0]);
}

TEST(GetLanguageCharMap, ServesFromTheProcessCacheAndWorksWithoutIt) {
  CollationTable expected = BuildCollationTable(1033, 0);
  CollationTable table{};
  FreeLanguageCharMapsList();
  GetLanguageCharMap(1033, 0, table.data());
  EXPECT_EQ(table, expected);
  CreateLanguageCharMapsList();
  // Cleared so that the first call's result can't pass for the second's.
  table.fill(0);
  GetLanguageCharMap(1033, 0, table.data());
  EXPECT_EQ(table, expected);
  FreeLanguageCharMapsList();
}
