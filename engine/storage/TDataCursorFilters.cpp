// The filters of a cursor: adding, dropping, activating and replacing them, and the
// record bitmaps through which a filtered cursor navigates: each active filter's
// bitmap, combined with the live slots (and the key range) into the visible bitmap.

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/base/EngineErrors.h"
#include "engine/expr/CheckExpression.h"
#include "engine/expr/EvaluateExpression.h"
#include "engine/expr/ExpressionPredicates.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/expr/PrepareExpression.h"
#include "engine/expr/TExpressionParser.h"
#include "engine/storage/FilterRecordTruth.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TRecord.h"

namespace korvel {

namespace {

bool IsComparison(uint8_t op) { return op >= eoEqual && op <= eoLessEqual; }

// The record's bytes, at most `recordSize` of them, copied into a buffer of `size`
// bytes and zero after them; false for a deleted record.
inline bool CopyRecordBytes(const TRecord& record, uint8_t* buffer, size_t size, size_t recordSize) {
  TDataCursor::CopyImageBytes(record.Data.data(), std::min(recordSize, record.Data.size()), buffer, size);
  return !record.Deleted();
}

// How many slots from the first on follow each other (at least the first, at most `most`).
int32_t FollowingSlots(std::span<const int32_t> slots, int32_t most) {
  size_t n = 1;
  while (n < slots.size() && n < static_cast<size_t>(most) && slots[n] == slots[n - 1] + 1) ++n;
  return static_cast<int32_t>(n);
}

}  // namespace

// --- Building a filter ---

// The tree the cursor keeps of the text (TParsedFilterText), until the next filter text.
const TExpToken& TDataCursor::ParseFilter(const std::string& text) {
  const TExpToken* tree = parsedFilter_.Kept(text, &filterLinks_);
  if (tree == nullptr) TExpressionParser(&filterLinks_).RaiseParseError("filter expression is empty");
  return *tree;
}

void TDataCursor::CheckFilter(TExpToken* tree) {
  CheckExpression(KORVEL_INVALIDFILTER, GetDatabaseLocation(), tableName_, true, true, filterLinks_.ColumnInfo(),
                  &filterLinks_, nullptr, tree, "filter expression");
  if (tree->DataType != edtBoolean) {
    RaiseErrorWithContext(KORVEL_INVALIDFILTER,
                          ErrorContext{.table = tableName_, .message = "filter expression must be a boolean expression"});
  }
}

// A constant compared with a column is put on the right: "5 < Num" becomes
// "Num > 5", so that the optimiser finds the column where it looks for it. Only a
// comparison at the top or under unary operators is turned.
void TDataCursor::NormaliseComparisons(TExpToken* node) {
  if (node == nullptr) return;
  if (node->Kind == ekUnary) {
    NormaliseComparisons(node->Child);
  } else if (node->Kind == ekBinary && IsComparison(node->Operator) && !HasColumnReference(node->Child) &&
             HasColumnReference(node->Right)) {
    std::swap(node->Child, node->Right);
    node->Operator = MirroredComparison(node->Operator);
  }
}

// A filter text of the form the cursor kept prepared last ("ID = 5" after "ID = 4")
// becomes its tree without a check and a preparation of its own (PreparedComparison.h),
// made from the kept trees without a copy of the parsed one.
TFilter* TDataCursor::AddFilter(const std::string& text, const TFilterOptions& options) {
  RequireFilterRoom();
  const TExpToken& kept = ParseFilter(text);
  // Holding the cursor alone, the evaluator fits inside the function object: one bound
  // to a copy of the column reader would be allocated at every filter set.
  const ConstantEvaluator evaluate = [this](const TExpToken& expression) {
    return EvaluateExpression(&expression, nullptr, &filterLinks_, filterLinks_.Columns(), LanguageId(), SortId());
  };
  const uint32_t preparation = (options.CaseInsensitive ? 1u : 0u) | (options.NoPartialCompare ? 2u : 0u);
  if (ExpressionHolder prepared{preparedFilter_.Prepare(kept, filterLinks_.ColumnInfo(), evaluate, preparation)}) {
    return AddFilter(std::move(prepared), options);
  }
  ExpressionHolder parsed(CloneExpression(&kept));
  ExpressionHolder unchecked(TPreparedComparison::HasForm(*parsed) ? CloneExpression(parsed.get()) : nullptr);
  CheckFilter(parsed.get());
  NormaliseComparisons(parsed.get());
  ExpressionHolder prepared(
      PrepareExpression(parsed.get(), evaluate, options.CaseInsensitive, options.NoPartialCompare));
  preparedFilter_.Keep(std::move(unchecked), *prepared, preparation);
  return AddFilter(std::move(prepared), options);
}

TFilter* TDataCursor::AddFilter(ExpressionHolder expression, const TFilterOptions& options) {
  RequireFilterRoom();
  if (!expression) RaiseInvalidFilter();
  auto filter = std::make_unique<TFilter>(*this, TFilter::TCallback(), options, expression.get(), true);
  static_cast<void>(expression.release());  // the filter frees it now
  return InsertFilter(std::move(filter));
}

TFilter* TDataCursor::AddFilter(TExpToken& expression, const TFilterOptions& options) {
  RequireFilterRoom();
  return InsertFilter(std::make_unique<TFilter>(*this, TFilter::TCallback(), options, &expression, false));
}

TFilter* TDataCursor::AddFilter(TFilter::TCallback callback, const TFilterOptions& options) {
  RequireFilterRoom();
  if (!callback) RaiseInvalidFilter();
  return InsertFilter(std::make_unique<TFilter>(*this, std::move(callback), options, nullptr, false));
}

void TDataCursor::RequireFilterRoom() const {
  if (filters_.size() >= kMaxFilters) Raise(KORVEL_INTERNALLIMIT);
}

void TDataCursor::RaiseInvalidFilter() const {
  RaiseErrorWithContext(KORVEL_INVALIDFILTER, ErrorContext{.table = tableName_, .message = "filter expression is invalid"});
}

// Adds the filter to the list, before the filters that run after the others unless it
// runs after them too.
TFilter* TDataCursor::InsertFilter(std::unique_ptr<TFilter> filter) {
  TFilter* handle = filter.get();
  if (IsRemote()) SendAddFilter(*handle);
  auto place = filters_.end();
  if (!handle->RunAfterOthers()) {
    place = std::find_if(filters_.begin(), filters_.end(), [](const auto& f) { return f->RunAfterOthers(); });
  }
  filters_.insert(place, std::move(filter));
  return handle;
}

TFilter* TDataCursor::FindFilter(TFilter* filter, bool activeOnly) const {
  for (const auto& entry : filters_) {
    if (entry.get() == filter && (!activeOnly || entry->Active())) return entry.get();
  }
  Raise(KORVEL_NOSUCHFILTER);
}

TDataCursor::TNamedFilters TDataCursor::FiltersNamed(TFilter* filter) const {
  TNamedFilters named;
  if (filter != nullptr) {
    named.push_back(FindFilter(filter, false));
  } else {
    for (const auto& entry : filters_) named.push_back(entry.get());
  }
  return named;
}

bool TDataCursor::HasActiveFilter() const {
  return std::any_of(filters_.begin(), filters_.end(), [](const auto& f) { return f->Active(); });
}

// --- Changing the list ---

namespace {

// Runs a change of the view under the cursor's read lock.
template <typename Work>
void UnderRead(TDataCursor& cursor, Work work) {
  cursor.PrepareRead();
  try {
    work();
  } catch (...) {
    cursor.UnlockRead();
    throw;
  }
  cursor.UnlockRead();
}

}  // namespace

// A filter that runs after the others holds only records that passed them: when one
// of those stops counting, its bitmap is built again; otherwise the remaining
// bitmaps are combined as they are.
void TDataCursor::RecombineAfterRemoval() {
  const bool dependent = std::any_of(filters_.begin(), filters_.end(), [](const auto& f) {
    return f->Active() && f->RunAfterOthers() && f->OptimizationLevel() != 2;
  });
  if (dependent) {
    RebuildBitmaps();
  } else {
    CombineVisibleBitmap();
  }
}

void TDataCursor::DropFilter(TFilter* filter) {
  if (IsRemote()) return DropRemoteFilter(filter);
  if (filter == nullptr) {
    filters_.clear();
  } else {
    // A filter switched off counts in no bitmap: the view and the cursor's place stay
    // as they are (a dataset replaces its switched-off filter at every new text).
    const bool counted = FindFilter(filter, false)->Active();
    std::erase_if(filters_, [filter](const auto& f) { return f.get() == filter; });
    if (!counted) return;
  }
  UpdateBitmapNavigation();
  UnderRead(*this, [&] {
    RecombineAfterRemoval();
    ResyncPosition();
  });
}

void TDataCursor::ActivateFilter(TFilter* filter) {
  if (IsRemote()) return SwitchRemoteFilters(filter, true);
  TNamedFilters activated;
  for (TFilter* target : FiltersNamed(filter)) {
    if (!target->Active()) activated.push_back(target);
    target->Activate();
  }
  UpdateBitmapNavigation();
  try {
    UnderRead(*this, [&] {
      // Building every bitmap again ends by combining the visible one.
      if (filter == nullptr) {
        RebuildFilterBitmaps();
      } else if (!RebuildFilter(*filter)) {
        CombineVisibleBitmap();
      }
      ResyncPosition();
    });
  } catch (...) {
    UndoActivation(activated);
    throw;
  }
}

// A filter whose bitmap could not be built does not count: the filters this
// activation switched on are off again, and the view is built again from the filters
// that were active before, half-built bitmaps included. Should that fail too, the
// activation's own failure is the one the caller hears of.
void TDataCursor::UndoActivation(const TNamedFilters& activated) {
  for (TFilter* target : activated) target->Deactivate();
  UpdateBitmapNavigation();
  try {
    UnderRead(*this, [&] {
      RebuildFilterBitmaps();
      ResyncPosition();
    });
  } catch (...) {
  }
}

void TDataCursor::DeactivateFilter(TFilter* filter) {
  if (IsRemote()) return SwitchRemoteFilters(filter, false);
  for (TFilter* target : FiltersNamed(filter)) target->Deactivate();
  UpdateBitmapNavigation();
  UnderRead(*this, [&] {
    RecombineAfterRemoval();
    ResyncPosition();
  });
}

void TDataCursor::ReplaceFilterExpression(TExpToken* expression, TFilter* filter) {
  if (expression == nullptr) return;
  if (IsRemote()) return ReplaceRemoteFilter(*FindFilter(filter, true), expression);
  UnderRead(*this, [&] {
    FindFilter(filter, true)->ReplaceExpression(expression);
    if (!RebuildFilter(*filter)) CombineVisibleBitmap();
    ResyncPosition();
  });
}

void TDataCursor::UpdateBitmapNavigation() {
  bitmapNavigation_ = HasActiveFilter() || IsRecordOrder();
  if (!bitmapNavigation_) {
    visible_.SetRecordCount(0);
    inRange_.SetRecordCount(0);
    live_.SetRecordCount(0);
  }
}

// --- The bitmaps ---

// The records a filter starts from: the live ones, within the range when one is set.
void TDataCursor::FilterBaseBitmap(TRecordsBitmap& bitmap) const {
  bitmap.Assign(live_);
  if (inRange_.RecordCount() > 0) bitmap.AndWith(inRange_);
}

bool TDataCursor::InFilterBase(int32_t slot) const {
  return live_.HasRecord(slot) && (inRange_.RecordCount() == 0 || inRange_.HasRecord(slot));
}

// Fills the bitmaps of the active filters (or of `only`) from the live and range
// bitmaps; a filter that runs after the others starts from what they passed.
void TDataCursor::EvaluateFilters(TFilter* only) {
  for (auto& entry : filters_) {
    TFilter& filter = *entry;
    if (!filter.Active()) continue;
    if (only != nullptr && &filter != only) continue;
    const bool afterOthers = filter.OptimizationLevel() != 2 && filter.RunAfterOthers();
    if (!afterOthers &&
        filter.EvaluateFromFewKeys([this](int32_t slot) { return InFilterBase(slot); }, live_.RecordCount())) {
      continue;
    }
    FilterBaseBitmap(filter.Records());
    if (afterOthers) {
      for (auto& before : filters_) {
        if (before.get() == &filter) break;
        if (before->Active()) filter.Records().AndWith(before->Records());
      }
    }
    filter.Evaluate();
  }
}

void TDataCursor::RebuildFilterBitmaps() {
  if (!bitmapNavigation_) return;
  RebuildBitmaps();
}

bool TDataCursor::RebuildFilter(TFilter& filter) {
  if (!filter.Active() || !bitmapNavigation_) return false;
  if (visible_.RecordCount() == 0 || filter.Records().RecordCount() != visible_.RecordCount()) {
    RebuildFilterBitmaps();
    return true;
  }
  if (bitmapGuard_) return false;
  bitmapGuard_ = true;
  try {
    EvaluateFilters(&filter);
    // A filter running after this one holds only the records this one passed before:
    // a changed expression may pass others, so those filters are built again.
    bool after = false;
    for (auto& entry : filters_) {
      if (after && entry->Active() && entry->RunAfterOthers() && entry->OptimizationLevel() != 2) {
        EvaluateFilters(entry.get());
      }
      if (entry.get() == &filter) after = true;
    }
  } catch (...) {
    bitmapGuard_ = false;
    throw;
  }
  bitmapGuard_ = false;
  return false;
}

void TDataCursor::IncludeRecordInBitmaps(int32_t slot, const uint8_t* record) {
  if (!bitmapNavigation_) return;
  const int32_t slots = GetSlotCount();
  visible_.SetRecordCount(slots);
  if (slots == 0) {
    inRange_.SetRecordCount(0);
    live_.SetRecordCount(0);
    return;
  }
  if (rangeActive_ && !IsRecordOrder()) {
    inRange_.SetRecordCount(slots);
    std::vector<uint8_t> key(kKeyBufferSize, 0);
    Active().BuildKey(record, key.data());
    const bool inside = Active().CompareKeys(rangeStart_.data(), key.data()) <= 0 &&
                        Active().CompareKeys(key.data(), rangeEnd_.data()) <= 0;
    if (inside) {
      inRange_.IncludeRecord(slot);
    } else {
      inRange_.ExcludeRecord(slot);
    }
  } else {
    inRange_.SetRecordCount(0);
  }
  live_.SetRecordCount(slots);
  live_.IncludeRecord(slot);
  for (auto& filter : filters_) {
    if (filter->Active()) filter->AddRecord(slot, record);
  }
  if (inRange_.RecordCount() == 0 && !HasActiveFilter() && !bitmapGuard_) {
    // Without a key range or an active filter the visible records are the live ones:
    // the record joins both, where recombining would copy the whole bitmap on every
    // append.
    UpdateFilterBound();
    visible_.IncludeRecord(slot);
    visibleCount_ = GetTableRecordCount();
    return;
  }
  CombineVisibleBitmap();
}

void TDataCursor::ExcludeRecordFromBitmaps(int32_t slot) {
  if (!bitmapNavigation_ || visible_.RecordCount() == 0 || slot > visible_.RecordCount()) return;
  if (inRange_.RecordCount() >= slot) inRange_.ExcludeRecord(slot);
  if (live_.RecordCount() >= slot) live_.ExcludeRecord(slot);
  for (auto& filter : filters_) {
    if (filter->Active()) filter->RemoveRecord(slot);
  }
  CombineVisibleBitmap();
}

// --- Testing records ---

bool TDataCursor::ReadSlot(int32_t slot, std::vector<uint8_t>& buffer) {
  buffer.resize(std::max<size_t>(recordBufferSize_, physicalRecordSize_));
  return ReadSlotInto(slot, buffer.data(), buffer.size(), true, true);
}

// A cached record is copied without a pin: nothing can take it between the look-up and
// the copy.
bool TDataCursor::ReadSlotInto(int32_t slot, uint8_t* buffer, size_t size, bool viewEstimate, bool readAhead) {
  TDataFile& file = DataFile();
  if (const TRecord* cached = file.CachedForCopy(slot)) return CopyRecordInto(*cached, buffer, size);
  TRecord* record = nullptr;
  while (!file.GetRecord(&files_, slot, record, TReadDirection::Forward, viewEstimate, readAhead)) {
  }
  const bool live = CopyRecordInto(*record, buffer, size);
  file.ReleaseRecord(record);
  return live;
}

bool TDataCursor::CopyRecordInto(const TRecord& record, uint8_t* buffer, size_t size) const {
  return CopyRecordBytes(record, buffer, size, physicalRecordSize_);
}

// A slot past the data file's end is no record: an index entry naming it is damage.
// One read serves the whole run of slots: the read's own upkeep (the check for other
// processes' changes) costs more than copying a record out of the cache. A cached
// record is copied right here; a slot the cache lacks, when the walk's next slots
// follow on from it, is read with them in one read and copied out without record
// objects (TDataFile::ReadPassingRun), or else read from the file into the cache with
// the file's usual run of records after it.
void TDataCursor::ReadRecordsAtSlots(std::span<const int32_t> slots, size_t count, uint8_t* buffers,
                                     uint8_t* live) {
  WhileReading([&] {
    TDataFile& file = DataFile();
    const int32_t end = file.NextNewSlot();
    const size_t size = recordBufferSize_;
    const size_t imageBytes = std::min<size_t>(physicalRecordSize_, file.RecordSize());
    TDataFile::TPassingRun run;
    int32_t runFirst = 0;
    for (size_t i = 0; i < count; ++i) {
      const int32_t slot = slots[i];
      if (slot < 1 || slot >= end) Raise(KORVEL_INDEXCORRUPT);
      uint8_t* buffer = buffers + i * size;
      bool isLive;
      if (const TRecord* cached = file.CachedForCopy(slot)) {
        isLive = CopyRecordBytes(*cached, buffer, size, physicalRecordSize_);
      } else {
        if (slot < runFirst || slot >= runFirst + run.Count) {
          bool resynced = false;
          run = file.ReadPassingRun(&files_, slot, FollowingSlots(slots.subspan(i), file.RecordsPerRead()), resynced);
          runFirst = slot;
        }
        if (run.Count > 0) {
          const uint8_t* image = run.Images + static_cast<size_t>(slot - runFirst) * file.RecordSize();
          CopyImageBytes(image, imageBytes, buffer, size);
          isLive = image[kRecordOffDeleted] == 0;
        } else {
          const bool nextFollows = i + 1 < slots.size() && slots[i + 1] == slot + 1;
          isLive = ReadSlotInto(slot, buffer, size, false, nextFollows);
        }
      }
      live[i] = isLive ? 1 : 0;
      if (isLive) ComputeFields(buffer);
    }
  });
}

void TDataCursor::EvaluateFilterOverRecords(TRecordsBitmap& bitmap, const TExpToken* node, bool wanted,
                                            TFilter& filter) {
  std::vector<uint8_t> record;
  int32_t slot = 0, counter = 0;
  while (bitmap.FindNext(slot, 1, counter).Reached) {
    if (!ReadSlot(slot, record) || !EvaluateFilterRecord(filter, node, wanted, record.data(), slot)) {
      bitmap.ExcludeRecord(slot);
    }
  }
}

bool TDataCursor::EvaluateFilterRecord(TFilter& filter, const TExpToken* node, bool wanted, const uint8_t* record,
                                       int32_t slot) {
  if (filter.IsCallback()) return filter.Callback()(filter.CallbackOwner(), *this, record, slot) == wanted;
  return FilterTruth(node, record) == (wanted ? TFilterTruth::True : TFilterTruth::False);
}

TFilterTruth TDataCursor::FilterTruth(const TExpToken* node, const uint8_t* record) {
  return FilterRecordTruth(node, record, &filterLinks_, filterLinks_.Columns(), LanguageId(), SortId());
}

}  // namespace korvel
