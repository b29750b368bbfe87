/*
 * Turns a dataset's filter request into a call of the cursor's AddFilter, taking the first source
 * that is set: text, then expression tree, then callback.
 */
#include "engine/sql/DataSetCursorFilter.h"

#include "engine/expr/ExpressionTree.h"
#include "engine/storage/TDataCursor.h"

namespace korvel {

TFilter* AddCursorFilter(TDataCursor& cursor, const TDataSetFilterRequest& request) {
  TFilterOptions options;
  options.CallbackOwner = request.callbackOwner;
  options.NoPartialCompare = request.noPartialCompare;
  options.CaseInsensitive = request.caseInsensitive;
  options.UseEstimates = true;
  options.CountKeys = true;
  options.RunAfterOthers = request.runAfterOthers;
  if (request.text) return cursor.AddFilter(*request.text, options);
  if (request.expression) {
    // The holder passes the tree's ownership along; without ownsExpression the tree goes by
    // reference.
    if (request.ownsExpression) return cursor.AddFilter(ExpressionHolder(request.expression), options);
    return cursor.AddFilter(*request.expression, options);
  }
  return cursor.AddFilter(request.callback, options);
}

}  // namespace korvel
