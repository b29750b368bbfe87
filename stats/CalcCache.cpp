/*
 * Answers requests for a unit's sub-table from the slots and turns to the report set's data and zb
 * tables on a miss. An entry's counter decides how long it stays: it starts at 15, a hit adds 1,
 * and a lookup takes 1 from the other entries down to 0, the lowest being replaced first. An entry
 * may stand for lent grids instead of its slot's own, so code that replaces or frees an entry also
 * calls Unlend.
 */
#include "stats/CalcCache.h"

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/Variant.h"
#include "platform/files/WinFile.h"
#include "platform/text/Gbk.h"
#include "stats/SubTableRecord.h"

namespace stats {

struct CalcCache::SetTables {
  korvel::TKORVELTable zb;
  korvel::TKORVELTable data;
};

CalcCache::CalcCache(std::string exeDir, std::function<int32_t()> currentUnit)
    : exeDir_(std::move(exeDir)), currentUnit_(std::move(currentUnit)) {}

// Defaulted here because destroying lookup_ needs the complete SetTables, which the header only
// declares.
CalcCache::~CalcCache() = default;

void CalcCache::initcache() {
  entries_.fill(CacheEntry{});
  Unlend(lentSlot_);
}

void CalcCache::Forget(int32_t set, int32_t table, int32_t unit) {
  for (int n = 0; n < kCacheSlots; ++n) {
    CacheEntry& entry = entries_[n];
    if (!entry.Free() && entry.set == set && entry.table == table && entry.unit == unit) {
      entry = CacheEntry{};
      Unlend(n);
    }
  }
}

// A tie goes to the lowest index: counters 4, 0, 0 give index 1.
int CalcCache::Victim() const {
  int victim = 0;
  for (int n = 1; n < kCacheSlots; ++n)
    if (entries_[n].counter < entries_[victim].counter) victim = n;
  return victim;
}

std::string CalcCache::SetFolder(int32_t set) const { return exeDir_ + "data\\" + std::to_string(set) + "\\"; }

// The matching entry keeps its counter while the others count down, and the victim is chosen from
// the lowered counters.
int CalcCache::KeptSlot(int32_t set, int32_t table, int32_t unit) {
  int slot = -1;
  for (int n = 0; n < kCacheSlots; ++n) {
    CacheEntry& entry = entries_[n];
    if (slot < 0 && !entry.Free() && entry.set == set && entry.table == table && entry.unit == unit) slot = n;
    else if (entry.counter > 0) --entry.counter;
  }
  return slot < 0 ? Victim() : slot;
}

void CalcCache::Keep(int32_t set, int32_t table, int32_t unit, const std::string& folder, const SubTableGrids& grids) {
  if (folder != SetFolder(set)) return;
  const int slot = KeptSlot(set, table, unit);
  // Freed before the copy, so that a copy that throws leaves a free slot, not an entry describing
  // half-copied grids.
  entries_[slot] = CacheEntry{};
  Unlend(slot);
  slots_[slot] = grids;
  entries_[slot] = CacheEntry{set, table, unit, kCacheSlots};
}

void CalcCache::Lend(int32_t set, int32_t table, int32_t unit, const std::string& folder, SubTableGrids& grids) {
  // A lending not ended: what its grids hold now is not known.
  if (lentSlot_ >= 0) {
    entries_[lentSlot_] = CacheEntry{};
    Unlend(lentSlot_);
  }
  if (folder != SetFolder(set)) return;
  lentSlot_ = KeptSlot(set, table, unit);
  lent_ = &grids;
  entries_[lentSlot_] = CacheEntry{set, table, unit, kCacheSlots};
}

void CalcCache::TakeLent() {
  if (lentSlot_ < 0) return;
  // The entry stays valid and now reads its slot's own grids. The swap comes first because Unlend
  // clears lent_.
  std::swap(slots_[lentSlot_], *lent_);
  Unlend(lentSlot_);
}

void CalcCache::EndLent() {
  if (lentSlot_ < 0) return;
  slots_[lentSlot_] = *lent_;
  Unlend(lentSlot_);
}

void CalcCache::DropLent() noexcept {
  if (lentSlot_ < 0) return;
  entries_[lentSlot_] = CacheEntry{};
  Unlend(lentSlot_);
}

CalcCache::SetTables* CalcCache::TablesOf(int32_t set) {
  auto found = lookup_.find(set);
  if (found != lookup_.end()) return found->second.get();
  const std::string folder = SetFolder(set);
  // A missing folder is not remembered, so the next miss looks for the files again.
  if (platform::WinGetFileAttributes(folder + "data.dat") == -1 ||
      platform::WinGetFileAttributes(folder + "zb.dat") == -1)
    return nullptr;
  auto tables = std::make_unique<SetTables>();
  tables->zb.SetDatabaseName(folder);
  tables->zb.SetTableName("zb");
  tables->data.SetDatabaseName(folder);
  tables->data.SetTableName("data.dat");
  tables->zb.Open();
  tables->data.Open();
  tablesOpened_ += 2;
  return lookup_.emplace(set, std::move(tables)).first->second.get();
}

int CalcCache::myload(int32_t set, int32_t table, int32_t unit, std::string& lineMessage) {
  // Kept because unit is replaced by the real number, under which the entry is stored; only a
  // request for the current unit sets the message.
  const bool current = unit == -1;
  if (current) unit = currentUnit_();
  int hit = 0;
  // The loop goes on after a hit so that the later entries age too.
  for (int n = 0; n < kCacheSlots; ++n) {
    CacheEntry& entry = entries_[n];
    if (hit == 0 && !entry.Free() && entry.set == set && entry.table == table && entry.unit == unit) {
      ++entry.counter;
      hit = n + 1;
    } else if (entry.counter > 0) {
      --entry.counter;
    }
  }
  if (hit) return hit;
  const int victim = Victim();
  SetTables* tables = TablesOf(set);
  if (!tables) return 0;
  const platform::Variant unitKey(unit);
  // my_svld gets no key, so it depends on both FindKey calls having placed the tables on the right
  // records.
  if (!tables->data.FindKey({unitKey})) {
    if (current) {
      static const std::string head = platform::Gbk("套表中"), missing = platform::Gbk("找不到编号为"),
                               tail = platform::Gbk("的单位"), first = platform::Gbk("第");
      lineMessage = first + std::to_string(set) + head + missing + std::to_string(unit) + tail;
    }
    return 0;
  }
  // A sub-table the set does not define is not there.
  if (!tables->zb.FindKey({platform::Variant(table)})) return 0;
  // Nothing is evicted until both records are found; freeing the entry first keeps a failed load
  // from passing as a hit.
  entries_[victim] = CacheEntry{};
  Unlend(victim);
  my_svld(tables->data, tables->zb, false, slots_[victim]);
  entries_[victim] = CacheEntry{set, table, unit, kCacheSlots};
  return victim + 1;
}

// The pointer leads into a slot or to lent grids, so a later load may replace what it shows.
const SubTableGrids* CalcCache::Load(int32_t set, int32_t table, int32_t unit, std::string& lineMessage) {
  const int slot = myload(set, table, unit, lineMessage);
  return slot == 0 ? nullptr : &Held(slot - 1);
}

void CalcCache::CloseLookupTables() {
  if (holds_ == 0) CloseLookupTablesNow();
}

// Ignores holds; the next miss opens the tables again.
void CalcCache::CloseLookupTablesNow() {
  lookup_.clear();  // each table closes as it goes
}

LookupTablesHold::~LookupTablesHold() {
  if (--cache_.holds_ == 0) cache_.CloseLookupTablesNow();
}

}  // namespace stats
