// TSourceTable: its place in the join tree and the nested-loop walk over it. The
// joins of a table are an odometer: the last one turns fastest, and each join's
// target starts again when an earlier one moves.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/base/EngineErrors.h"
#include "engine/base/TRecordsBitmap.h"
#include "engine/expr/ExpTokenBuilders.h"
#include "engine/sql/TDataQuery.h"
#include "engine/sql/TSourceTable.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TFilter.h"

namespace korvel {
namespace {

// Join trees are as deep as the tables of one statement; a deeper walk means the
// joins run in a circle.
constexpr int kMaxJoinDepth = 256;

void RenumberBelow(TSourceTable& table, int depth) {
  if (depth > kMaxJoinDepth) RaiseErrorWithContext(KORVEL_SQLPARSE, ErrorContext{.message = "Internal join error"});
  for (const auto& join : table.Joins) {
    if (join->JoinType == tjWhere) continue;
    join->JoinedTable->JoinLevel = static_cast<uint16_t>(table.JoinLevel + 1);
    RenumberBelow(*join->JoinedTable, depth + 1);
  }
}

// Every join matched in list order, stopping at the first that finds nothing.
bool MatchJoins(TSourceTable& table) {
  for (const auto& join : table.Joins) {
    if (!join->Match()) return false;
  }
  return true;
}

}  // namespace

bool TSourceTable::HasJoinTo(const TSourceTable* target) const {
  for (const auto& join : Joins) {
    if (join->JoinType != tjWhere && join->JoinedTable == target) return true;
  }
  return false;
}

void TSourceTable::AddJoin(uint8_t kind, TExpToken* condition, TSourceTable* target, uint8_t joinOperator) {
  for (const auto& join : Joins) {
    if (join->JoinedTable != target || (join->JoinType != kind && join->JoinType != tjWhere)) continue;
    join->JoinType = kind;
    if (join->Condition == nullptr) {
      join->Condition = condition;
    } else {
      ExpressionHolder both = NewExpToken(ekBinary, joinOperator, joinOperator == eoOr ? "OR" : "AND");
      both->DataType = edtBoolean;
      both->Child = join->Condition;
      both->Right = condition;
      join->Condition = both.release();
    }
    return;
  }
  auto join = std::make_unique<TTableJoin>(this);
  join->JoinType = kind;
  join->JoinedTable = target;
  join->Condition = condition;
  Joins.push_back(std::move(join));
}

void TSourceTable::RenumberLevels() { RenumberBelow(*this, 0); }

void TSourceTable::AddOwnCondition(ExpressionHolder condition) { ownConditions_.push_back(std::move(condition)); }

bool TSourceTable::PassesOwnConditions() {
  for (const ExpressionHolder& condition : ownConditions_) {
    if (Query->SourceTruth(condition.get()) != TFilterTruth::True) return false;
  }
  return true;
}

bool TSourceTable::ReadNext() {
  while (ReadNextRecord()) {
    if (ownConditions_.empty() || PassesOwnConditions()) return true;
  }
  return false;
}

bool TSourceTable::ReadNextRecord() {
  if (Query->WalkFoundEmptyTable) {
    std::fill(RecordBuffer.begin(), RecordBuffer.end(), 0);
    AtEnd = 1;
    return false;
  }
  if (walksSlots_) return ReadNextSlot();
  if (ReadsViewAhead()) return ReadNextOfView();
  const int32_t code = Cursor->GetNextRecord(RecordBuffer.data());
  if (code == KORVEL_EOF) {
    AtEnd = 1;
    return false;
  }
  Cursor->CheckResult(code);
  AtEnd = 0;
  return true;
}

// The targets of a table without a row stand at their ends too, so that their columns
// read as NULL in the row a LEFT join keeps.
static void PlaceTargetsAtEnd(TSourceTable& table, uint8_t kind) {
  if (kind != tjLeftOuter) return;
  for (const auto& join : table.Joins) join->Match();
}

// A second condition narrows the walk to the records both pass.
// Outside a walk the list is empty: the slots go straight into it, whose room is kept
// from run to run.
bool TSourceTable::WalkPassingSlots(const TExpToken& condition) {
  if (walksSlots_) {
    std::vector<int32_t> passing;
    if (!Cursor->PassingSlots(condition, passing)) return false;
    std::vector<int32_t> both;
    std::set_intersection(slots_.begin(), slots_.end(), passing.begin(), passing.end(), std::back_inserter(both));
    slots_ = std::move(both);
  } else if (!Cursor->PassingSlots(condition, slots_)) {
    return false;
  }
  walksSlots_ = true;
  RestartSlotWalk();
  // As a filtered cursor, the walk stands on its first record before it reads it.
  walkedSlot_ = slots_.empty() ? 0 : slots_.front();
  return true;
}

namespace {

TJoinedView JoinedViewOf(const TDataCursor& cursor, const TFilter* ownFilter) {
  if (cursor.IsRemote() || !cursor.IsRecordOrder() || cursor.RangeActive()) return TJoinedView::Other;
  bool ownActive = false;
  bool othersActive = false;
  for (const auto& filter : cursor.Filters()) {
    if (!filter->Active()) continue;
    (filter.get() == ownFilter ? ownActive : othersActive) = true;
  }
  if (!othersActive) return TJoinedView::WholeTable;
  if (ownActive || !cursor.BitmapNavigation()) return TJoinedView::Other;
  return TJoinedView::Filtered;
}

}  // namespace

// A condition bound to a NULL owner value is an unknown constant: it passes no record.
// Under other filters (the table's own WHERE conditions) the walk keeps the slots
// they pass too, as a filter of the condition beside them would show.
bool TSourceTable::WalkJoinedSlots(TExpToken& condition, const TFilter* ownFilter) {
  TJoinedView view = TJoinedView::Other;
  if (!StartJoinedWalk(ownFilter, view)) return false;
  const bool passesNone = condition.Kind == ekConstant && condition.IsNull;
  if (!passesNone) {
    Cursor->OptimizeFilter(&condition, false, false);
    if (!Cursor->PassingSlots(condition, slots_)) return false;
  }
  if (view == TJoinedView::Filtered) {
    const TRecordsBitmap& visible = Cursor->VisibleBitmap();
    std::erase_if(slots_, [&visible](int32_t slot) { return slot > visible.RecordCount() || !visible.HasRecord(slot); });
  }
  BeginJoinedWalk();
  return true;
}

bool TSourceTable::SlotsByValue(const TFieldDescriptor& field,
                                std::unordered_map<std::string, std::vector<int32_t>>& slots) {
  TJoinedView view = TJoinedView::Other;
  if (!StartJoinedWalk(nullptr, view)) return false;
  slots.clear();
  const size_t size = Cursor->RecordBufferSize();
  const size_t room = AheadRoom();
  std::vector<uint8_t> records(room * size);
  std::vector<int32_t> read(room);
  std::string value;
  Cursor->SetToBegin();
  for (;;) {
    const int32_t count = Cursor->GetNextRecords(records.data(), read.data(), static_cast<int32_t>(room));
    for (int32_t n = 0; n < count; ++n) {
      const uint8_t* record = records.data() + static_cast<size_t>(n) * size;
      if (record[field.Offset] == 0) continue;
      if (!ownConditions_.empty()) {
        std::memcpy(RecordBuffer.data(), record, std::min(size, RecordBuffer.size()));
        if (!PassesOwnConditions()) continue;
      }
      value.assign(reinterpret_cast<const char*>(record) + field.Offset, size_t{1} + field.PhysicalSize);
      slots[value].push_back(read[static_cast<size_t>(n)]);
    }
    if (static_cast<size_t>(count) < room) break;
  }
  std::fill(RecordBuffer.begin(), RecordBuffer.end(), 0);
  return true;
}

bool TSourceTable::WalkKnownSlots(const std::vector<int32_t>& slots, const TFilter* ownFilter) {
  TJoinedView view = TJoinedView::Other;
  if (!StartJoinedWalk(ownFilter, view)) return false;
  slots_ = slots;
  BeginJoinedWalk();
  return true;
}

bool TSourceTable::StartJoinedWalk(const TFilter* ownFilter, TJoinedView& view) {
  if (walksSlots_ && !joinedSlots_) return false;
  EndSlotWalk();
  view = JoinedViewOf(*Cursor, ownFilter);
  return view != TJoinedView::Other;
}

void TSourceTable::BeginJoinedWalk() {
  walksSlots_ = joinedSlots_ = true;
  RestartSlotWalk();
  walkedSlot_ = slots_.empty() ? 0 : slots_.front();
}

void TSourceTable::EndSlotWalk() {
  walksSlots_ = joinedSlots_ = false;
  slots_.clear();
  RestartSlotWalk();
}

int32_t TSourceTable::WalkedRecordCount() const {
  return walksSlots_ ? static_cast<int32_t>(slots_.size()) : Cursor->GetRecordCount();
}

// Until a walk over the view has read ahead, the cursor stands on the record in the
// buffer (a filtered cursor on its first record before the walk reads it).
int32_t TSourceTable::WalkedSlot() const {
  const bool viewReadAhead = !viewSlots_.empty() || viewEnded_;
  return walksSlots_ || viewReadAhead ? walkedSlot_ : Cursor->GetPhysicalRecordNo();
}

// A record deleted since the slots were found is passed over; at the end the buffer
// is cleared, as a cursor clears it.
bool TSourceTable::ReadNextSlot() {
  const size_t size = Cursor->RecordBufferSize();
  while (nextSlot_ < slots_.size()) {
    if (nextSlot_ >= aheadFrom_ + aheadLive_.size()) ReadAhead();
    const size_t at = nextSlot_ - aheadFrom_;
    const int32_t slot = slots_[nextSlot_++];
    if (aheadLive_[at] != 0) {
      std::memcpy(RecordBuffer.data(), aheadRecords_.data() + at * size, std::min(size, RecordBuffer.size()));
      walkedSlot_ = slot;
      AtEnd = 0;
      return true;
    }
  }
  std::fill(RecordBuffer.begin(), RecordBuffer.end(), 0);
  AtEnd = 1;
  return false;
}

// How many records one read ahead takes: a bounded buffer's worth, so that the walk
// holds its read (and other processes' writers) for a short while only.
size_t TSourceTable::AheadRoom() const {
  constexpr size_t kAheadRecords = 64;
  constexpr size_t kAheadBytes = 256 << 10;
  const size_t size = Cursor->RecordBufferSize();
  return std::clamp<size_t>(kAheadBytes / std::max<size_t>(size, 1), 1, kAheadRecords);
}

// The records of the next slots are read together: one read of the cursor serves
// them all. The cursor is told of the walk's later slots too: a read of the file
// takes the records after a slot along when the walk goes on to them.
void TSourceTable::ReadAhead() {
  const size_t size = Cursor->RecordBufferSize();
  const size_t count = std::min(AheadRoom(), slots_.size() - nextSlot_);
  aheadRecords_.resize(count * size);
  aheadLive_.resize(count);
  aheadFrom_ = nextSlot_;
  Cursor->ReadRecordsAtSlots(std::span(slots_).subspan(nextSlot_), count, aheadRecords_.data(), aheadLive_.data());
}

// The walk starts again from its first slot, whose records are read anew.
void TSourceTable::RestartSlotWalk() {
  nextSlot_ = 0;
  aheadFrom_ = 0;
  aheadLive_.clear();
  viewSlots_.clear();
  viewNext_ = 0;
  viewEnded_ = false;
  viewRead_ = wholeViewRead_ = 0;
}

// Only a read-only cursor reads its view ahead: an UPDATE or DELETE (or a live
// result) changes the record the cursor stands on, which must be the one in the
// buffer.
bool TSourceTable::ReadsViewAhead() const { return Cursor->ReadOnly(); }

// The slot of the record in the buffer is kept, since the cursor stands further on.
bool TSourceTable::ReadNextOfView() {
  const size_t size = Cursor->RecordBufferSize();
  if (viewNext_ >= viewSlots_.size() && !viewEnded_) {
    const bool fromStart = viewSlots_.empty();
    const size_t room = AheadRoom();
    aheadRecords_.resize(room * size);
    viewSlots_.resize(room);
    const int32_t read = Cursor->GetNextRecords(aheadRecords_.data(), viewSlots_.data(), static_cast<int32_t>(room));
    viewSlots_.resize(static_cast<size_t>(read));
    viewNext_ = 0;
    viewEnded_ = static_cast<size_t>(read) < room;
    wholeViewRead_ = fromStart && viewEnded_ ? viewRead_ : 0;
  }
  if (viewNext_ >= viewSlots_.size()) {
    std::fill(RecordBuffer.begin(), RecordBuffer.end(), 0);
    AtEnd = 1;
    return false;
  }
  std::memcpy(RecordBuffer.data(), aheadRecords_.data() + viewNext_ * size, std::min(size, RecordBuffer.size()));
  walkedSlot_ = viewSlots_[viewNext_++];
  AtEnd = 0;
  return true;
}

bool TSourceTable::First(uint8_t kind, uint64_t heldRead) {
  if (heldRead != 0 && heldRead == wholeViewRead_ && !walksSlots_) {
    viewNext_ = 0;
  } else {
    RestartSlotWalk();
    if (!walksSlots_) Cursor->SetToBegin();
    viewRead_ = heldRead;
  }
  if (!ReadNext()) {
    PlaceTargetsAtEnd(*this, kind);
    return false;
  }
  if (Joins.empty()) return true;
  do {
    if (MatchJoins(*this)) return true;
  } while (ReadNext());
  PlaceTargetsAtEnd(*this, kind);
  return false;
}

// A table without joins steps its walk directly: this is the loop of every row.
bool TSourceTable::Next() {
  if (Joins.empty()) return ReadNext();
  bool matched = AdvanceJoins(static_cast<int>(Joins.size()) - 1);
  while (!matched) {
    if (!ReadNext()) return false;
    matched = MatchJoins(*this);
  }
  return true;
}

bool TSourceTable::AdvanceJoins(int index) {
  if (index < 0) return false;
  TTableJoin& join = *Joins[static_cast<size_t>(index)];
  if (join.JoinedTable->Next()) return true;
  bool moved = AdvanceJoins(index - 1);
  if (moved) moved = join.JoinedTable->First(join.JoinType, join.HeldViewRead()) || join.JoinType == tjLeftOuter;
  return moved;
}

bool TSourceTable::NextAfterChange() {
  if (!ReadNext()) {
    for (const auto& join : Joins) join->Match();
    return false;
  }
  if (Joins.empty()) return true;
  do {
    if (MatchJoins(*this)) return true;
  } while (ReadNext());
  return false;
}

}  // namespace korvel
