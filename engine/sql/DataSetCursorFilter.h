#pragma once
// The one place where the datasets add a filter to their cursor: what a dataset asks
// for, as named options, turned into the cursor's call. The cursor's own estimates and
// key counting are always wanted.

#include <string>

#include "engine/storage/TFilter.h"

namespace korvel {

class TDataCursor;
class TExpToken;

struct TDataSetFilterRequest {
  void* callbackOwner = nullptr;
  const std::string* text = nullptr;  // an expression filter's text
  bool noPartialCompare = false;
  bool caseInsensitive = false;
  bool runAfterOthers = false;  // a callback filter, asked after the expression filters
  TFilter::TCallback callback;
  bool ownsExpression = false;
  TExpToken* expression = nullptr;  // a prepared tree instead of a text
};

// Adds the filter, inactive, and gives its handle. An owned expression is the filter's
// from the call on: a failing call has freed it already.
TFilter* AddCursorFilter(TDataCursor& cursor, const TDataSetFilterRequest& request);

}  // namespace korvel
