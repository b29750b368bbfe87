// TDataQuery: its life cycle. The grammars are in TDataQueryParse.cpp (dispatch and
// transactions), TDataQuerySelect.cpp, TDataQueryDataStatements.cpp,
// TDataQueryClauseExpressions.cpp, TDataQueryTableDefinitions.cpp,
// TDataQueryTableOptions.cpp and TDataQueryIndexDefinitions.cpp.

#include "engine/sql/TDataQuery.h"

#include "engine/sql/TQueryStatement.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"

namespace korvel {

TDataQuery::~TDataQuery() {
  // Filters sharing the link can outlive the query, so it is cleared before anything they could
  // reach through it goes.
  FilterLink->links = nullptr;
  StopWords.clear();
  // Every source drops its joins before the first source is erased, so no join outlives another
  // source.
  for (auto& source : Sources) source->Joins.clear();
  while (!Sources.empty()) Sources.erase(Sources.begin());
  ExtraSources.clear();
  // A live result's sources are already erased here; CloseResult then only clears the pointer,
  // without touching the cursor.
  CloseResult();
  ResultFields.clear();
  UpdateFields.clear();
  UpdateValues.clear();
  CreateFields.clear();
  CreateIndexes.clear();
  TextIndex.reset();
  OrderByFields.clear();
  GroupByFields.clear();
  FreeExpression(WhereCondition);
  FreeExpression(HavingCondition);
  FreeExpression(ResidueConditions[0]);
  FreeExpression(ResidueConditions[1]);
}

void TDataQuery::Reset() {
  // Assigns just the options base. That zeroes ResultIsSourceCursor but leaves ResultCursor, so a
  // live result has to be closed first, or CloseResult would delete the source's cursor.
  static_cast<TDataQueryOptions&>(*this) = TDataQueryOptions();
  StopWords.clear();
}

TExpressionParser& TDataQuery::Parser() const { return *Statement->Parser; }

bool TDataQuery::IsMasterQuery() const { return Statement->MasterQuery == this; }

int32_t TDataQuery::ProgressPercentStep() const { return Statement->Database->Session().ProgressPercentStep(); }

void TDataQuery::CloseResult() {
  if (ResultCursor != nullptr && !ResultIsSourceCursor) delete ResultCursor;
  // Cleared pointers make a second call do nothing.
  ResultCursor = nullptr;
  if (ResultDatabase != nullptr) {
    ResultDatabase->Session().CloseDirectory(ResultDatabase, false);
    ResultDatabase = nullptr;
  }
}

}  // namespace korvel
