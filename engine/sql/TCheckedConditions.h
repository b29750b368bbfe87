#pragma once
// What a query's last check of its conditions saw. The check types the WHERE tree
// from its columns and the bound parameters and changes nothing in it once done; a
// run whose parameters are of the kinds the last check saw finds the same trees typed
// already. That holds only where the check's outcome depends on nothing else: one
// source table (its fields do not change while the statement holds it open), no
// other query of the statement (sub-selects, UNION parts, an INSERT source), every
// parameter an operand of a comparison (where its type alone counts) and none changed
// by the check (a text compared with a date column becomes a date there, anew each
// run).

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/expr/TExpToken.h"
#include "engine/sql/SqlConditionNodes.h"

namespace korvel {

class TCheckedConditions {
 public:
  // The trees were checked last with parameters of the kinds these have now.
  bool StillChecked(const std::vector<TExpToken*>& params, const TExpToken* where, const TExpToken* residue) const;
  // Before a check: nothing is kept until it ends well.
  void BeginCheck(const std::vector<TExpToken*>& params);
  // After a check of the trees that raised nothing; `single` when the query is the
  // statement's only one and reads one table.
  void EndCheck(const std::vector<TExpToken*>& params, const TExpToken* where, const TExpToken* residue,
                bool single);
  // The number of the check whose typed trees the runs find unchanged, 0 for none: what
  // a run derives from the trees alone (how its WHERE is placed) holds while it stays.
  uint64_t KeptCheck() const { return kept_ ? checks_ : 0; }

 private:
  struct TParamKind {
    uint8_t DataType = 0;
    uint8_t SubType = 0;
    int32_t DataSize = 0;
    uint8_t Scale = 0;
    uint8_t IsNull = 0;
    bool operator==(const TParamKind&) const = default;
  };
  static TParamKind KindOf(const TExpToken& param) {
    return {param.DataType, param.SubType, param.DataSize, param.Scale, param.IsNull};
  }
  static void KindsOf(const std::vector<TExpToken*>& params, std::vector<TParamKind>& kinds);
  bool SameKinds(const std::vector<TExpToken*>& params, const std::vector<TParamKind>& kinds) const;

  bool kept_ = false;
  uint64_t checks_ = 0;
  const TExpToken* where_ = nullptr;
  const TExpToken* residue_ = nullptr;
  std::vector<TParamKind> kinds_;
};

inline void TCheckedConditions::KindsOf(const std::vector<TExpToken*>& params, std::vector<TParamKind>& kinds) {
  kinds.clear();
  for (const TExpToken* param : params) kinds.push_back(KindOf(*param));
}

inline bool TCheckedConditions::SameKinds(const std::vector<TExpToken*>& params,
                                          const std::vector<TParamKind>& kinds) const {
  if (params.size() != kinds.size()) return false;
  for (size_t i = 0; i < params.size(); ++i) {
    if (!(KindOf(*params[i]) == kinds[i])) return false;
  }
  return true;
}

inline bool TCheckedConditions::StillChecked(const std::vector<TExpToken*>& params, const TExpToken* where,
                                             const TExpToken* residue) const {
  return kept_ && where == where_ && residue == residue_ && SameKinds(params, kinds_);
}

inline void TCheckedConditions::BeginCheck(const std::vector<TExpToken*>& params) {
  kept_ = false;
  ++checks_;
  KindsOf(params, kinds_);
}

inline void TCheckedConditions::EndCheck(const std::vector<TExpToken*>& params, const TExpToken* where,
                                         const TExpToken* residue, bool single) {
  const bool compared = std::all_of(params.begin(), params.end(),
                                    [](const TExpToken* param) { return IsComparisonNode(param->Parent); });
  kept_ = single && compared && SameKinds(params, kinds_);
  where_ = where;
  residue_ = residue;
}

}  // namespace korvel
