#pragma once
// What TDataCursor::RestructureTable changes a table to: a definition of the same
// form as a creation's (fields keep the field numbers of the fields they come from, a
// new field has a number of its own), with what keeps the table's current values.

#include <array>
#include <cstdint>

#include "engine/storage/TTableCreateParams.h"

namespace korvel {

struct TTableRestructureParams {
  // An empty character set, or no stop words (HasStopWords false), keeps the
  // table's current full-text parameter.
  TTableCreateParams Definition;
  // The value the table's record identifiers continue from; -1 keeps the current one.
  int32_t LastAutoInc = -1;
  // Replace the old files without keeping ".DBK", ".IBK" and ".BBK" copies.
  bool NoBackup = false;
  // Passed on to a remote server only.
  std::array<uint8_t, 2> ServerOptions{};
};

// Causes of a data-lost call.
enum TDataLossCause : int32_t {
  kLossNotWritten = 0,     // the record could not be written; it is left out
  kLossKeyViolation = 1,   // it violates a unique index (context: the index)
  kLossCheckFailed = 2,    // required, minimum or maximum check (context: the field)
  kLossFieldDropped = 3,   // the field has no counterpart; its values are dropped
  kLossNotConverted = 4,   // the value converted only as far as it could
};

}  // namespace korvel
