#pragma once
// The answer of a filter expression for one record, in three values: a comparison
// whose column (or other compared value) is null is unknown, NOT keeps unknown, AND
// and OR combine unknown as the least and greatest of false < unknown < true. A
// record passes a filter only when the answer is true, so a record with a null
// column drops out of a comparison and of its negation alike, as it does when the
// filter is answered from an index.

#include <cstdint>

#include "engine/expr/TExpToken.h"
#include "engine/expr/TExpressionLinks.h"

namespace korvel {

enum class TFilterTruth : uint8_t { False, Unknown, True };

TFilterTruth FilterRecordTruth(const TExpToken* node, const void* record, TExpressionLinks* owner,
                               const ColumnReader& columns, uint16_t languageId, uint16_t sortId);

}  // namespace korvel
