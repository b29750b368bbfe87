// The filters of TKORVELDataSet: the Filter text and the OnFilterRecord event become
// filters of the cursor; FindFirst/Next/Prior/Last search with them.
#include "engine/base/EngineErrors.h"
#include "engine/sql/DataSetCursorFilter.h"
#include "engine/sql/TKORVELDataSet.h"
#include "engine/storage/TDataCursor.h"

namespace korvel {

using namespace platform;

// An empty text yields null, which the callers take as "no filter". The request holds only a
// pointer to `text`, so the string has to live until AddCursorFilter returns. The options come as
// a parameter because SetFilterOptions calls this before the new options are stored.
TFilter* TKORVELDataSet::MakeExpressionFilter(const std::string& text, platform::TFilterOptions options) {
  if (text.empty()) return nullptr;
  TDataSetFilterRequest request;
  request.text = &text;
  request.noPartialCompare = (options & foNoPartialCompare) != 0;
  request.caseInsensitive = (options & foCaseInsensitive) != 0;
  request.ownsExpression = true;
  return AddCursorFilter(*cursor_, request);
}

TFilter* TKORVELDataSet::MakeCallbackFilter() {
  if (!OnFilterRecord()) return nullptr;
  TDataSetFilterRequest request;
  request.callbackOwner = this;
  request.runAfterOthers = true;
  // The lambda captures `this`, so the filter must not outlive the dataset object.
  request.callback = [this](void*, TDataCursor&, const uint8_t* record, int32_t) {
    return RecordPassesCallback(record);
  };
  return AddCursorFilter(*cursor_, request);
}

// Overwrites both handles without dropping what they held, so it suits a cursor that carries no
// filters of this dataset yet. The filters are made even when Filtered is off, because FindRecord
// switches them on for a search.
void TKORVELDataSet::InstallFilters() {
  exprFilter_ = MakeExpressionFilter(Filter(), FilterOptions());
  funcFilter_ = MakeCallbackFilter();
  if (Filtered()) ActivateFilters();
}

void TKORVELDataSet::ActivateFilters() {
  if (exprFilter_ != nullptr) cursor_->ActivateFilter(exprFilter_);
  if (funcFilter_ != nullptr) cursor_->ActivateFilter(funcFilter_);
}

void TKORVELDataSet::DeactivateFilters() {
  if (funcFilter_ != nullptr) cursor_->DeactivateFilter(funcFilter_);
  if (exprFilter_ != nullptr) cursor_->DeactivateFilter(exprFilter_);
}

// Puts `replacement` (possibly none) in the place of the filter `handle`; it acts at
// once when the dataset is filtered.
void TKORVELDataSet::ReplaceFilter(TFilter*& handle, TFilter* replacement) {
  if (Filtered()) {
    CursorPosChanged();
    FreeLookupCursor();
  }
  if (handle != nullptr) cursor_->DropFilter(handle);
  handle = replacement;
  if (Filtered() && handle != nullptr) cursor_->ActivateFilter(handle);
}

void TKORVELDataSet::SetFilterText(const std::string& text) {
  if (Active()) {
    CheckBrowseMode();
    // The new filter is built as an argument, before ReplaceFilter drops the old one. If building
    // it throws, the old filter and the old text both stay in place.
    if (text != Filter()) ReplaceFilter(exprFilter_, MakeExpressionFilter(text, FilterOptions()));
  }
  TDataSet::SetFilterText(text);
  if (Active() && Filtered()) First();
}

void TKORVELDataSet::SetFilterOptions(platform::TFilterOptions options) {
  if (Active()) {
    CheckBrowseMode();
    if (options != FilterOptions()) ReplaceFilter(exprFilter_, MakeExpressionFilter(Filter(), options));
  }
  TDataSet::SetFilterOptions(options);
  if (Active() && Filtered()) First();
}

void TKORVELDataSet::SetOnFilterRecord(TFilterRecordEvent handler) {
  if (!Active()) {
    TDataSet::SetOnFilterRecord(std::move(handler));
    return;
  }
  CheckBrowseMode();
  // The handler is stored first because MakeCallbackFilter reads it through OnFilterRecord(). An
  // empty handler gives a null replacement, which just removes the old filter.
  TDataSet::SetOnFilterRecord(std::move(handler));
  ReplaceFilter(funcFilter_, MakeCallbackFilter());
  if (Filtered()) First();
}

void TKORVELDataSet::SetFiltered(bool filtered) {
  if (!Active()) {
    TDataSet::SetFiltered(filtered);
    return;
  }
  CheckBrowseMode();
  if (filtered != Filtered()) {
    FreeLookupCursor();
    if (filtered)
      ActivateFilters();
    else
      DeactivateFilters();
    TDataSet::SetFiltered(filtered);
  }
  // Runs even when the value did not change, so setting Filtered on an open dataset goes to the
  // first record in either case.
  First();
}

// The engine asks about one record: the handler sees it in filter state. A failing
// handler is reported and the scan goes on.
bool TKORVELDataSet::RecordPassesCallback(const uint8_t* record) {
  // Buffer and state are saved here and put back at the end, so a call made while another buffer
  // is in use leaves that one as it was.
  TRecordBuffer saved = filterBuffer_;
  filterBuffer_ = const_cast<uint8_t*>(record);
  const TDataSetState previous = SetTempState(dsFilter);
  // A record passes unless the handler clears `accept`. When the handler throws, the value it had
  // set by then counts, which is true if it had not touched it.
  bool accept = true;
  try {
    if (OnFilterRecord()) OnFilterRecord()(*this, accept);
  } catch (...) {
    InternalHandleException();
  }
  RestoreState(previous);
  filterBuffer_ = saved;
  return accept;
}

bool TKORVELDataSet::FindRecord(bool restart, bool goForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  SetFound(false);
  // The search goes on from the current record, so the cursor is brought there first. With
  // `restart` the SetToBegin or SetToEnd below replaces that position.
  UpdateCursorPos();
  CursorPosChanged();
  // An unfiltered dataset searches with its filters all the same.
  const bool activated = !Filtered();
  if (activated) ActivateFilters();
  int32_t code = 0;
  try {
    if (goForward) {
      if (restart) cursor_->SetToBegin();
      code = cursor_->GetNextRecord(nullptr);
    } else {
      if (restart) cursor_->SetToEnd();
      code = cursor_->GetPriorRecord(nullptr);
    }
  } catch (...) {
    if (activated) DeactivateFilters();
    throw;
  }
  // The filters come off before Resync, so an unfiltered dataset refills its buffers without them.
  // With a nonzero code the dataset is not resynchronised and Found stays false.
  if (activated) DeactivateFilters();
  if (code == 0) {
    Resync(true, true);
    SetFound(true);
    DoAfterScroll();
  }
  return Found();
}

}  // namespace korvel
