#pragma once
// The formula engine's table cache: 15 slots, each holding one unit's sub-table of
// some report set with its own remark, and the lookup tables (a zb and data pair per
// report set in use) that misses load from. The lookup tables stay open across
// misses; a LookupTablesHold keeps them open through a formula run or a check run.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "stats/CalcEngine.h"
#include "stats/SubTableGrids.h"

namespace korvel {
class TKORVELTable;
}

namespace stats {

inline constexpr int kCacheSlots = 15;

// What slot n holds; all 0 when free.
struct CacheEntry {
  int32_t set = 0, table = 0, unit = 0, counter = 0;
  bool Free() const { return set == 0 && table == 0 && unit == 0 && counter == 0; }
  bool operator==(const CacheEntry&) const = default;
};

class CalcCache : public SubTableSource {
 public:
  // `exeDir`: the program folder (Windows form, trailing "\"); `currentUnit`: the
  // 编号 of the main window's current data record.
  CalcCache(std::string exeDir, std::function<int32_t()> currentUnit);
  ~CalcCache() override;

  // Frees every entry.
  void initcache();
  // Slot 1 to 15 holding sub-table `table` of `set` for `unit` (-1: the current unit),
  // loaded when needed; 0 when it cannot be loaded.
  int myload(int32_t set, int32_t table, int32_t unit, std::string& lineMessage);
  const SubTableGrids* Load(int32_t set, int32_t table, int32_t unit, std::string& lineMessage) override;

  // A saved sub-table: its entry no longer tells what the data table holds.
  void Forget(int32_t set, int32_t table, int32_t unit);
  // A sub-table just loaded from the record a miss would load it from (the data table
  // in `folder`, Windows form): kept as if the miss had loaded it, so that rules of
  // the same unit read it without loading it again. Nothing is kept when `folder` is
  // not where the cache reads the set from.
  void Keep(int32_t set, int32_t table, int32_t unit, const std::string& folder, const SubTableGrids& grids);
  // Keep without the copy, for the check of all tables: the cache reads `grids` where
  // they are until TakeLent, EndLent or DropLent, so their owner changes them only
  // after one of these. One lending at a time.
  void Lend(int32_t set, int32_t table, int32_t unit, const std::string& folder, SubTableGrids& grids);
  // The lent grids are about to be loaded afresh: their slot takes what they hold by
  // a swap, leaving them the slot's former grids.
  void TakeLent();
  // The lending ends with the slot taking a copy; the grids stay as they are.
  void EndLent();
  // The lending ends with its entry freed (nothing copied, nothing thrown).
  void DropLent() noexcept;

  const CacheEntry& calcCache(int slot) const { return entries_[slot - 1]; }
  const SubTableGrids& Slot(int slot) const { return Held(slot - 1); }

  // The close after a check: deferred to the end of a hold.
  void CloseLookupTables();
  // Closes them now (the set's tables are about to be replaced).
  void CloseLookupTablesNow();
  // How many lookup tables have been opened so far.
  int TablesOpened() const { return tablesOpened_; }
  bool LookupTablesOpen() const { return !lookup_.empty(); }

 private:
  friend class LookupTablesHold;
  struct SetTables;
  // The open zb and data of a set, or nullptr when its folder lacks them.
  SetTables* TablesOf(int32_t set);
  int Victim() const;
  // The slot for an entry being kept: the one holding it already, or the victim; the
  // other entries' counters count down.
  int KeptSlot(int32_t set, int32_t table, int32_t unit);
  // What the entry at `index` holds: the lent grids or its slot's own.
  const SubTableGrids& Held(int index) const { return index == lentSlot_ ? *lent_ : slots_[index]; }
  // The entry at `index` is replaced or freed: a lending to it ends.
  void Unlend(int index) {
    if (index != lentSlot_) return;
    lentSlot_ = -1;
    lent_ = nullptr;
  }
  std::string SetFolder(int32_t set) const;

  std::string exeDir_;
  std::function<int32_t()> currentUnit_;
  std::array<CacheEntry, kCacheSlots> entries_{};
  std::array<SubTableGrids, kCacheSlots> slots_{};
  int lentSlot_ = -1;                 // the entry whose grids are lent_, or -1
  SubTableGrids* lent_ = nullptr;
  std::map<int32_t, std::unique_ptr<SetTables>> lookup_;
  int holds_ = 0;
  int tablesOpened_ = 0;
};

// Keeps the lookup tables open while it lives (a check's own close waits); they
// close when the last hold ends.
class LookupTablesHold {
 public:
  explicit LookupTablesHold(CalcCache& cache) : cache_(cache) { ++cache_.holds_; }
  ~LookupTablesHold();
  LookupTablesHold(const LookupTablesHold&) = delete;
  LookupTablesHold& operator=(const LookupTablesHold&) = delete;

 private:
  CalcCache& cache_;
};

}  // namespace stats
