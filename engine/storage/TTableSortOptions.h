#pragma once
// What a table sort does besides ordering the records: how many rows it keeps, whether
// it drops or folds records whose sort fields are equal, and the callbacks that fold
// them. The SQL statement that sorts its result table passes itself as the context.
//
// A row is a record image of the table (prefix and fields), in plain bytes also for an
// encrypted table.

#include <cstdint>
#include <functional>

namespace korvel {

// Mode 1 starts a group: `rowB` is the first record of the new group, which becomes the
// group row; `rowA` is the previous group's row (finished, and possibly dropped by the
// filter), or the same record for the first group. Mode 0 adds record `rowA`, a further
// record of the group, into the group row `rowB`.
using TSortGroupCallback = std::function<void(void* context, int mode, uint8_t* rowA, uint8_t* rowB)>;
// Completes a group row once all its records are in (averages, for example).
using TSortFinishCallback = std::function<void(void* context, uint8_t* row)>;
// Whether a finished group row is kept (the HAVING condition).
using TSortFilterCallback = std::function<bool(void* context, uint8_t* row)>;

struct TTableSortOptions {
  // Rows to keep; negative keeps all. With grouping it counts the rows kept by the
  // filter.
  int32_t RowLimit = -1;
  // Keeps only the first record of every run of records with equal sort fields.
  bool Distinct = false;
  // Folds every run of records with equal sort fields into one row through the
  // callbacks (Distinct is then not needed).
  bool Grouping = false;
  // String sort fields compare without regard to ASCII case.
  bool CaseInsensitive = false;
  TSortGroupCallback Group;
  // Called only when set, with grouping.
  TSortFinishCallback Finish;
  TSortFilterCallback Filter;
  void* Context = nullptr;
};

}  // namespace korvel
