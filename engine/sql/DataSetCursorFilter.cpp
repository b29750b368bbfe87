#include "engine/sql/DataSetCursorFilter.h"

#include "engine/storage/TDataCursor.h"

namespace korvel {

TFilter* AddCursorFilter(TDataCursor& cursor, const TDataSetFilterRequest& request) {
  return cursor.AddFilter(request.callbackOwner, request.text, request.noPartialCompare, request.caseInsensitive,
                          true, true, request.runAfterOthers, request.callback, request.ownsExpression,
                          request.expression);
}

}  // namespace korvel
