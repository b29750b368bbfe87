// Opening, closing, states, notifications and the error events of TDataSet.
#include "platform/dataset/TDataSet.h"

#include <algorithm>
#include <cstring>

#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/errors/ApplicationException.h"
#include "platform/errors/EAbort.h"
#include "platform/errors/EDatabaseError.h"

namespace platform {

TDataSet::TDataSet(TComponent* owner) : TComponent(owner), fieldDefs_(this), indexDefs_(this) {}

TDataSet::~TDataSet() {
  MarkDestroying();
  // The derived class has closed the dataset; what is left is detaching.
  while (!dataSources_.empty()) dataSources_.back()->SetDataSet(nullptr);
  DestroyFields();
  // Walked over a copy, since a field that leaves the dataset changes fields_.
  for (TField* field : std::vector<TField*>(fields_)) field->SetDataSet(nullptr);
}

void TDataSet::SetActive(bool active) {
  if (Active() == active) return;
  if (active) {
    Fire(BeforeOpen);
    try {
      OpenCursor(false);
    } catch (...) {
      // Opening failed: leave nothing half open, then report the failure.
      internalOpenComplete_ = false;
      SetState(dsInactive);
      CloseCursor();
      throw;
    }
    SetState(dsBrowse);
    Fire(AfterOpen);
    if (!IsEmpty()) DoAfterScroll();
  } else {
    if (!Destroying()) Fire(BeforeClose);
    // The state changes before the cursor closes, so listening links go inactive while the record
    // buffers still exist.
    SetState(dsInactive);
    CloseCursor();
    if (!Destroying()) Fire(AfterClose);
  }
}

void TDataSet::OpenCursor(bool infoQuery) {
  if (infoQuery)
    InternalInitFieldDefs();
  else
    DoInternalOpen();
}

void TDataSet::DoInternalOpen() {
  // Must be read before InternalOpen, which may add fields: only a list that is empty at this
  // point means default fields.
  defaultFields_ = fields_.empty();
  InternalOpen();
  internalOpenComplete_ = true;
  UpdateBufferCount();
  bof_ = true;
}

void TDataSet::CloseCursor() {
  if (blockReadSize_ > 0) SetBlockReadSize(0);
  internalOpenComplete_ = false;
  FreeFieldBuffers();
  ClearBuffers();
  SetBufferListSize(0);
  bufferCount_ = 0;
  InternalClose();
  // Offsets from this opening must not reach StoredInActiveImage after a reopening with another
  // record layout.
  imagePlaces_.clear();
  defaultFields_ = false;
}

void TDataSet::InitFieldDefs() {
  if (IsCursorOpen()) {
    InternalInitFieldDefs();
    return;
  }
  // Opens for the definitions alone: state_ stays inactive and no open or close events fire.
  OpenCursor(true);
  CloseCursor();
}

void TDataSet::RaiseClosed() const { DatabaseError(dbtext::kDataSetClosed, this); }

void TDataSet::CheckInactive() const {
  if (state_ != dsInactive) DatabaseError(dbtext::kDataSetOpen, this);
}

void TDataSet::CheckCanModify() {
  if (!GetCanModify()) DatabaseError(dbtext::kDataSetReadOnly, this);
}

void TDataSet::SetState(TDataSetState state) {
  if (state_ == state) return;
  // Stored before the event goes out, because the links read the state back while handling it.
  state_ = state;
  modified_ = false;
  DataEvent(deUpdateState);
}

TDataSetState TDataSet::SetTempState(TDataSetState state) {
  const TDataSetState previous = state_;
  state_ = state;
  // Silences the sources without touching disableState_ or enableEvent_, so each call needs a
  // RestoreState with the returned state. modified_ is false after either call.
  ++disableCount_;
  modified_ = false;
  return previous;
}

void TDataSet::RestoreState(TDataSetState state) {
  state_ = state;
  --disableCount_;
  modified_ = false;
}

void TDataSet::DisableControls() {
  // Only the outermost call records the state, so nested pairs compare against the state before
  // the first.
  if (disableCount_ == 0) {
    disableState_ = state_;
    enableEvent_ = deDataSetChange;
  }
  ++disableCount_;
}

void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ != 0) return;
  // The state goes first so that links are active when the refresh arrives. If a browsing dataset
  // is closed and reopened while disabled, both states are dsBrowse and no state event is sent,
  // but enableEvent_ has become deLayoutChange and the controls rebuild.
  if (disableState_ != state_) DataEvent(deUpdateState);
  if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(enableEvent_);
}

void TDataSet::DataEvent(TDataEvent event, TField* field, int info) {
  switch (event) {
    case deFieldChange:
      // A change to a field of another kind leaves modified_ alone, so EndEditing cancels an edit
      // that touched nothing else.
      if (field && (field->FieldKind() == fkData || field->FieldKind() == fkInternalCalc)) modified_ = true;
      if (state_ != dsSetKey && autoCalcFields_ && calcFieldsSize_ > 0) GetCalcFields(ActiveBuffer());
      break;
    case dePropertyChange:
      fieldDefs_.SetUpdated(false);
      break;
    default:
      break;
  }
  if (!ControlsDisabled() && state_ != dsBlockRead) {
    if (!dataSources_.empty()) TellDataSources(event, field, info);
  } else if ((event == deUpdateState && state_ == dsInactive) || event == deLayoutChange) {
    // Controls cannot show a closed dataset's last records: they must rebuild.
    enableEvent_ = deLayoutChange;
  }
}

// Out of line: a dataset no source listens to (a walk of a query in code) passes by
// without setting up the loop.
void TDataSet::TellDataSources(TDataEvent event, TField* field, int info) {
  // The sources are called from a copy: one may leave the dataset while it is told.
  for (TDataSource* source : std::vector<TDataSource*>(dataSources_)) source->DataEvent(event, field, info);
}

void TDataSet::Notification(TComponent* component, TOperation operation) {
  if (operation != opRemove) return;
  // The component is already in its base destructor here, so it is compared by address and not
  // used as a field.
  auto it = std::find(fields_.begin(), fields_.end(), component);
  if (it != fields_.end()) fields_.erase(it);
}

int TDataSet::Translate(const char* source, char* destination, bool /*toOem*/) {
  if (source == nullptr) {
    if (destination != nullptr) *destination = '\0';
    return 0;
  }
  const size_t length = std::strlen(source);
  // The two texts may overlap, hence memmove; "abc" moves 4 bytes with its zero and returns 3.
  if (destination != nullptr && destination != source) std::memmove(destination, source, length + 1);
  return static_cast<int>(length);
}

void TDataSet::InternalHandleException() { HandleApplicationException(std::current_exception()); }

// The cursor is positioned again for every attempt, as a failed one may have moved it. Without a
// handler the action stays daFail and the error passes on; errors of other types leave at once.
template <typename Operation>
void TDataSet::CheckOperation(Operation operation, const TDataSetErrorEvent& errorEvent) {
  while (true) {
    try {
      UpdateCursorPos();
      operation();
      return;
    } catch (EDatabaseError& e) {
      TDataAction action = daFail;
      if (errorEvent) errorEvent(*this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) Abort();
    }
  }
}

// --- Editing -----------------------------------------------------------------------

void TDataSet::Edit() {
  if (state_ == dsEdit || state_ == dsInsert) return;
  if (recordCount_ == 0) {
    Insert();
    return;
  }
  CheckBrowseMode();
  CheckCanModify();
  Fire(BeforeEdit);
  // The state is still unchanged here, so a failing step leaves the dataset browsing.
  CheckOperation([this] { InternalEdit(); }, OnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange);
  Fire(AfterEdit);
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  Fire(BeforeInsert);
  DoBeforeScroll();
  // Taken last, because the browse check and the handlers above may move to another record.
  insertOrigin_ = GetBookmark();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    UpdateCursorPos();
    FreeFieldBuffers();
    SetState(dsBrowse);
    Resync(false, false);
    throw;
  }
  // Values set in OnNewRecord do not count as changes: leaving an otherwise untouched new record
  // cancels it instead of posting it.
  modified_ = false;
  DataEvent(deDataSetChange);
  Fire(AfterInsert);
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  // Read before the buffers move, while the active buffer still holds the old record. In a full
  // ring of one, buffers 1 and 0 then swap: the spare becomes the new record, the old one lands in
  // the temporary place, and recordCount_ stays 1.
  const TBookmark current = GetBookmark();
  MoveBuffer(recordCount_, activeRecord_);
  TRecordBuffer buffer = ActiveBuffer();
  InitRecord(buffer);
  if (recordCount_ == 0)
    SetBookmarkFlag(buffer, bfBOF);
  else
    SetBookmarkData(buffer, current.empty() ? nullptr : current.data());
  if (recordCount_ < bufferCount_) ++recordCount_;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer buffer = buffers_[0];
  InitRecord(buffer);
  // Must follow InitRecord, which sets the flag to bfInserted.
  SetBookmarkFlag(buffer, bfEOF);
  recordCount_ = 1;
  bof_ = false;
  GetPriorRecords();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::DoOnNewRecord() { Fire(OnNewRecord); }

void TDataSet::UpdateRecord() {
  if (state_ == dsInactive || state_ == dsBrowse || state_ == dsOldValue || state_ == dsBlockRead)
    DatabaseError(dbtext::kNotEditing, this);
  TellSources(deUpdateRecord);
}

void TDataSet::Post() {
  UpdateRecord();
  // Set-key state passes UpdateRecord, so the controls hand over their values, but there is no
  // record to post here.
  if (state_ != dsEdit && state_ != dsInsert) return;
  TellSources(deCheckBrowseMode);
  Fire(BeforePost);
  // If this raises, the dataset stays in its editing state with the values entered.
  CheckOperation([this] { InternalPost(); }, OnPostError);
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(false, false);
  Fire(AfterPost);
}

void TDataSet::InternalPost() { CheckRequiredFields(); }

void TDataSet::CheckRequiredFields() {
  for (TField* field : fields_) {
    if (field->Required() && !field->ReadOnly() && field->FieldKind() == fkData && field->IsNull())
      DatabaseErrorFmt(dbtext::kFieldRequired, {field->DisplayName()}, this);
  }
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode);
  Fire(BeforeCancel);
  // Remembered now, since state_ is dsBrowse by the time AfterScroll is due. Only a cancelled
  // insert moves to another record.
  const bool scrolls = state_ == dsInsert;
  if (scrolls) DoBeforeScroll();
  UpdateCursorPos();
  InternalCancel();
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(false, false);
  Fire(AfterCancel);
  if (scrolls) DoAfterScroll();
}

void TDataSet::Delete() {
  CheckActive();
  // A record not yet stored is dropped by cancelling, without the delete events.
  if (state_ == dsInsert || state_ == dsSetKey) {
    Cancel();
    return;
  }
  if (recordCount_ == 0) DatabaseError(dbtext::kDataSetEmpty, this);
  DataEvent(deCheckBrowseMode);
  Fire(BeforeDelete);
  DoBeforeScroll();
  CheckOperation([this] { InternalDelete(); }, OnDeleteError);
  FreeFieldBuffers();
  SetState(dsBrowse);
  Resync(false, false);
  Fire(AfterDelete);
  DoAfterScroll();
}

void TDataSet::EndEditing() {
  if (state_ == dsEdit || state_ == dsInsert) {
    // Lets the links write pending input first; that can set modified_, which decides between
    // posting and cancelling.
    UpdateRecord();
    if (modified_)
      Post();
    else
      Cancel();
  } else if (state_ == dsSetKey) {
    Post();
  }
}

void TDataSet::Refresh() {
  CheckBrowseMode();
  Fire(BeforeRefresh);
  // The cursor may stand on another buffered record, so it is put on the active one before the
  // reload and Resync.
  UpdateCursorPos();
  InternalRefresh();
  Resync(false, false);
  Fire(AfterRefresh);
}

void TDataSet::SetBlockReadSize(int size) {
  if (size > 0) {
    CheckActive();
    // Entering is not announced, as DataEvent is silent in this state; the return to dsBrowse is.
    SetState(dsBlockRead);
  } else if (state_ == dsBlockRead) {
    SetState(dsBrowse);
  }
  blockReadSize_ = size;
}

}  // namespace platform
