// The table cache on a fixture set: slots and counters, the lookup tables kept open
// and closed, missing units and sub-tables, remarks and saved sub-tables.
#include "stats/CalcCache.h"

#include "stats/SubTableRecord.h"
#include "stats/tests/SetDataFixture.h"

using namespace stats;
using platform::Gbk;

namespace {

class CalcCacheTest : public fixtures::SetDataFixture {
 protected:
  void SetUp() override {
    SetDataFixture::SetUp();
    std::vector<fixtures::UnitRow> units;
    for (int n = 3; n <= 18; ++n) units.push_back({n, "u" + std::to_string(n)});
    MakeSet({{1, Gbk("甲表"), 2, 2, 0}, {2, Gbk("乙表"), 1, 3, 1}}, units);
    GoTo(zb(), 1);
    GoTo(data(), 3);
    cachePtr = std::make_unique<CalcCache>(Main().exeDir(), [this] { return current; });
  }
  void TearDown() override {
    cachePtr.reset();
    SetDataFixture::TearDown();
  }
  // Writes cell [1,1] and the remark of sub-table 1 of `unit` through the main
  // window's tables.
  void Save(int unit, const std::string& cell, const std::string& remark) {
    GoTo(zb(), 1);
    GoTo(data(), unit);
    SubTableGrids grids;
    my_svld(data(), zb(), false, grids);
    grids.StringGrid1.Cells(0, 0) = cell;
    grids.remark = remark;
    my_svld(data(), zb(), true, grids);
  }

  std::unique_ptr<CalcCache> cachePtr;
  CalcCache& cache() { return *cachePtr; }
  int32_t current = 3;
  std::string message;
};

TEST_F(CalcCacheTest, SlotsAndCounters) {
  EXPECT_EQ(cache().myload(1, 1, 3, message), 1);
  EXPECT_EQ(cache().myload(1, 1, 4, message), 2);
  EXPECT_EQ(cache().myload(1, 1, -1, message), 1);  // the current unit 3: a hit
  for (int unit = 5; unit <= 17; ++unit) EXPECT_EQ(cache().myload(1, 1, unit, message), unit - 2);
  EXPECT_EQ(cache().calcCache(1), (CacheEntry{1, 1, 3, 2}));
  EXPECT_EQ(cache().calcCache(2), (CacheEntry{1, 1, 4, 1}));
  EXPECT_EQ(cache().calcCache(3), (CacheEntry{1, 1, 5, 3}));
  EXPECT_EQ(cache().calcCache(15), (CacheEntry{1, 1, 17, 15}));
  EXPECT_EQ(cache().myload(1, 1, 18, message), 2);  // the smallest counter
  EXPECT_EQ(cache().myload(1, 1, 4, message), 1);
  EXPECT_EQ(cache().calcCache(1), (CacheEntry{1, 1, 4, 15}));
  EXPECT_EQ(cache().calcCache(2), (CacheEntry{1, 1, 18, 14}));
  EXPECT_EQ(cache().calcCache(3), (CacheEntry{1, 1, 5, 1}));
  EXPECT_EQ(message, "");
  // Only the set's first reference opened its tables.
  EXPECT_EQ(cache().TablesOpened(), 2);

  cache().initcache();
  EXPECT_TRUE(cache().calcCache(1).Free());
  EXPECT_EQ(cache().myload(1, 1, 4, message), 1);  // ties go to the lowest slot
}

// A sub-table loaded elsewhere is kept only when it came from the set's own data
// table; a later load of it is then a hit that opens no table.
TEST_F(CalcCacheTest, ASubTableLoadedFromTheSetsOwnDataIsKept) {
  SubTableGrids grids;
  my_svld(data(), zb(), false, grids);
  grids.StringGrid1.Cells(0, 0) = "kept";
  cache().Keep(1, 1, 3, Main().exeDir() + "data\\9\\", grids);
  EXPECT_TRUE(cache().calcCache(1).Free());
  cache().Keep(1, 1, 3, data().DatabaseName(), grids);
  EXPECT_EQ(cache().calcCache(1), (CacheEntry{1, 1, 3, kCacheSlots}));
  EXPECT_EQ(cache().myload(1, 1, -1, message), 1);
  EXPECT_EQ(cache().Slot(1).StringGrid1.Cells(0, 0), "kept");
  EXPECT_EQ(cache().TablesOpened(), 0);
}

// Lent grids are read where they are until the lending ends: taken back into the
// slot by a swap, copied, or ended by whatever replaces or frees the entry.
TEST_F(CalcCacheTest, LentGridsAreReadInPlaceUntilTheLendingEnds) {
  SubTableGrids lent;
  my_svld(data(), zb(), false, lent);
  lent.StringGrid1.Cells(0, 0) = "lent";
  cache().Lend(1, 1, 3, data().DatabaseName(), lent);
  EXPECT_EQ(cache().calcCache(1), (CacheEntry{1, 1, 3, kCacheSlots}));
  EXPECT_EQ(&cache().Slot(cache().myload(1, 1, -1, message)), &lent);
  cache().TakeLent();  // the slot holds what the grids held; they are loaded afresh
  my_svld(data(), zb(), false, lent);
  lent.StringGrid1.Cells(0, 0) = "next";
  EXPECT_EQ(cache().Slot(1).StringGrid1.Cells(0, 0), "lent");
  cache().Lend(1, 1, 4, data().DatabaseName(), lent);
  cache().EndLent();  // a copy: the grids change alone after
  lent.StringGrid1.Cells(0, 0) = "changed";
  EXPECT_EQ(cache().Slot(2).StringGrid1.Cells(0, 0), "next");
  // A lending never ended is not read once the grids are lent again.
  cache().Lend(1, 1, 5, data().DatabaseName(), lent);
  cache().Lend(1, 1, 6, data().DatabaseName(), lent);
  for (int slot = 1; slot <= kCacheSlots; ++slot) EXPECT_NE(cache().calcCache(slot).unit, 5) << slot;
  // Forgotten, replaced or emptied, the entry no longer reads the grids.
  cache().Forget(1, 1, 6);
  EXPECT_EQ(cache().TablesOpened(), 0);
  EXPECT_EQ(cache().Slot(cache().myload(1, 1, 6, message)).StringGrid1.Cells(0, 0), "");
  EXPECT_EQ(cache().TablesOpened(), 2);
  cache().initcache();
  cache().Lend(1, 1, 7, data().DatabaseName(), lent);
  cache().initcache();
  cache().DropLent();
  cache().TakeLent();
  EXPECT_EQ(lent.StringGrid1.Cells(0, 0), "changed");
  for (int slot = 1; slot <= kCacheSlots; ++slot) EXPECT_TRUE(cache().calcCache(slot).Free());
  // Lent from another folder: nothing is kept.
  cache().Lend(1, 1, 3, Main().exeDir() + "data\\9\\", lent);
  EXPECT_TRUE(cache().calcCache(1).Free());
}

TEST_F(CalcCacheTest, LookupTablesCloseWhenTheLastHoldEnds) {
  {
    LookupTablesHold run(cache());
    cache().myload(1, 1, 3, message);
    {
      LookupTablesHold check(cache());
      cache().CloseLookupTables();  // a check's own close waits for the run
    }
    EXPECT_TRUE(cache().LookupTablesOpen());
    cache().myload(1, 1, 4, message);
    EXPECT_EQ(cache().TablesOpened(), 2);
  }
  EXPECT_FALSE(cache().LookupTablesOpen());
  cache().myload(1, 1, 5, message);
  cache().CloseLookupTables();
  EXPECT_FALSE(cache().LookupTablesOpen());
}

TEST_F(CalcCacheTest, MissingSetsUnitsAndSubTablesLoadNothing) {
  EXPECT_EQ(cache().myload(9, 1, 3, message), 0);
  EXPECT_EQ(message, "");
  EXPECT_EQ(cache().myload(1, 9, 3, message), 0);  // not the first sub-table's cells
  EXPECT_EQ(cache().myload(1, 1, 99, message), 0);
  EXPECT_EQ(message, "");
  current = 99;
  EXPECT_EQ(cache().myload(1, 1, -1, message), 0);
  EXPECT_EQ(message, Gbk("第") + "1" + Gbk("套表中") + Gbk("找不到编号为") + "99" + Gbk("的单位"));
  for (int slot = 1; slot <= kCacheSlots; ++slot) EXPECT_TRUE(cache().calcCache(slot).Free());
}

TEST_F(CalcCacheTest, SlotsKeepTheirRemarksAndSavedSubTablesAreReadAgain) {
  Save(4, "41", Gbk("四号说明"));
  Save(5, "51", Gbk("五号说明"));
  SharedSubTableGrids().remark = Gbk("录入说明");
  const int four = cache().myload(1, 1, 4, message), five = cache().myload(1, 1, 5, message);
  EXPECT_EQ(cache().Slot(four).remark, Gbk("四号说明"));
  EXPECT_EQ(cache().Slot(five).remark, Gbk("五号说明"));
  EXPECT_EQ(SharedSubTableGrids().remark, Gbk("录入说明"));
  EXPECT_EQ(cache().Slot(four).StringGrid1.Cells(0, 0), "41");

  Save(4, "42", Gbk("四号说明"));
  cache().Forget(1, 1, 4);
  EXPECT_EQ(cache().Slot(cache().myload(1, 1, 4, message)).StringGrid1.Cells(0, 0), "42");
}

}  // namespace
