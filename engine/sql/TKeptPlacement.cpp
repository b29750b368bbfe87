#include "engine/sql/TKeptPlacement.h"

#include <algorithm>
#include <cstring>

#include "engine/base/TFieldDescriptor.h"
#include "engine/sql/TSourceTable.h"

namespace korvel {

namespace {

const TExpToken* RootOf(const TExpToken* node) {
  while (node->Parent != nullptr) node = node->Parent;
  return node;
}

}  // namespace

// A parameter compared with a column of its own type is prepared as a copy of itself
// whatever its value; a text is not (a trailing "*" makes a partial compare of it).
bool TKeptPlacement::IsPlainCopy(const TExpToken& param, const TExpToken& constant) {
  if (param.DataType == edtString || param.DataType == edtBlob) return false;
  if (constant.Kind != ekConstant || constant.DataType != param.DataType || constant.SubType != param.SubType ||
      constant.Scale != param.Scale || constant.DataSize != param.DataSize || constant.IsNull != param.IsNull) {
    return false;
  }
  const size_t size = static_cast<size_t>(std::max(param.DataSize, 0));
  return size <= param.Value.size() && size <= constant.Value.size() &&
         std::memcmp(param.Value.data(), constant.Value.data(), size) == 0;
}

// The preparation repeats the source's nodes one for one, but where it folds a text
// comparison or a LIKE into a partial compare: such a tree is not kept.
bool TKeptPlacement::PairParameters(const TExpToken* source, TExpToken* prepared, std::vector<TCopy>& copies) {
  if (source == nullptr || prepared == nullptr) return source == prepared;
  if (source->Kind == ekConstant && source->IsParameter) {
    if (!IsPlainCopy(*source, *prepared)) return false;
    copies.emplace_back(prepared, source);
    return true;
  }
  if (prepared->Kind != source->Kind || prepared->Operator != source->Operator ||
      prepared->ArgumentCount() != source->ArgumentCount()) {
    return false;
  }
  if (!PairParameters(source->Child, prepared->Child, copies)) return false;
  if (!PairParameters(source->Right, prepared->Right, copies)) return false;
  for (int32_t i = 0; i < source->ArgumentCount(); ++i) {
    if (!PairParameters(source->GetArgument(i), prepared->GetArgument(i), copies)) return false;
  }
  return true;
}

void TKeptPlacement::Offer(const TExpToken& where, TExpToken& prepared, const std::vector<TExpToken*>& params,
                           uint64_t check) {
  Clear();
  if (check == 0) return;
  std::vector<TCopy> copies;
  if (!PairParameters(&where, &prepared, copies)) return;
  // A parameter the walk did not reach (under a node it does not follow) would keep
  // its first value.
  const auto inWhere = [&where](const TExpToken* param) { return RootOf(param) == &where; };
  if (static_cast<size_t>(std::count_if(params.begin(), params.end(), inWhere)) != copies.size()) return;
  offered_ = &prepared;
  check_ = check;
  copies_ = std::move(copies);
}

void TKeptPlacement::Keep(TSourceTable& table, ExpressionHolder prepared) {
  if (prepared.get() != offered_ || offered_ == nullptr) return;
  table_ = &table;
  prepared_ = std::move(prepared);
}

bool TKeptPlacement::PlaceAgain(uint64_t check) {
  if (prepared_ == nullptr || check == 0 || check != check_) {
    Clear();
    return false;
  }
  // The kinds are the check's: every value has the size its copy was made with.
  for (const auto& [constant, param] : copies_) {
    std::memcpy(constant->Value.data(), param->Value.data(), static_cast<size_t>(std::max(param->DataSize, 0)));
  }
  if (table_->WalkPassingSlots(*prepared_)) return true;
  Clear();
  return false;
}

void TKeptPlacement::Clear() {
  offered_ = nullptr;
  check_ = 0;
  copies_.clear();
  table_ = nullptr;
  prepared_.reset();
}

}  // namespace korvel
