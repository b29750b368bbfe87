#pragma once
// The placement of a prepared SELECT's WHERE kept from one run to the next. When the
// whole WHERE of a one-table SELECT is answered by the slots of its index keys, how it
// is prepared, which nodes an index answers and which key ends its comparisons give
// depend only on the typed tree, which stays as it is while the parameters keep their
// kinds (TCheckedConditions). A later run then takes the kept prepared copy, puts the
// parameters' new values into the constants that copy them, and collects the slots
// again: no preparing, no optimiser walk, no placement walk.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/expr/ExpressionTree.h"
#include "engine/expr/TExpToken.h"

namespace korvel {

class TSourceTable;

class TKeptPlacement {
 public:
  // Before the optimiser marks `prepared`, the copy of the whole WHERE `where`, made
  // under the check numbered `check`: notes which of its constants copy a parameter of
  // `params`. Nothing is noted when some parameter's value would be prepared otherwise
  // than copied (another type than its column's, a text) or lies outside the pairs.
  void Offer(const TExpToken& where, TExpToken& prepared, const std::vector<TExpToken*>& params, uint64_t check);
  // After the offered copy was placed as the slots the table's walk reads: it is kept.
  // Any other copy is freed as before.
  void Keep(TSourceTable& table, ExpressionHolder prepared);
  // Places the kept copy again with the parameters' current values, when it was kept
  // under `check` (not 0). False, with nothing placed and nothing kept any more, when
  // none is kept for that check or the table's keys no longer answer it: the caller
  // places the WHERE anew.
  bool PlaceAgain(uint64_t check);
  void Clear();

 private:
  // A constant of the prepared copy and the parameter whose value it holds.
  using TCopy = std::pair<TExpToken*, const TExpToken*>;
  static bool PairParameters(const TExpToken* source, TExpToken* prepared, std::vector<TCopy>& copies);
  static bool IsPlainCopy(const TExpToken& param, const TExpToken& constant);

  TExpToken* offered_ = nullptr;
  uint64_t check_ = 0;
  std::vector<TCopy> copies_;
  TSourceTable* table_ = nullptr;
  ExpressionHolder prepared_;
};

}  // namespace korvel
