#pragma once
// TSourceTable: one table a query reads or changes: a FROM or JOIN table, or the
// target of INSERT, UPDATE or DELETE. The parser names it; the executor opens its
// cursor on the database the name leads to.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/sql/TTableJoin.h"

namespace korvel {

class TDataCursor;
class TDataDirectory;
struct TFieldDescriptor;
class TDataQuery;

// How a cursor's view stands to the slots a join condition passes: the whole table
// in slot order (only the join's own filter, if any, narrows it); the table in slot
// order narrowed by other filters, whose passing records the visible bitmap holds
// while the join's own filter is off; or anything else (a key range, an index order,
// a remote table), which a walk over slots cannot follow.
enum class TJoinedView : uint8_t { WholeTable, Filtered, Other };

class TSourceTable {
 public:
  explicit TSourceTable(TDataQuery* query);
  // Frees the joins and the cursor and gives back the database use.
  virtual ~TSourceTable();
  TSourceTable(const TSourceTable&) = delete;
  TSourceTable& operator=(const TSourceTable&) = delete;

  // Stores the bare table name and the database it lies in: "Memory" for a MEMORY
  // table, the name's own folder when it has one, else the statement's database
  // folder. An empty Alias becomes the bare name. Only while the cursor is closed
  // and when the name differs from TableName.
  void SetTableName(std::string_view name);
  // Stores the correlation name while the cursor is closed, when it differs.
  void SetAlias(std::string_view name);

  bool CursorOpen() const;

  // Opens the cursor on the table: writable only when `live`, never exclusive, in
  // memory for a MEMORY table, marked as a statement source, asking the statement
  // for a refused password while it opens. The record buffer is cleared.
  void Open(bool live);
  void AllocRecordBuffer();
  void FreeRecordBuffer();
  int16_t FieldNumber(std::string_view column) const;

  // ---- The join tree (TSourceTableJoins.cpp) ----
  // A typed join (inner or left) of this table to `target`.
  bool HasJoinTo(const TSourceTable* target) const;
  // Gives `condition` to this table's join of `kind` (or plain) to `target`, joined
  // to a condition it already has by `joinOperator`; else a new join.
  void AddJoin(uint8_t kind, TExpToken* condition, TSourceTable* target, uint8_t joinOperator);
  // Every typed join's target one level below this table, recursively.
  void RenumberLevels();
  // The nested-loop walk: the first joined row from this table (reached by a join
  // of `kind`), the next one, the odometer of the joins, the next row after the
  // driving row changed.
  // `heldRead`: the number of the read of this table that its join holds, 0 for none;
  // a walk over the view that read the whole view under that same read walks its kept
  // records again instead of reading them anew, since no writer can have come between.
  bool First(uint8_t kind, uint64_t heldRead = 0);
  bool Next();
  bool AdvanceJoins(int index);
  bool NextAfterChange();
  // Reads the next record that passes the table's own conditions into the buffer;
  // false at the end (then AtEnd).
  bool ReadNext();
  // A condition on this table alone that its walk tests on each record it reads, in
  // place of a filter (which would test every record of the table for each run) or of
  // a test on every joined row (which would test the record once for each row of the
  // tables joined below it). The conditions are the run's: ClearOwnConditions drops them.
  void AddOwnCondition(ExpressionHolder condition);
  void ClearOwnConditions() { ownConditions_.clear(); }
  // The walk goes over the records a filter of the prepared `condition` would pass,
  // found through the key range it bounds, instead of over the cursor's view; false,
  // the walk unchanged, when it bounds none; a walk over slots already keeps the
  // records both conditions pass. EndSlotWalk returns to the view.
  bool WalkPassingSlots(const TExpToken& condition);
  // The target of a join walks the records its bound join `condition` passes, found
  // through the index that answers it, in place of a filter, and kept to those the
  // cursor's other active filters pass; false, with no walk over slots left, when no
  // index answers it or anything else narrows the cursor's view (`ownFilter` active
  // beside other filters, a key range, an index order).
  bool WalkJoinedSlots(TExpToken& condition, const TFilter* ownFilter);
  // The slots of the records of the view (under the table's filters) that pass the
  // table's own conditions, by the bytes of `field` in the record (its null flag and
  // value) for each value that is not NULL, from one walk over the view; false,
  // nothing collected, when the view is not one a walk over slots can follow.
  bool SlotsByValue(const TFieldDescriptor& field, std::unordered_map<std::string, std::vector<int32_t>>& slots);
  // The same walk over the slots a walk of WalkJoinedSlots found before for the same
  // bound condition, while nothing can have changed them; false as there.
  bool WalkKnownSlots(const std::vector<int32_t>& slots, const TFilter* ownFilter);
  void EndSlotWalk();
  bool WalksSlots() const { return walksSlots_; }
  // The slots the walk goes over.
  const std::vector<int32_t>& WalkedSlots() const { return slots_; }
  // The records the walk goes over, and the slot of the record in the buffer.
  int32_t WalkedRecordCount() const;
  int32_t WalkedSlot() const;

  TDataQuery* Query;
  TDataDirectory* Database = nullptr;  // the use taken when the executor opens the table
  std::unique_ptr<TDataCursor> Cursor;
  uint8_t InMemory = 0;
  uint16_t JoinLevel = 0;
  int16_t TableNumber = 0;  // position among the statement's tables, from 1
  std::string DatabaseName;
  std::string TableName;
  std::string Alias;
  std::string WrittenName;  // an extra source's table name as the statement wrote it
  uint16_t RecordBufferSize = 0;
  std::vector<uint8_t> RecordBuffer;
  std::vector<std::unique_ptr<TTableJoin>> Joins;
  uint8_t AtEnd = 0;

 private:
  // The start and end of a join's walk over slots: false when the view cannot take
  // one; the walk stands before its first slot.
  bool StartJoinedWalk(const TFilter* ownFilter, TJoinedView& view);
  bool ReadNextRecord();
  bool PassesOwnConditions();
  void BeginJoinedWalk();
  bool ReadNextSlot();
  void ReadAhead();
  void RestartSlotWalk();
  bool ReadsViewAhead() const;
  bool ReadNextOfView();
  size_t AheadRoom() const;

  std::vector<ExpressionHolder> ownConditions_;
  bool walksSlots_ = false;
  bool joinedSlots_ = false;  // the slots are a join's, found again for each owner row
  std::vector<int32_t> slots_;
  size_t nextSlot_ = 0;
  int32_t walkedSlot_ = 0;
  // The records of slots_[aheadFrom_] on, read before they are walked, and which of
  // them are live.
  size_t aheadFrom_ = 0;
  std::vector<uint8_t> aheadRecords_;
  std::vector<uint8_t> aheadLive_;
  // A walk over the cursor's view reads ahead too: the records after the one in the
  // buffer, with their slots, the cursor standing on the last of them.
  std::vector<int32_t> viewSlots_;
  size_t viewNext_ = 0;
  bool viewEnded_ = false;
  // The held read under which the walk over the view started from its beginning, and
  // the one under which the kept records are the whole view (0: they are not).
  uint64_t viewRead_ = 0;
  uint64_t wholeViewRead_ = 0;
};

// The two orders of source tables, both ascending, comparing the numbers unsigned.
bool TableNumberLess(const TSourceTable* a, const TSourceTable* b);
bool JoinLevelLess(const TSourceTable* a, const TSourceTable* b);

}  // namespace korvel
