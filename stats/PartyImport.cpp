/*
 * Imports the figures of a statistics file in the public folder into the data table, either one
 * block into the current unit's record or all blocks in place of the whole set. PartySlotsOf
 * describes the sub-tables and which of them were chosen, and the file reader needs these slots
 * for each block. For a full import, PlanUnits reads and checks every block it will use before
 * ReplaceSet deletes anything, so a faulty file leaves the old records in place. Both ways end in
 * StoreBlock, which writes to whichever record is current.
 */
#include "stats/PartyImport.h"

#include <algorithm>
#include <set>

#include "platform/dataset/TField.h"
#include "platform/dataset/Variant.h"
#include "platform/dialogs/DialogService.h"
#include "platform/files/WinFile.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"
#include "stats/DataTableLayout.h"
#include "stats/ExchangeNames.h"
#include "stats/PartyUnitTable.h"
#include "stats/SubTableRecord.h"
#include "stats/UnitNumberRanges.h"

namespace stats {
namespace {

struct Texts {
  std::string number = platform::Gbk("编号");
  std::string name = platform::Gbk("单位");
  std::string summary = platform::Gbk("统计汇总");
  std::string unitPrefix = platform::Gbk("单位");
  std::string caption = platform::Gbk("系统提示");
  std::string fileError = platform::Gbk("\r\n  读取数据文件“HZSJ.SJ”错误!  \r\n");
  std::string unitsError = platform::Gbk("\r\n  读取数据文件“DWBM.DBF”错误!  \r\n");
  std::string twiceHead = platform::Gbk("\r\n  单位编号");
  std::string twiceTail = platform::Gbk("重复,数据未导入!  \r\n");
  std::string question = platform::Gbk("\r\n 导入全部单位数据将清空当前套表所有数据 \r\n\r\n          否继续进行!?");
};
// Built on the first call, so the conversions do not depend on the order in which static objects
// of other files are set up.
const Texts& T() {
  static const Texts kTexts;
  return kTexts;
}

// The first entry of the list for block `counter`; null when there is none.
const PartyUnit* EntryOf(const std::vector<PartyUnit>& units, long long counter) {
  const auto found =
      std::find_if(units.begin(), units.end(), [&](const PartyUnit& unit) { return unit.sequence == counter; });
  return found == units.end() ? nullptr : &*found;
}

// Tells a gap in the unit list from its end.
bool LaterEntries(const std::vector<PartyUnit>& units, long long counter) {
  return std::any_of(units.begin(), units.end(), [&](const PartyUnit& unit) { return unit.sequence > counter; });
}

int CountChosen(const std::vector<PartySlot>& slots) {
  return static_cast<int>(std::count_if(slots.begin(), slots.end(), [](const PartySlot& slot) { return slot.chosen > 0; }));
}

}  // namespace

// Moves the cursor of `zb` through all records, giving one slot per record in table order. Check
// items are matched by position, so they must be in the same order.
std::vector<PartySlot> PartySlotsOf(korvel::TKORVELTable& zb, const std::vector<CheckItem>& subTableItems) {
  std::vector<PartySlot> slots;
  size_t position = 0;
  for (zb.First(); !zb.Eof(); zb.Next(), ++position) {
    const SubTableSize size = ReadSubTableSize(zb);
    PartySlot slot{static_cast<int>(zb.FieldByName(T().number)->AsInteger()), size.rows, size.columns,
                   size.appendixColumns, 0};
    // A record without a check item, or with an unchecked one, keeps 0, which CountChosen takes as
    // not chosen.
    if (position < subTableItems.size() && subTableItems[position].checked)
      slot.chosen = ExchangeSetNumberOfItem(subTableItems[position].text).value_or(0);
    slots.push_back(slot);
  }
  zb.First();
  return slots;
}

// The table and the progress display are held by reference and must outlive this object. `exeDir`
// is joined directly to "public", so it must end with a path separator.
PartyImport::PartyImport(std::string exeDir, korvel::TKORVELTable& data, ExchangeProgress& progress)
    : exeDir_(std::move(exeDir)), data_(data), progress_(progress) {}

void PartyImport::Run(const std::vector<PartySlot>& slots) {
  const std::optional<PartyStatsFile> file = PartyStatsFile::Read(exeDir_ + "public\\hzsj.sj");
  if (!file) {
    SayFileError();
    return;
  }
  // The question is asked only when the unit list file exists. Cancelling it does not stop the
  // import: the first block then goes to the current unit.
  const bool wholeFile =
      platform::WinGetFileAttributes(exeDir_ + "public\\dwbm.dbf") != -1 &&
      platform::Dialogs().MessageBox(T().question, T().caption, platform::MessageButtons::OkCancel,
                                     platform::MessageIcon::Warning) == platform::MessageAnswer::Ok;
  if (wholeFile) ImportAllUnits(*file, slots);
  else ImportCurrentUnit(*file, slots);
}

void PartyImport::ImportCurrentUnit(const PartyStatsFile& file, const std::vector<PartySlot>& slots) {
  const std::optional<PartyBlock> block = file.ReadBlock(PartyStatsFile::kFirstBlock, slots);
  // An empty data table has no record to write to, so the import ends without a message; a block
  // that cannot be read is reported in either case.
  if (!block || data_.Eof()) {
    if (!block) SayFileError();
    return;
  }
  StoreBlock(*block, CountChosen(slots));
}

void PartyImport::ImportAllUnits(const PartyStatsFile& file, const std::vector<PartySlot>& slots) {
  const std::optional<std::vector<Unit>> units = PlanUnits(file, slots);
  if (units) ReplaceSet(*units, CountChosen(slots));
}

std::optional<std::vector<PartyImport::Unit>> PartyImport::PlanUnits(const PartyStatsFile& file,
                                                                     const std::vector<PartySlot>& slots) {
  const std::optional<std::vector<PartyUnit>> list = ReadPartyUnits(exeDir_ + "public\\dwbm.dbf");
  if (!list) {
    ExchangeWarning(T().unitsError);
    return std::nullopt;
  }
  // Without this test the loop would give an empty plan, and ReplaceSet would clear the table for
  // it.
  if (file.size() <= PartyStatsFile::kFirstBlock) {
    SayFileError();
    return std::nullopt;
  }
  std::vector<Unit> units;
  std::set<int> numbers;
  int64_t start = PartyStatsFile::kFirstBlock;
  // Blocks carry no unit number here: the counter, from 0 up, is matched with the list's sequence,
  // and each block tells where the next one starts.
  for (int counter = 0; start < file.size() && counter <= kHighestUnitNumber; ++counter) {
    const PartyUnit* entry = EntryOf(*list, counter);
    // With list entries for 1 and 3 only, block 2 is still taken under a made-up name, and reading
    // stops before block 4 even if the file goes on.
    if (!entry && !LaterEntries(*list, counter)) break;
    const std::optional<int64_t> code = entry ? platform::TextToInt(entry->code) : std::nullopt;
    Unit unit;
    // A code that is missing, not a number or out of range falls back to the counter, the same as
    // having no entry.
    if (code && *code > 0 && *code <= kHighestUnitNumber) {
      unit.number = static_cast<int>(*code);
      unit.name = entry->name;
    } else {
      // The first block without a unit of its own belongs to the summary unit.
      unit.number = counter;
      unit.name = counter == 0 ? T().summary : T().unitPrefix + std::to_string(counter);
    }
    // Codes and counters share one range, so they can collide: block 2 with code 5 clashes with a
    // block 5 that has no usable code. The whole import is then given up.
    if (!numbers.insert(unit.number).second) {
      ExchangeWarning(T().twiceHead + std::to_string(unit.number) + T().twiceTail);
      return std::nullopt;
    }
    std::optional<PartyBlock> block = file.ReadBlock(start, slots);
    if (!block) {
      SayFileError();
      return std::nullopt;
    }
    // The next position is taken before the block is moved into the unit.
    start = block->next;
    unit.block = std::move(*block);
    units.push_back(std::move(unit));
  }
  return units;
}

void PartyImport::ReplaceSet(const std::vector<Unit>& units, int tablesPerUnit) {
  // With a filter on, the loop below would miss the hidden records and leave them in the set.
  data_.SetFiltered(false);
  // Each pass goes back to the first record, so the loop ends when none is left, wherever the
  // cursor stands after a delete.
  for (data_.First(); !data_.Eof(); data_.First()) data_.Delete();
  // The summary unit gets its record even when the plan holds no unit 0.
  data_.Append();
  data_.FieldByName(T().number)->SetAsInteger(0);
  data_.FieldByName(T().name)->SetAsString(T().summary);
  data_.Post();
  for (const Unit& unit : units) {
    if (unit.number == 0) {
      // Record 0 already exists, so it is made current instead of being appended a second time.
      data_.FindKey({platform::Variant(int32_t{0})});
    } else {
      data_.Append();
      data_.FieldByName(T().number)->SetAsInteger(unit.number);
      data_.FieldByName(T().name)->SetAsString(unit.name);
      data_.Post();
    }
    StoreBlock(unit.block, tablesPerUnit);
  }
}

// The caller must have placed the cursor on the unit's record. The progress range starts afresh
// for each block.
void PartyImport::StoreBlock(const PartyBlock& block, int tablesPerUnit) {
  progress_.SetRange(tablesPerUnit);
  progress_.SetPosition(0);
  for (const PartyTableValues& table : block.tables) {
    // A sub-table without a cell field in the data table is skipped, while a missing status or
    // appendix field leaves out just that value.
    platform::TField* cells = data_.FindField(TableTextFieldName(table.number));
    platform::TField* appendix = table.hasAppendix ? data_.FindField(AppendixFieldName(table.number)) : nullptr;
    platform::TField* status = data_.FindField(StatusFieldName(table.number));
    if (cells) {
      data_.Edit();
      cells->SetAsString(table.cells);
      if (status) status->SetAsInteger(9);
      if (appendix) appendix->SetAsString(table.appendix);
      data_.Post();
    }
    // Stepping outside the test keeps the display moving for skipped sub-tables as well.
    progress_.Step();
    progress_.Proceed();
  }
}

void PartyImport::SayFileError() { ExchangeWarning(T().fileError); }

}  // namespace stats
