#pragma once
// TFilter: one filter of a cursor: a prepared boolean expression, or a caller's record
// callback, and the record bitmap of the records that pass it. The cursor combines
// the bitmaps of its active filters into the visible-record bitmap. Filling the bitmap
// is the expensive step: the parts of the expression that the optimiser marked are
// answered from index key ranges, the rest by reading and testing records.
//
// Both ways give the same records. A record passes when the expression is true for
// it; a comparison whose column is null is neither true nor false, so such a record
// passes neither the comparison nor its negation (NOT, <>, NOT IN, NOT BETWEEN).
//
// A filter of a remote cursor has no bitmap: the server keeps the filter and filters.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/base/TRecordsBitmap.h"
#include "engine/storage/TFilterCondition.h"

namespace korvel {

class TDataCursor;
class TExpToken;

// How a new filter behaves.
struct TFilterOptions {
  // Handed to a callback filter's callback; kept with every filter so that a clone's
  // copy has it too.
  void* CallbackOwner = nullptr;
  // A filter text: a string "=" compares whole values, not the constant's length.
  bool NoPartialCompare = false;
  // A filter text: string comparisons ignore case.
  bool CaseInsensitive = false;
  // The optimiser leaves indexes aside for conditions that keep most records.
  bool UseEstimates = false;
  // The optimiser counts the keys of each indexed condition.
  bool CountKeys = false;
  // Evaluated after the filters without this option.
  bool RunAfterOthers = false;
};

class TFilter {
 public:
  using TCallback =
      std::function<bool(void* owner, TDataCursor& cursor, const uint8_t* record, int32_t slot)>;
  // Whether a slot is among the records a filter starts from.
  using TSlotTest = std::function<bool(int32_t slot)>;

  // TFilter.Create. A callback filter has level 0 and no expression. An expression is
  // freed with the filter when `ownsExpression`.
  TFilter(TDataCursor& cursor, TCallback callback, const TFilterOptions& options, TExpToken* expression,
          bool ownsExpression);
  // TFilter.Destroy: frees an owned expression, returns the bitmap to the pool.
  ~TFilter();
  TFilter(const TFilter&) = delete;
  TFilter& operator=(const TFilter&) = delete;

  void Activate() { active_ = true; }
  void Deactivate() { active_ = false; }
  bool Active() const { return active_; }
  bool IsCallback() const { return isCallback_; }
  bool RunAfterOthers() const { return runAfterOthers_; }
  bool UseEstimates() const { return useEstimates_; }
  bool CountKeys() const { return countKeys_; }
  uint8_t OptimizationLevel() const { return level_; }
  const TExpToken* Expression() const { return expression_; }
  TExpToken* Expression() { return expression_; }
  TRecordsBitmap& Records() { return *records_; }
  const TRecordsBitmap& Records() const { return *records_; }
  void* CallbackOwner() const { return callbackOwner_; }
  // A remote cursor's filter: the server's handle of it and the level it optimised to.
  uint32_t RemoteHandle() const { return remoteHandle_; }
  void SetRemoteHandle(uint32_t handle, uint8_t level) {
    remoteHandle_ = handle;
    level_ = level;
  }
  bool OwnsExpression() const { return ownsExpression_; }
  const TCallback& Callback() const { return callback_; }

  // The bitmap holds the candidate records; afterwards the records that pass.
  void Evaluate();
  // A filter of one condition of few keys (a filter on one key value) built straight
  // from the slots of its keys that `candidate` accepts, its bitmap covering `records`
  // records: a bitmap of the candidates (a copy of the table's live records) would cost
  // more than the filter's own work at a few hundred thousand records. False, nothing
  // built, for any other filter.
  bool EvaluateFromFewKeys(const TSlotTest& candidate, int32_t records);
  // A written record: its bit set, then cleared when the record fails.
  void AddRecord(int32_t slot, const uint8_t* record);
  void RemoveRecord(int32_t slot);
  // Frees the old tree, takes the new one and recomputes the level (no estimates).
  void ReplaceExpression(TExpToken* expression);

 private:
  // The records of the bitmap for which the node is true (negated: false).
  void EvaluateNode(TRecordsBitmap& bitmap, TExpToken* node, bool negated);
  void EvaluateJunction(TRecordsBitmap& bitmap, TExpToken* node, bool negated);
  void EvaluateCondition(TRecordsBitmap& bitmap, const TExpToken& node, bool negated);
  // Both sides of an AND as conditions on one indexed field, from the keys they share;
  // false when they are not.
  bool EvaluateConditionPair(TRecordsBitmap& bitmap, const TExpToken& first, const TExpToken& second, bool negated);
  // The records whose field has every search word (not a stop word) in the full-text
  // index, within the bitmap (TFilterTextSearch.cpp).
  void EvaluateTextSearch(TRecordsBitmap& bitmap, uint16_t field, const std::string& searchText);
  // Reading the candidate records is cheaper than reading the keys.
  bool UseIndexFor(const TExpToken& node, const TRecordsBitmap& bitmap) const;
  void FreeExpression();

  TDataCursor& cursor_;
  bool ownsExpression_ = false;
  TExpToken* expression_ = nullptr;
  void* callbackOwner_ = nullptr;
  TCallback callback_;
  std::unique_ptr<TRecordsBitmap> records_;
  bool active_ = false;
  bool isCallback_ = false;
  uint8_t level_ = 0;
  bool runAfterOthers_ = false;
  bool countKeys_ = false;
  bool useEstimates_ = false;
  uint32_t remoteHandle_ = 0;
};

}  // namespace korvel
