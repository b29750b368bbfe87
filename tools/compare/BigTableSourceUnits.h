#pragma once
// BigTableSourceUnits: a year's units of one source set (Data6 or Data31) read once,
// before any of their rows is written, each with what its two big-table rows take
// from it: its number and name as the source query's fields read them, the party
// branches' text of 附表1, and the counters of both rows summed from its table texts.
// The texts themselves are not kept: a unit's counters are what the build binds and
// what the sheet shows, so the source is walked forward once and nothing of it waits
// in memory while the rows are written.
//
// The walk reads the cells as SQLite stored them where the source's columns are as
// the working file makes them (a long integer, a text field, memos) and each cell is
// what its field would read as it stands (a whole number of 32 bits, a text that fits
// its field without a zero byte, a memo held as text); at the first other one the
// set is read again through the query, whose fields convert every value.

#include <array>
#include <deque>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "platform/access/TADOConnection.h"
#include "platform/dataset/TDataSet.h"
#include "tools/compare/BigTableRules.h"
#include "tools/compare/PendingNumbers.h"

namespace tools::compare {

// The fields of the statement that reads a set's units (BigTableSourceSql), in order.
enum BigTableSourceField {
  kSourceNumber,
  kSourceName,
  kSourceTable1,
  kSourceTable3,
  kSourceTable4,
  kSourceTable5,
  kSourceTable6,
  kSourceTable7,
  kSourceAppendix1,
  kBigTableSourceFields
};

// A unit's fields as texts, in that order.
using BigTableSourceTexts = std::array<std::string_view, kBigTableSourceFields>;

// The current record of the source query as texts, each as its field reads it, kept
// in `held`.
using BigTableSourceHeld = std::array<std::string, kBigTableSourceFields>;
BigTableSourceTexts RecordTexts(const platform::TDataSet& source, BigTableSourceHeld& held);

// Adds a unit's table texts to the counters of its 离休 row (表1 from field 170, 表3
// to 表5 from field 5) and of its 退休 row (表7 from field 5, 表6 by rule B from 122).
void AddLxTexts(const BigTableSourceTexts& texts, BigTableCounters& lx);
void AddTxTexts(const BigTableSourceTexts& texts, BigTableCounters& tx);

struct BigTableSourceUnit {
  std::string number;    // 编号 as its field reads it
  std::string name;      // 单位
  std::string branches;  // 附表1 up to its first ","
  // The counters of the unit's 离休 and 退休 rows as a built row's sheet numbers
  // (BuiltBigTableRows::SheetNumbers), the branches' count not among them.
  WholeNumbersRow lx, tx;
  // The error summing that row's texts raised (the field-index error of a cell past
  // the last field); the units after such a unit are not read.
  std::exception_ptr lxError, txError;
};

// A deque: the units are counted only as they are read, and a vector growing to a
// few thousand of them would copy every unit read so far at each step.
using BigTableSourceUnitList = std::deque<BigTableSourceUnit>;

// The units of `sql` (BigTableSourceSql) in its order, their texts summed by `lx` and
// `tx` (the counters of the two tables' records, left without sums). A source that
// cannot be read shows its error box, as a query that does not open does, and raises
// QueryNotOpened.
BigTableSourceUnitList ReadBigTableSourceUnits(platform::access::TADOConnection& connection,
                                                        const std::string& sql, BigTableCounters& lx,
                                                        BigTableCounters& tx);

}  // namespace tools::compare
