// TDataQuery: the groups of a GROUP BY folded while the rows are made (TGroupFold),
// where that folds exactly as the grouping sort would: the result table receives one
// row per group held, and the sort folds only the rows of groups the fold had no room
// for.

#include <algorithm>

#include "engine/sql/TDataQuery.h"
#include "engine/sql/TGroupFold.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"

namespace korvel {
namespace {

// The group rows are held as the result table holds new rows before it writes them:
// within the session's record buffer, and never less than 1 MiB.
constexpr size_t kLeastFoldBytes = 1048576;

}  // namespace

std::unique_ptr<TGroupFold> TDataQuery::NewGroupFold() {
  // Only the grouping sort folds rows; a blob written for a row folded away would be
  // left without a record.
  if (!HasGroupBy || AggregatesOnly || ResultHasBlob) return nullptr;
  TDataCursor& result = *ResultCursor;
  // Under a language, texts that differ in their bytes may still be one group.
  const bool languageTexts = result.GetLanguageId() != 0;
  std::vector<TFieldDescriptor> keys;
  for (const auto& item : GroupByFields) {
    const TFieldDescriptor& field = result.GetFieldDesc(item->ColumnNumber);
    if (languageTexts && field.FieldType == edtString) return nullptr;
    keys.push_back(field);
  }
  const TDataSession& session = Statement->Database->Session();
  const size_t memory = std::max(static_cast<size_t>(std::max(session.RecordBufferBytes, 0)), kLeastFoldBytes);
  return std::make_unique<TGroupFold>(keys, result.RecordBufferSize(), memory);
}

void TDataQuery::FoldOrAppend(TGroupFold* fold, uint8_t* record) {
  const auto add = [this](const uint8_t* row, uint8_t* group) { CombineAggregateRow(0, row, group); };
  if (fold == nullptr || !fold->Fold(record, add)) ResultCursor->AppendRecord(record, false);
}

void TDataQuery::AppendFoldedGroups(const TGroupFold* fold) {
  if (fold == nullptr) return;
  std::vector<uint8_t> record(ResultCursor->RecordBufferSize());
  for (size_t n = 0; n < fold->Count(); ++n) {
    std::copy(fold->Row(n), fold->Row(n) + record.size(), record.begin());
    ResultCursor->AppendRecord(record.data(), false);
  }
}

}  // namespace korvel
