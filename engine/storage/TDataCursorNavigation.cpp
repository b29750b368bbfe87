// Movement in the active order: to the first and last record of the view, n records
// forward or back, to the n-th record, and rereading the current record. Index-order
// walks work on a private copy of the leaf page and store it in the cursor only when
// they are done, so that a walk that must start again (another process changed the
// table) restarts from an intact position.

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "engine/base/EngineErrors.h"
#include "engine/base/EngineRelease.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TIndexFile.h"
#include "engine/storage/TIndexPagePin.h"

namespace korvel {

bool TDataCursor::FetchPage(int32_t number, TPage*& page) { return ActiveHandle().FetchPage(files_, number, page); }

bool TDataCursor::ViewEmpty() const {
  if (IsRecordOrder() || bitmapNavigation_) return visibleCount_ <= 0;
  return !RangeHoldsEntries();
}

void TDataCursor::ClearPosition() {
  position_ = 0;
  atBeginning_ = atEnd_ = true;
  page_.Clear();
  entry_ = 0;
  physicalRecordNo_ = 0;
}

// --- One step of a leaf walk ---

bool TDataCursor::StepWalk(TLeafWalk& walk, bool forward, bool& moved) {
  return ActiveHandle().Step(files_, walk, forward, moved);
}

bool TDataCursor::WalkVisible(const TLeafWalk& walk) const {
  return !bitmapNavigation_ || visible_.HasRecord(walk.Leaf.Link(walk.Entry));
}

bool TDataCursor::WalkBeyondRange(const TLeafWalk& walk, bool forward) const {
  return KeyBeyondRange(walk.Leaf.Key(walk.Entry), forward);
}

bool TDataCursor::KeyBeyondRange(const uint8_t* key, bool forward) const {
  if (!rangeActive_) return false;
  if (forward) return Active().CompareKeys(key, rangeEnd_.data()) > 0;
  return Active().CompareKeys(key, rangeStart_.data()) < 0;
}

// A walk's leaf is copied from the cache into the buffer of a leaf the cursor stood on
// before, and becomes the cursor's by a move: a step or descent copies the leaf once
// and allocates nothing. A key range's count leaves the leaf of its start so, with the
// place it found there: the next walk starts at that place, so that the move to the
// range's first record, while the copy is current, ends inside it without a descent.
TDataCursor::TLeafWalk TDataCursor::NewWalk() {
  TLeafWalk walk = std::move(spare_);
  walk.LeafHops = 0;
  spare_.ForgetPlace();
  return walk;
}

void TDataCursor::KeepAsSpare(TLeafWalk& walk) { spare_ = std::move(walk); }

void TDataCursor::StoreWalk(TLeafWalk& walk) {
  spare_.Leaf = std::move(page_);
  spare_.ForgetPlace();
  page_ = std::move(walk.Leaf);
  leafCopiedAt_ = walk.CopiedAt;
  entry_ = walk.Entry;
  position_ = walk.Position;
}

// From the walk's entry on, the first entry whose record is visible, not past the
// range; false in `found` when there is none.
bool TDataCursor::StepToVisible(TLeafWalk& walk, bool forward, bool& found) {
  found = false;
  bool none = false;
  if (!EnterFilterBound(walk, forward, none)) return false;
  if (none) return true;
  while (true) {
    if (WalkBeyondRange(walk, forward) || WalkBeyondFilterBound(walk, forward)) return true;
    if (WalkVisible(walk)) {
      found = true;
      return true;
    }
    bool moved = false;
    if (!StepWalk(walk, forward, moved)) return false;
    if (!moved) return true;
  }
}

// --- Descents ---

bool TDataCursor::Descend(const TPageSearch& search, TLeafWalk& walk, bool& empty) {
  // Between two steps the cursor holds copies of the pages it walks and of its record.
  TIndexFile::TDescentRoom room(ActiveHandle().File(), ActiveHandle().Number());
  return ActiveHandle().Descend(files_, search, walk, empty);
}

bool TDataCursor::DescendAimed(const TDescentAim& aim, const TPageSearch& search, TLeafWalk& walk, bool& empty) {
  empty = false;
  return DescendInCopiedLeaf(aim, search, walk) || Descend(search, walk, empty);
}

// A filter's toggle, a move to the view's edge and the search for the record the cursor
// stands on after the view changed each descend again to the leaf the cursor (or the
// walk) holds a copy of already. The walk's own leaf, else the cursor's, answers such a
// descent when its copy still holds what the cache holds: the search chooses the entry
// inside the copy as it would at the end of the descent, and the entries before the
// leaf are counted from the copy's known place. False, the walk unchanged, when neither
// copy answers.
bool TDataCursor::DescendInCopiedLeaf(const TDescentAim& aim, const TPageSearch& search, TLeafWalk& walk) {
  int64_t total = 0;
  if (CopiedLeafAnswers(walk.Leaf, walk.CopiedAt, walk.Entry, aim)) {
    total = int64_t{walk.Position} - walk.Entry;
  } else if (CopiedLeafAnswers(page_, leafCopiedAt_, entry_, aim)) {
    total = int64_t{position_} - entry_;
    walk.Leaf.Assign(page_);
    walk.CopiedAt = leafCopiedAt_;
    walk.Entry = entry_;
  } else {
    return false;
  }
  // A key search for the key the copy stands on ends on that entry, the index holding
  // each key once: one comparison instead of the search's bisection.
  const int entry = walk.Entry;
  if (aim.Key != nullptr && Active().CompareKeys(walk.Leaf.Key(entry), aim.Key) == 0) {
    walk.Position = static_cast<int32_t>(total + entry);
    return true;
  }
  walk.Entry = search(walk.Leaf, total);
  walk.Position = static_cast<int32_t>(total + 1);
  return true;
}

// Whether a current copy of a leaf, standing on `entry` whose sequence number is known,
// is where the aimed descent ends. With no key: the first (last) leaf. By a key, in an
// index that holds each key once: the tree leads each key of the leaf there, and the
// choice at every level follows the key's order, so it leads there every key from the
// leaf's first to its last, and every key below the first leaf's first or above the
// last leaf's last. An index whose branches keep no counts gives no sequence numbers
// to count from.
bool TDataCursor::CopiedLeafAnswers(const TPage& leaf, uint64_t copiedAt, int entry, const TDescentAim& aim) const {
  if (!leaf.IsLeaf() || !IsUsableTreePage(leaf) || leaf.Format.NoCount || entry < 1 || entry > leaf.Count ||
      !ActiveHandle().CopyIsCurrent(leaf, copiedAt)) {
    return false;
  }
  if (aim.Key == nullptr) return aim.First ? leaf.Prior == 0 : leaf.Next == 0;
  return ActiveHandle().RefusesRepeatedKeys() &&
         (leaf.Prior == 0 || Active().CompareKeys(aim.Key, leaf.Key(1)) >= 0) &&
         (leaf.Next == 0 || Active().CompareKeys(aim.Key, leaf.Key(leaf.Count)) <= 0);
}

bool TDataCursor::SettleOnVisible(TLeafWalk& walk, bool& found, bool& pastEnd) {
  found = true;
  if (!bitmapNavigation_) return true;
  // A walk that stands on a visible entry within the bounds is where the search ahead
  // ends at once: the copy of its leaf that the search ahead walks on is not needed.
  const bool beforeBound =
      FilterBounded() && Active().CompareKeys(walk.Leaf.Key(walk.Entry), filterBound_.Low.data()) < 0;
  if (!beforeBound && !WalkBeyondRange(walk, true) && !WalkBeyondFilterBound(walk, true) && WalkVisible(walk)) {
    return true;
  }
  TLeafWalk ahead = walk;
  if (!StepToVisible(ahead, true, found)) return false;
  if (found) {
    walk = ahead;
    return true;
  }
  if (!StepToVisible(walk, false, found)) return false;
  pastEnd = found;
  return true;
}

// --- First and last ---

// Descends along the first (last) entries, or by the start (end) key of the range
// and the filters' bound.
bool TDataCursor::DescendToEdge(bool first, TLeafWalk& walk, bool& empty) {
  const uint8_t* low = nullptr;
  const uint8_t* high = nullptr;
  const bool limited = WalkLimits(low, high);
  const auto search = [&](const TPage& page, int64_t& total) {
    if (limited) {
      return first ? page.FindLowerBound(low, Active(), total) : page.FindUpperBound(high, Active(), total);
    }
    return first ? 1 : page.LastPosition(total);
  };
  const TDescentAim aim{limited ? (first ? low : high) : nullptr, first};
  if (!DescendAimed(aim, search, walk, empty)) return false;
  if (empty || !limited) return true;
  return AdjustToLimits(walk, low, high, empty);
}

// A bound search ends on a leaf entry next to the bound; the first (last) entry
// within the limits may lie on the neighbouring leaf, or nowhere.
bool TDataCursor::AdjustToLimits(TLeafWalk& walk, const uint8_t* low, const uint8_t* high, bool& empty) {
  const uint8_t* key = walk.Leaf.Key(walk.Entry);
  const bool below = Active().CompareKeys(key, low) < 0;
  const bool above = Active().CompareKeys(key, high) > 0;
  if (!below && !above) return true;
  bool moved = false;
  if (!StepWalk(walk, below, moved)) return false;
  const uint8_t* next = walk.Leaf.Key(walk.Entry);
  empty = !moved || Active().CompareKeys(next, low) < 0 || Active().CompareKeys(next, high) > 0;
  return true;
}

void TDataCursor::MoveToEdge(bool first) {
  if (IsRecordOrder()) {
    if (first) {
      RecordOrderFirst();
    } else {
      RecordOrderLast();
    }
    return;
  }
  if (ViewEmpty()) {
    ClearPosition();
    return;
  }
  if (StandsOnOnlyVisibleEntry() || StandsOnEdgeOfWholeIndex(first)) {
    atBeginning_ = atEnd_ = false;
    return;
  }
  // The last record of a view of one record is its first: the descent to the first
  // lands on the bound's own entry, where the one to the last lands past it and steps
  // back over the entries after it.
  if (ShowsOneRecordOnce()) first = true;
  while (true) {
    TLeafWalk walk = NewWalk();
    bool empty = false;
    if (!DescendToEdge(first, walk, empty)) continue;
    bool found = !empty;
    if (found && bitmapNavigation_ && !StepToVisible(walk, first, found)) continue;
    if (!found) {
      ClearPosition();
      return;
    }
    StoreWalk(walk);
    atBeginning_ = atEnd_ = false;
    return;
  }
}

// A filter on one key shows one record, and the cursor switching it on stands on that
// record's entry: the view's first record is its last, and a move to either edge stays
// where it is, without a walk. So when the view shows one record, the cursor stands on
// a visible entry of a current copy of its leaf, within the range and the filters'
// bound, and the index holds one entry a record (not the full-text or deleted-slot
// index).
bool TDataCursor::StandsOnOnlyVisibleEntry() const {
  if (!ShowsOneRecordOnce()) return false;
  if (page_.Number == 0 || entry_ < 1 || entry_ > page_.Count || !ActiveHandle().CopyIsCurrent(page_, leafCopiedAt_) ||
      !visible_.HasRecord(page_.Link(entry_))) {
    return false;
  }
  const uint8_t* key = page_.Key(entry_);
  return !KeyBeyondRange(key, true) && !KeyBeyondRange(key, false) && !KeyBeyondFilterBound(key, true) &&
         !KeyBeyondFilterBound(key, false);
}

// Without a filter or a range the view is the whole index: the cursor that SetToBegin
// (SetToEnd) left on the first (last) entry of a current copy of the first (last) leaf
// stands where the move to that edge ends, and the step that follows it (a dataset's
// First reads the record at once) needs no copy of the leaf again.
bool TDataCursor::StandsOnEdgeOfWholeIndex(bool first) const {
  if (bitmapNavigation_ || rangeActive_ || page_.Number == 0 || entry_ != (first ? 1 : page_.Count)) return false;
  return CopiedLeafAnswers(page_, leafCopiedAt_, entry_, {nullptr, first});
}

// The view shows one record, at one entry of the active index.
bool TDataCursor::ShowsOneRecordOnce() const {
  return bitmapNavigation_ && visibleCount_ == 1 && !IsRecordOrder() && Active().Number != kTextIndex &&
         Active().Number != kDeletedIndex;
}

void TDataCursor::MoveToFirst() { MoveToEdge(true); }

void TDataCursor::MoveToLast() { MoveToEdge(false); }

void TDataCursor::SetToBegin() {
  if (IsRemote()) {
    RemotePositionRequest(REQUEST_SETTOBEGIN);
    return;
  }
  WhileReading([&] {
    MoveToFirst();
    StepOffEdge(-1);
    ReadEdgeRecord();
  });
}

// Before the first record of a key range the cursor stands on the entry before it, and
// that entry's record is the current one: a change of the view finds the cursor's place
// again by its key, and CurrentRecordData shows it. A walk through the range usually
// follows, so the record is read with the range's records in one gathered read rather
// than by a read of its own.
void TDataCursor::ReadEdgeRecord() {
  if (rangeActive_ && atBeginning_ && !atEnd_) {
    ReadRecordAt(GetPhysicalRecordNo(), 1, true, TRecordRead::Passing);
  } else {
    ReadCurrent(1);
  }
}

// SetRange leaves the cursor on the range's first record (or its last) and reads it. A
// walk from the range's start usually follows: SetToBegin reads the entry before the
// range, the walk the range's records. Where they lie in the leaf the cursor stands in,
// the record is read with them in one gathered read, not by a read of its own first.
void TDataCursor::ReadRecordOfNewRange() {
  ReadRecordAt(GetPhysicalRecordNo(), 1, true, TRecordRead::WithRangeStart);
}

// From the first (last) record of the view, one step back (on) reaches the view's
// edge. Without a key range the cursor then stands on that same record, which it
// found a moment ago: only the edge flag changes, without copying its leaf again and
// stepping over the invisible entries before (after) it. Within a range it stands
// past the range's end, where Skip takes it.
void TDataCursor::StepOffEdge(int32_t n) {
  const bool onEntry = page_.Number != 0 && !(atBeginning_ && atEnd_);
  if (IsRecordOrder() || rangeActive_ || !onEntry || ViewEmpty()) {
    Skip(n);
    return;
  }
  atBeginning_ = n < 0;
  atEnd_ = n > 0;
}

// An emptied table's view is empty: the cursor stands before its first record with a
// cleared record, where SetToBegin leaves it, without the walk that finds no record.
void TDataCursor::SetToBeginOfEmptied() {
  if (IsRemote() || !ViewEmpty()) {
    SetToBegin();
    return;
  }
  ClearPosition();
  ResizeBuffer(recordBufferSize_, 64, record_);
  std::memset(record_.data(), 0, recordBufferSize_);
}

void TDataCursor::SetToEnd() {
  if (IsRemote()) {
    RemotePositionRequest(REQUEST_SETTOEND);
    return;
  }
  WhileReading([&] {
    MoveToLast();
    StepOffEdge(1);
    ReadCurrent(2);
  });
}

// --- Skip ---

// The order is asked once: a record-order view is empty when it shows no record.
void TDataCursor::Skip(int32_t n) {
  if (n == 0) return;
  const bool recordOrder = IsRecordOrder();
  if (recordOrder ? visibleCount_ <= 0 : ViewEmpty()) {
    ClearPosition();
    return;
  }
  if (recordOrder) {
    RecordOrderSkip(n);
    return;
  }
  while (!SkipOnce(n)) {
  }
}

bool TDataCursor::SkipOnce(int32_t n) {
  if (page_.Number == 0) {
    // No current entry: the view starts or ends here.
    if (n > 0) {
      MoveToFirst();
    } else {
      MoveToLast();
    }
    return true;
  }
  const bool copyCurrent = ActiveHandle().CopyIsCurrent(page_, leafCopiedAt_);
  if ((n == 1 || n == -1) && OwnLeafHolds(n)) {
    if (copyCurrent) {
      if (StepInOwnLeaf(nullptr, n > 0)) return true;
    } else {
      TPage* page = nullptr;
      if (!FetchPage(page_.Number, page)) return false;
      TIndexPagePin pin(IndexFile(), page);
      if (StepInOwnLeaf(page, n > 0)) return true;
    }
  }
  TLeafWalk walk = NewWalk();
  {
    TPage* page = nullptr;
    if (!FetchPage(page_.Number, page)) return false;
    TIndexPagePin pin(IndexFile(), page);
    ActiveHandle().CopyLeaf(*page, walk);
  }
  if (!IsUsableTreePage(walk.Leaf)) Raise(KORVEL_INDEXCORRUPT);
  walk.Entry = copyCurrent ? std::clamp(entry_, 1, static_cast<int>(walk.Leaf.Count)) : EntryOfOwnKey(walk.Leaf);
  walk.Position = position_ - (entry_ - walk.Entry);
  const bool forward = n > 0;
  int32_t steps = forward ? n : -n;
  bool hitEdge = false;
  // With bitmap navigation the index may end among invisible entries: the cursor
  // goes back to the last visible one (kept only then: it is a copy of the leaf).
  std::optional<TLeafWalk> lastVisible;
  if (bitmapNavigation_) lastVisible = walk;
  while (steps > 0) {
    bool moved = false;
    if (!StepWalk(walk, forward, moved)) return false;
    // Past the filters' bound every entry is invisible, as if the index ended there
    // (within a range the walk goes on to stand past the range's end).
    if (!moved || (!rangeActive_ && WalkBeyondFilterBound(walk, forward))) {
      hitEdge = true;
      break;
    }
    if (WalkBeyondRange(walk, forward)) {
      hitEdge = true;  // the cursor stands just past the range
      if (lastVisible) lastVisible = walk;
      break;
    }
    if (WalkVisible(walk)) {
      --steps;
      if (lastVisible) lastVisible = walk;
    }
  }
  if (hitEdge && lastVisible) walk = std::move(*lastVisible);
  StoreWalk(walk);
  atBeginning_ = hitEdge && !forward;
  atEnd_ = hitEdge && forward;
  return true;
}

// The entry of a fresh copy of the cursor's leaf that holds the key the cursor stands
// on. Where the leaf changed since the cursor's copy was taken (keys added or taken out
// before that key, as the cursor's own appends do without moving it), the entry of the
// same number holds another key, and a step from there would give a record twice or
// pass one over. The same number, within the leaf, when the key is no longer there.
int TDataCursor::EntryOfOwnKey(const TPage& fresh) const {
  const int sameNumber = std::clamp(entry_, 1, static_cast<int>(fresh.Count));
  if (entry_ < 1 || entry_ > page_.Count || fresh.Number != page_.Number) return sameNumber;
  bool found = false;
  const int entry = fresh.FindExact(page_.Key(entry_), Active(), found);
  return found ? entry : sameNumber;
}

// Whether the entry `n` (1 or -1) from the cursor's lies in its own copy of the leaf,
// with no bitmap deciding what is visible: the step StepInOwnLeaf may take.
bool TDataCursor::OwnLeafHolds(int32_t n) const {
  const int target = entry_ + n;
  return !bitmapNavigation_ && entry_ >= 1 && entry_ <= page_.Count && target >= 1 && target <= page_.Count;
}

// One step to the neighbouring entry of the leaf the cursor stands on, in the cursor's
// own copy of that leaf, as SkipOnce takes it without a bitmap: the copy is not made
// again when the cached leaf still holds what the copy holds at the entry the cursor
// stands on and the entry it steps to (and the same number, type, count and
// neighbours), so every entry the step reads is the cache's. `cached` is the cached
// leaf, or nullptr when the copy is known to hold all the cache holds
// (TIndexHandle::CopyIsCurrent). False, nothing changed, in any other case (the step
// leaves the leaf, a bitmap decides what is visible, the leaf changed), which SkipOnce
// then takes with a fresh copy.
bool TDataCursor::StepInOwnLeaf(const TPage* cached, bool forward) {
  if (!OwnLeafHolds(forward ? 1 : -1) || !IsUsableTreePage(cached != nullptr ? *cached : page_)) return false;
  const int target = forward ? entry_ + 1 : entry_ - 1;
  if (cached != nullptr && !page_.SameEntries(*cached, std::min(entry_, target), std::max(entry_, target))) {
    return false;
  }
  StandOnNeighbour(forward, cached == nullptr);
  return true;
}

// The step of StepInOwnLeaf, once it is known to stay in the leaf: past the filters'
// bound or the range's end the cursor stands at the view's edge, as SkipOnce leaves it.
// Forward in a key range, in a copy that holds what the cache holds, the edge is told by
// the entry's number against the range's last entry in the copy (LastEntryInRange), not
// by comparing keys.
inline void TDataCursor::StandOnNeighbour(bool forward, bool copyCurrent) {
  const int target = forward ? entry_ + 1 : entry_ - 1;
  bool hitEdge = false;
  if (forward && rangeActive_ && copyCurrent) {
    hitEdge = target > LastEntryInRange();
  } else {
    const uint8_t* key = page_.Key(target);
    hitEdge = (!rangeActive_ && KeyBeyondFilterBound(key, forward)) || KeyBeyondRange(key, forward);
  }
  entry_ = target;
  position_ += forward ? 1 : -1;
  atBeginning_ = hitEdge && !forward;
  atEnd_ = hitEdge && forward;
}

// Whether the entry next to the cursor's (forward or back) lies in a current copy of its
// leaf (TIndexHandle::CopyIsCurrent), in an index order with no bitmap deciding what is
// visible and a view that is not empty (as ViewEmpty asks it of such an order): where
// Skip(1) or Skip(-1) is the step StandOnNeighbour takes. Inline here with the steps
// that ask it: a walk asks it at every step.
inline bool TDataCursor::CurrentLeafHolds(bool forward) const {
  return page_.Number != 0 && OwnLeafHolds(forward ? 1 : -1) && IsUsableTreePage(page_) && !IsRecordOrder() &&
         RangeHoldsEntries() && ActiveHandle().CopyIsCurrent(page_, leafCopiedAt_);
}

// Skip(1) or Skip(-1) where it is a step inside the cursor's current copy of its leaf:
// the step Skip and SkipOnce would take there, without their questions asked again at
// every step of a walk. False, nothing changed, in any other case.
inline bool TDataCursor::StepInCurrentLeaf(bool forward) {
  if (!CurrentLeafHolds(forward)) return false;
  StandOnNeighbour(forward, true);
  return true;
}

// From before a key range's first record (where SetToBegin leaves the cursor, on the
// entry before the range), onto that record where it is the next entry of the current
// leaf: the entry MoveToEdge would find by a descent to the range's start. False,
// nothing changed, in any other case.
bool TDataCursor::StepIntoRange() {
  if (!atBeginning_ || atEnd_ || !rangeActive_ || !CurrentLeafHolds(true) ||
      !KeyBeyondRange(page_.Key(entry_), false)) {
    return false;
  }
  const uint8_t* first = page_.Key(entry_ + 1);
  if (KeyBeyondRange(first, false) || KeyBeyondRange(first, true)) return false;
  StandOnNeighbour(true, true);
  return true;
}

// A step of a walk that stays in the cursor's current copy of its leaf: onto a key
// range's first record from before it, or to the neighbouring entry from anywhere but
// before the view's edge (where the walk starts with a descent). False, nothing changed,
// in any other case.
inline bool TDataCursor::StepInLeaf(bool forward) {
  if (forward ? atBeginning_ : atEnd_) return forward && StepIntoRange();
  return StepInCurrentLeaf(forward);
}

// The last entry of the cursor's copy of its leaf not beyond the range's end: its
// entries are sorted, so those up to it are all within the range. Found once a copy (a
// page mark and a page number name one copy's contents).
int TDataCursor::LastEntryInRange() {
  if (rangeEdge_.CopiedAt != leafCopiedAt_ || rangeEdge_.Page != page_.Number) {
    rangeEdge_ = {leafCopiedAt_, page_.Number, page_.LastAtMost(rangeEnd_.data(), Active())};
  }
  return rangeEdge_.Entry;
}

// --- Record order ---

void TDataCursor::RecordOrderFirst() {
  int32_t slot = 0, counter = 0;
  if (ViewEmpty() || !visible_.FindNext(slot, 1, counter).Reached) {
    ClearPosition();
    return;
  }
  physicalRecordNo_ = slot;
  position_ = 1;
  countedPlace_ = {slot, 1, visible_.ChangeCount()};
  atBeginning_ = atEnd_ = false;
}

void TDataCursor::RecordOrderLast() {
  int32_t slot = visible_.RecordCount() + 1, counter = 0;
  if (ViewEmpty() || !visible_.FindPrior(slot, 1, counter)) {
    ClearPosition();
    return;
  }
  physicalRecordNo_ = slot;
  position_ = CountedRecordOrderPlace(slot);
  atBeginning_ = atEnd_ = false;
}

int32_t TDataCursor::CountedRecordOrderPlace(int32_t slot) {
  if (countedPlace_.Slot != slot || countedPlace_.SetChange != visible_.ChangeCount()) {
    countedPlace_ = {slot, visible_.CountBefore(slot) + 1, visible_.ChangeCount()};
  }
  return countedPlace_.Place;
}

void TDataCursor::RecordOrderSkip(int32_t n) {
  if (physicalRecordNo_ == 0) {
    if (n > 0) {
      RecordOrderFirst();
    } else {
      RecordOrderLast();
    }
    return;
  }
  int32_t slot = std::min(physicalRecordNo_, visible_.RecordCount());
  // From a visible slot the walk counts the places it passes; from any other the place
  // of where it stops is counted afresh.
  const bool fromVisible = visible_.HasRecord(slot);
  int32_t counter = fromVisible ? CountedRecordOrderPlace(slot) : position_;
  if (n > 0) {
    const auto found = visible_.FindNext(slot, n, counter);
    if (found.Reached) {
      atBeginning_ = atEnd_ = false;
    } else {
      atEnd_ = true;
      atBeginning_ = false;
    }
  } else {
    if (visible_.FindPrior(slot, -n, counter)) {
      atBeginning_ = atEnd_ = false;
    } else {
      atBeginning_ = true;
      atEnd_ = false;
    }
  }
  physicalRecordNo_ = slot;
  if (fromVisible) {
    countedPlace_ = {slot, counter, visible_.ChangeCount()};
    position_ = counter;
  } else {
    position_ = CountedRecordOrderPlace(slot);
  }
}

// Whether the cursor stands on a visible slot whose next slot is visible too (in
// record order that is the step StepToFollowingSlot takes). Inline here, with the
// step itself: a forward read of a result takes both for every row.
inline bool TDataCursor::FollowingSlotVisible() const {
  const int32_t slot = physicalRecordNo_;
  if (atBeginning_ || atEnd_ || visibleCount_ <= 0 || slot < 1 || slot >= visible_.RecordCount()) return false;
  return visible_.HasRecord(slot) && visible_.HasRecord(slot + 1);
}

inline void TDataCursor::StandOnFollowingSlot() {
  const int32_t slot = physicalRecordNo_;
  const int32_t place = CountedRecordOrderPlace(slot) + 1;
  physicalRecordNo_ = slot + 1;
  position_ = place;
  countedPlace_ = {slot + 1, place, visible_.ChangeCount()};
}

// The commonest step of a walk in record order, as RecordOrderSkip(1) takes it without
// its search: from a visible slot to the next one when that is visible too. False,
// nothing changed, in any other case.
bool TDataCursor::StepToFollowingSlot() {
  if (!FollowingSlotVisible() || !IsRecordOrder()) return false;
  StandOnFollowingSlot();
  return true;
}

void TDataCursor::NearestVisibleSlot() {
  if (ViewEmpty() || visible_.RecordCount() == 0) {
    ClearPosition();
    return;
  }
  int32_t slot = std::clamp(physicalRecordNo_ - 1, 0, visible_.RecordCount());
  int32_t counter = 0;
  if (visible_.FindNext(slot, 1, counter).Reached) {
    physicalRecordNo_ = slot;
    return;
  }
  slot = visible_.RecordCount() + 1;
  if (visible_.FindPrior(slot, 1, counter)) {
    physicalRecordNo_ = slot;
    return;
  }
  ClearPosition();
}

void TDataCursor::GotoPhysicalRecordNo(int32_t slot) {
  if (!IsRecordOrder() || slot == 0) return;
  atBeginning_ = atEnd_ = false;
  physicalRecordNo_ = std::clamp(slot, 1, std::max(1, GetSlotCount()));
  NearestVisibleSlot();
  if (physicalRecordNo_ != 0) position_ = visible_.CountBefore(physicalRecordNo_) + 1;
}

// --- The n-th record ---

bool TDataCursor::SetToRecNo(int32_t n) {
  if (IsRemote()) return SetToRecNoRemote(n);
  WhileReading([&] {
    GotoRecNo(n);
    ReadCurrent(1);
  });
  return GetRecNo() == n;
}

void TDataCursor::GotoRecNo(int32_t n) {
  if (IsRecordOrder()) {
    if (ViewEmpty()) {
      ClearPosition();
      return;
    }
    atBeginning_ = atEnd_ = false;
    position_ = 0;
    int32_t slot = 0;
    if (!visible_.FindNext(slot, n, position_).Reached) atEnd_ = true;
    physicalRecordNo_ = slot;
    return;
  }
  MoveToFirst();
  if (ViewEmpty() || position_ == 0) return;
  if (n < GetRecNo()) {
    atBeginning_ = true;
    return;
  }
  MoveToLast();
  if (n >= GetRecNo()) {
    if (n > GetRecNo()) atEnd_ = true;
    return;
  }
  while (!GotoRecNoOnce(n)) {
  }
}

// Descends by the subtree counts of the branch entries to the entry whose sequence
// number belongs to record number n of the view.
bool TDataCursor::GotoRecNoOnce(int32_t n) {
  const int64_t target = int64_t{n} + rangeFirst_ - 1;
  const auto search = [&](const TPage& page, int64_t& total) {
    if (page.IsLeaf()) {
      const int entry = static_cast<int>(std::clamp<int64_t>(target - total, 1, page.Count));
      total += entry - 1;
      return entry;
    }
    int entry = 1;
    while (entry < page.Count && total + page.EntryCount(entry) < target) {
      total += page.EntryCount(entry);
      ++entry;
    }
    return entry;
  };
  TLeafWalk walk = NewWalk();
  bool empty = false;
  if (!Descend(search, walk, empty)) return false;
  bool found = !empty, pastEnd = false;
  if (found && !SettleOnVisible(walk, found, pastEnd)) return false;
  if (!found) {
    ClearPosition();
    return true;
  }
  StoreWalk(walk);
  atBeginning_ = false;
  if (pastEnd) atEnd_ = true;
  return true;
}

// --- The current record ---

void TDataCursor::ReadCurrent(int direction) { ReadCurrent(direction, true); }

void TDataCursor::ReadCurrent(int direction, bool readAhead) { ReadRecordAt(GetPhysicalRecordNo(), direction, readAhead); }

// The image as the current record, with the computed fields over it.
inline void TDataCursor::TakeRecordImage(const uint8_t* image) {
  CopyImageInto(image, record_.data(), recordBufferSize_);
  ComputeFields(record_.data());
}

void TDataCursor::ReadRecordAt(int32_t slot, int direction, bool readAhead, TRecordRead read) {
  ResizeBuffer(recordBufferSize_, 64, record_);
  if (slot == 0) {
    std::memset(record_.data(), 0, recordBufferSize_);
    return;
  }
  // An index entry naming a slot the data file does not have is damage (the slot
  // after the last would even be taken as a new one).
  TDataFile& file = DataFile();
  if (slot >= file.NextNewSlot()) Raise(KORVEL_INDEXCORRUPT);
  if (const uint8_t* image = file.ImageForCopy(slot)) {
    TakeRecordImage(image);
    return;
  }
  const TReadDirection hint = direction == 2 ? TReadDirection::Backward : TReadDirection::Forward;
  bool resynced = false;
  if (read != TRecordRead::Alone && readAhead) {
    // A slot gathered by an earlier step is answered from what that step read: the
    // slots after it are collected (a key compare each) only for a read of its own.
    const int place = StandsOnEntryOf(slot) ? file.GatheredPlace(slot) : -1;
    const bool gathered = place >= 0;
    std::span<const int32_t> coming(&slot, 1);
    if (!gathered) {
      coming = read == TRecordRead::Passing ? ComingSlots(slot, hint == TReadDirection::Forward) : RangeStartSlots(slot);
    }
    const uint8_t* image = nullptr;
    if (gathered || coming.size() > 1) {
      image = file.ReadGatheredImage(&files_, coming, hint, resynced, place);
    } else if (read == TRecordRead::Passing) {
      // A record of the range's start read alone keeps its way through the cache.
      image = file.ReadPassingImage(&files_, slot, hint, resynced);
    }
    if (image != nullptr) {
      TakeRecordImage(image);
      return;
    }
  }
  // Between two steps the cursor holds copies of the pages it walks, none of the cache's.
  file.MakeRoomForRead();
  TRecord* record = nullptr;
  if (resynced || !file.GetRecord(&files_, slot, record, hint, true, readAhead)) {
    // The table changed meanwhile and the cursor resynchronised: read what it stands
    // on now.
    slot = GetPhysicalRecordNo();
    if (slot == 0) {
      std::memset(record_.data(), 0, recordBufferSize_);
      return;
    }
    while (!file.GetRecord(&files_, slot, record, hint, true, readAhead)) {
    }
  }
  CopyRecordInto(*record, record_.data(), recordBufferSize_);
  file.ReleaseRecord(record);
  ComputeFields(record_.data());
}

// Whether the cursor walks an index with no bitmap deciding what is visible and stands
// on the slot's entry: a walk whose next slots a gathered read may take.
bool TDataCursor::StandsOnEntryOf(int32_t slot) const {
  return !IsRecordOrder() && !bitmapNavigation_ && entry_ >= 1 && entry_ <= page_.Count && page_.Link(entry_) == slot;
}

std::span<const int32_t> TDataCursor::ComingSlots(int32_t slot, bool forward) {
  comingSlots_.clear();
  if (!StandsOnEntryOf(slot)) return {};
  // Inside a range the caller has said how far it reads: the batch takes the range's
  // coming slots at once, up to the limit, as each batch is a call of its own.
  const int32_t limit = rangeActive_ ? kRangeGatherLimit : std::min(kGatherLimit, walkSteps_.InRow + 1);
  const int step = forward ? 1 : -1;
  comingSlots_.push_back(slot);
  // The range's last (first) entry of the leaf is found by one search of the sorted
  // leaf, not by a key compare per entry; the last is the one the walk's steps found.
  int edge = forward ? page_.Count : 1;
  if (rangeActive_) edge = forward ? LastEntryInRange() : page_.FindLowerBound(rangeStart_.data(), Active());
  for (int j = entry_ + step; static_cast<int32_t>(comingSlots_.size()) < limit && (forward ? j <= edge : j >= edge);
       j += step) {
    if (!rangeActive_ && KeyBeyondFilterBound(page_.Key(j), forward)) break;
    comingSlots_.push_back(page_.Link(j));
  }
  return comingSlots_;
}

std::span<const int32_t> TDataCursor::RangeStartSlots(int32_t slot) {
  comingSlots_.clear();
  if (!StandsOnEntryOf(slot)) return {};
  comingSlots_.push_back(slot);
  if (!rangeActive_ || !ActiveHandle().CopyIsCurrent(page_, leafCopiedAt_)) return comingSlots_;
  // The first entry not below the range's start, where the entry before it (the one
  // SetToBegin stands on) is in the leaf too.
  const int first = page_.FindLowerBound(rangeStart_.data(), Active());
  if (first <= 1 || KeyBeyondRange(page_.Key(first), false)) return comingSlots_;
  const int last = LastEntryInRange();
  for (int j = first - 1; j <= last && static_cast<int32_t>(comingSlots_.size()) < kRangeGatherLimit; ++j) {
    if (j != entry_) comingSlots_.push_back(page_.Link(j));
  }
  return comingSlots_;
}

int32_t TDataCursor::TFileSide::ReadAheadEstimate(TReadDirection direction) {
  return cursor_.ReadAheadCount(cursor_.DataFile().RecordsPerRead(), direction);
}

int32_t TDataCursor::ReadAheadCount(int32_t limit, TReadDirection direction) {
  const bool forward = direction == TReadDirection::Forward;
  // A filtered view never needs more records than it shows: a filter on one key reads
  // that record, not the run of slots beside it.
  if (bitmapNavigation_) limit = std::max(1, std::min(limit, visibleCount_));
  if (!IsRecordOrder()) {
    if (entry_ < 1 || entry_ > page_.Count) return 1;
    return std::max(1, page_.RunOfSlots(entry_, limit, forward));
  }
  int32_t count = 0;
  for (int32_t slot = physicalRecordNo_; count < limit && slot >= 1 && slot <= visible_.RecordCount();
       slot += forward ? 1 : -1) {
    if (!visible_.HasRecord(slot)) break;
    ++count;
  }
  return std::max(1, count);
}

// --- Bookmarks ---

std::vector<uint8_t> TDataCursor::GetBookmark() const {
  if (IsRemote()) return RemoteBookmark();
  if (IsRecordOrder()) {
    std::vector<uint8_t> bookmark(4);
    const uint32_t slot = static_cast<uint32_t>(physicalRecordNo_);
    for (int i = 0; i < 4; ++i) bookmark[i] = static_cast<uint8_t>(slot >> (8 * i));
    return bookmark;
  }
  std::vector<uint8_t> bookmark(Active().Descriptor.KeyLength, 0);
  if (entry_ >= 1 && entry_ <= page_.Count && Active().Descriptor.KeyLength > 0) {
    std::memcpy(bookmark.data(), page_.Key(entry_), Active().Descriptor.KeyLength);
  }
  return bookmark;
}

int TDataCursor::CompareBookmarks(const uint8_t* a, const uint8_t* b) const {
  if (!IsRecordOrder()) return Active().CompareKeys(a, b);
  const auto number = [](const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
  };
  const uint32_t x = number(a), y = number(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

bool TDataCursor::SetToBookmark(const std::vector<uint8_t>& bookmark, bool acceptNearest, bool alreadyReading) {
  if (IsRemote()) return RemoteSetToBookmark(bookmark, acceptNearest, alreadyReading);
  bool found = false;
  try {
    if (!alreadyReading) PrepareRead();
    if (IsRecordOrder()) {
      const int32_t slot = bookmark.size() >= 4 ? static_cast<int32_t>(bookmark[0] | bookmark[1] << 8 |
                                                                       bookmark[2] << 16 | bookmark[3] << 24)
                                                : 0;
      if (slot == 0) {
        MoveToFirst();
        if (!ViewEmpty()) atBeginning_ = true;
      } else {
        GotoPhysicalRecordNo(slot);
      }
    } else {
      std::vector<uint8_t> key(kKeyBufferSize, 0);
      std::memcpy(key.data(), bookmark.data(), std::min<size_t>(bookmark.size(), Active().Descriptor.KeyLength));
      GotoKey(key.data(), acceptNearest, false);
    }
    ReadCurrent(1);
    if (acceptNearest) {
      found = true;
    } else {
      const std::vector<uint8_t> now = GetBookmark();
      found = now.size() == bookmark.size() && CompareBookmarks(now.data(), bookmark.data()) == 0;
    }
  } catch (...) {
    if (!alreadyReading) UnlockRead();
    throw;
  }
  // A caller already reading holds its read lock until its own work is done.
  if (!alreadyReading) UnlockRead();
  return found;
}

// --- Reading records in the view's order ---

// None of the conditions changes while the visible set and the active order stay as
// they are (a cursor's place and lock options are fixed while it is open): they are
// asked again only when either changed.
inline bool TDataCursor::FollowingReadsAllowed() {
  if (followingReads_.SetChange == visible_.ChangeCount() && followingReads_.Order == active_) {
    return followingReads_.Allowed;
  }
  return AskFollowingReads();
}

bool TDataCursor::AskFollowingReads() {
  followingReads_ = {visible_.ChangeCount(), active_, !IsRemote() && NoOtherWriter() && IsRecordOrder(), 0, 0};
  return followingReads_.Allowed;
}

// Whether the slot and the one after it are both visible, as FollowingSlotVisible
// asks, answered from the run found before while the set stays as it was (the run is
// forgotten with the set's change count).
inline bool TDataCursor::InFollowingRun(int32_t slot) {
  if (slot >= followingReads_.RunFirst && slot < followingReads_.RunLast) return true;
  return FindFollowingRun(slot);
}

// The run of visible slots from `slot` on, looked for a bounded stretch ahead so that a
// read costs no more than the bit tests it saves; false when the slot or the next is
// not visible.
bool TDataCursor::FindFollowingRun(int32_t slot) {
  constexpr int32_t kRunLookAhead = 256;
  if (!FollowingSlotVisible()) return false;
  const int32_t limit = std::min(visible_.RecordCount(), slot + kRunLookAhead);
  int32_t last = slot + 1;
  while (last < limit && visible_.HasRecord(last + 1)) ++last;
  followingReads_.RunFirst = slot;
  followingReads_.RunLast = last;
  return true;
}

// The forward read of a walk over a statement's result, as its caller reads the rows
// back: in record order, on a table nobody else writes (no lock to take, no change to
// look for), from a visible slot to the next one whose record image can be copied at
// once. It makes the step and the copy the general read makes there, without the
// general read's calls; false, nothing changed, in any other case (a gap, a filter,
// the view's edge, a record to fetch), which the general read then takes.
inline bool TDataCursor::CopyFollowingRecord(uint8_t* buffer) {
  if (!FollowingReadsAllowed() || atBeginning_ || atEnd_ || visibleCount_ <= 0) return false;
  if (!InFollowingRun(physicalRecordNo_)) return false;
  const int32_t next = physicalRecordNo_ + 1;
  TDataFile& file = DataFile();
  const uint8_t* image = next < file.NextNewSlot() ? file.ImageForCopy(next) : nullptr;
  if (image == nullptr) return false;
  StandOnFollowingSlot();
  ResizeBuffer(recordBufferSize_, 64, record_);
  TakeRecordImage(image);
  if (buffer != nullptr) std::memcpy(buffer, record_.data(), recordBufferSize_);
  return true;
}

int32_t TDataCursor::GetNextRecord(uint8_t* buffer) {
  if (CopyFollowingRecord(buffer)) return 0;
  return ReadNeighbour(buffer, true);
}

int32_t TDataCursor::GetPriorRecord(uint8_t* buffer) {
  return ReadNeighbour(buffer, false);
}

int32_t TDataCursor::GetNextRecords(uint8_t* buffers, int32_t* slots, int32_t count) {
  int32_t read = 0;
  const auto buffer = [&] { return buffers + size_t{recordBufferSize_} * static_cast<size_t>(read); };
  if (IsRemote()) {
    // Every move of a remote cursor is a request of its own.
    while (read < count && ReadNeighbour(buffer(), true) == 0) slots[read++] = GetPhysicalRecordNo();
    return read;
  }
  WhileReading([&] {
    while (read < count && StepAndRead(buffer(), true)) slots[read++] = GetPhysicalRecordNo();
  });
  return read;
}

int32_t TDataCursor::ReadNeighbour(uint8_t* buffer, bool forward) {
  if (IsRemote()) return RemoteReadNeighbour(buffer, forward);
  int32_t result = 0;
  WhileReading([&] {
    if (!StepAndRead(buffer, forward)) result = forward ? KORVEL_EOF : KORVEL_BOF;
  });
  return result;
}

// A walk in key order copies cached records that lie wherever they were read in: each
// step's look-up and copy wait on memory several times over. So each step asks the
// memory for where the record of the entry 2 * kRecordsAskedAhead steps on lies, and
// for the record itself of the entry kRecordsAskedAhead steps on, whose place the step
// before asked for (the first step of a walk asks for all of them), and the waits
// overlap the steps between. A view of one record has no record coming: the entries
// after it in its leaf are not visible, and asking for their records is work for no read.
void TDataCursor::AskForComingRecords(int32_t slot, bool forward) {
  if (page_.Number == 0 || entry_ < 1 || entry_ > page_.Count || page_.Link(entry_) != slot) return;
  if (ShowsOneRecordOnce()) return;
  const TDataFile& file = DataFile();
  const int step = forward ? 1 : -1;
  const auto inLeaf = [&](int j) { return j >= 1 && j <= page_.Count; };
  const int near = entry_ + step * kRecordsAskedAhead, far = near + step * kRecordsAskedAhead;
  if (walkSteps_.InRow == 0) {
    for (int j = entry_ + step; j != far && inLeaf(j); j += step) file.AskForCachedPlace(page_.Link(j));
    for (int j = entry_ + step; j != near && inLeaf(j); j += step) file.AskForCached(page_.Link(j));
  }
  if (inLeaf(far)) file.AskForCachedPlace(page_.Link(far));
  if (inLeaf(near)) file.AskForCached(page_.Link(near));
}

bool TDataCursor::StepAndRead(uint8_t* buffer, bool forward) {
  const bool goesOn = walkSteps_.Page == page_.Number && walkSteps_.Entry == entry_ && page_.Number != 0;
  walkSteps_.InRow = goesOn ? walkSteps_.InRow + 1 : 0;
  int32_t slot = 0;
  if (forward && StepToFollowingSlot()) {
    slot = physicalRecordNo_;
  } else {
    const bool inLeaf = StepInLeaf(forward);
    if (!inLeaf) {
      if (forward ? atBeginning_ : atEnd_) {
        MoveToEdge(forward);
      } else {
        Skip(forward ? 1 : -1);
      }
    }
    if (forward ? atEnd_ : atBeginning_) {
      if (buffer != nullptr) std::memset(buffer, 0, recordBufferSize_);
      return false;
    }
    slot = inLeaf ? page_.Link(entry_) : GetPhysicalRecordNo();
    // The records a range's gathered read holds are not cached: the cache is not asked
    // ahead for them.
    if (!(inLeaf && rangeActive_ && DataFile().GatheredNext(slot))) AskForComingRecords(slot, forward);
  }
  ReadRecordAt(slot, forward ? 1 : 2, true, TRecordRead::Passing);
  walkSteps_.Page = page_.Number;
  walkSteps_.Entry = entry_;
  if (buffer != nullptr) std::memcpy(buffer, record_.data(), recordBufferSize_);
  return true;
}

}  // namespace korvel
