/*
 * Picks chosen sub-tables out of a block of 10-byte numbers and joins them into text. Read loads
 * the whole file without looking at it, so a cut file shows only when ReadBlock asks for a value
 * beyond its end. ReadBlock walks the slots with a running value index, hands each chosen slot to
 * ReadTable, and moves the index past the unchosen ones too. One value out of reach fails the
 * whole block.
 */
#include "stats/PartyStatsFile.h"

#include <algorithm>
#include <cstring>

#include "platform/files/WholeFile.h"
#include "stats/X87Extended.h"

namespace stats {
namespace {

// Sub-table 2 carries two values beyond its sizes, sub-table 6 twelve fewer.
constexpr int kLongerTable = 2;
constexpr int kLongerBy = 2;
constexpr int kShorterTable = 6;
constexpr int kShorterBy = 12;
// Sub-table 6: 13 rows of its columns, then 12 rows of 2 values and a closing 0.
constexpr int64_t kShortFullRows = 13;
constexpr int64_t kShortPairValues = 24;

// The values a slot takes from the block.
int64_t SlotValues(const PartySlot& slot) {
  // Widened before multiplying, so large sizes cannot overflow int.
  int64_t values = int64_t{slot.rows} * slot.columns + slot.appendixColumns;
  if (slot.zbNumber == kLongerTable) values += kLongerBy;
  // With 25 rows of 3 columns this gives 75 - 12 = 63, the 13 × 3 + 24 values ReadTable takes.
  if (slot.zbNumber == kShorterTable) values -= kShorterBy;
  return values;
}

}  // namespace

std::optional<PartyStatsFile> PartyStatsFile::Read(std::string_view winPath) {
  std::string bytes;
  if (!platform::ReadWholeFile(winPath, bytes)) return std::nullopt;
  return PartyStatsFile(std::move(bytes));
}

std::optional<std::string> PartyStatsFile::Value(int64_t start, int64_t index) const {
  // In the block at 8, value 3 is bytes 38 to 47, so the file must hold at least 48.
  const int64_t at = start + kValueBytes * index;
  if (at < 0 || at + kValueBytes > size()) return std::nullopt;
  X87Bytes value;
  std::memcpy(value.data(), bytes_.data() + at, value.size());
  return X87ExtendedText(value);
}

std::optional<PartyBlock> PartyStatsFile::ReadBlock(int64_t start, const std::vector<PartySlot>& slots) const {
  PartyBlock block;
  int64_t p = 0;
  for (const PartySlot& slot : slots) {
    if (slot.chosen > 0) {
      std::optional<PartyTableValues> table = ReadTable(start, p, slot);
      if (!table) return std::nullopt;
      block.tables.push_back(std::move(*table));
    }
    // A sub-table 6 smaller than its 12 missing values never reaches before the block.
    p = std::max<int64_t>(p + SlotValues(slot), 0);
  }
  // p has counted the unchosen slots as well, so 100 values from 8 give 8 + 1000 + 71008 = 72016
  // whatever was chosen.
  block.next = start + kValueBytes * p + kBlockGap;
  return block;
}

std::optional<PartyTableValues> PartyStatsFile::ReadTable(int64_t start, int64_t p, const PartySlot& slot) const {
  const int64_t columns = slot.columns;
  int64_t index = p;
  PartyTableValues table;
  table.number = slot.chosen;
  auto take = [&](std::string& text, const char* separator) {
    const std::optional<std::string> value = Value(start, index++);
    if (!value) return false;
    text += separator;
    text += *value;
    return true;
  };
  // The first value goes in alone so that the loops can put a separator before each later one: 2
  // rows of 3 give "a,b,c;d,e,f".
  if (!take(table.cells, "")) return std::nullopt;
  if (slot.chosen == kShorterTable) {
    for (int64_t i = 1; i < kShortFullRows * columns; ++i)
      if (!take(table.cells, i % columns == 0 ? ";" : ",")) return std::nullopt;
    for (int64_t i = 0; i < kShortPairValues; ++i)
      if (!take(table.cells, i % 2 == 0 ? ";" : ",")) return std::nullopt;
    // This 0 is not in the file, so index stays where it is for the appendix.
    table.cells += ",0";
  } else {
    for (int64_t i = 1; i < int64_t{slot.rows} * columns; ++i)
      if (!take(table.cells, i % columns == 0 ? ";" : ",")) return std::nullopt;
  }
  for (int64_t i = 0; i < slot.appendixColumns; ++i)
    if (!take(table.appendix, i == 0 ? "" : ",")) return std::nullopt;
  table.cells += ';';
  table.appendix += ',';
  // The flag, not the text, tells whether there is an appendix: without one the text is still ",".
  table.hasAppendix = slot.appendixColumns > 0;
  return table;
}

}  // namespace stats
