// Opening, closing, cloning and refreshing a local cursor.

#include <exception>

#include "engine/base/EngineErrors.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TIndexFile.h"
#include "engine/storage/TOpenTableBlobFile.h"

namespace korvel {

void TDataCursor::Open() {
  if (open_) return;
  fields_.clear();
  computedExpressions_.clear();
  TDataTable* table = nullptr;
  const int32_t result = directory_.OpenTable(tableName_, exclusive_, exclusiveShare_, inMemory_, temporary_,
                                              statementSource_, statementResult_, table);
  CheckResult(result);
  table_ = table;
  open_ = true;
  try {
    if (IsRemote()) {
      OpenRemote(openedOnServer_);
    } else {
      OpenLocal();
    }
  } catch (...) {
    try {
      Close(1);
    } catch (...) {
      // The open's own failure is the one to report.
    }
    throw;
  }
}

void TDataCursor::OpenLocal() {
  TakeOwedKeysOfOthers();
  if (table_->ReadOnly()) readOnly_ = true;
  if (table_->ReadOnlyAttribute()) readOnlyAttribute_ = readOnly_ = true;
  if (restructureTarget_) {
    DataFile().CheckVersion();
  } else if (table_->OpenCount() == 1 && !(table_->InTransaction() && table_->Written())) {
    VerifyFiles();
  }
  if (DataFile().Encrypted()) AskForPassword();

  recordOrder_.SetLanguage(DataFile().LanguageId(), DataFile().SortId());
  physicalRecordSize_ = DataFile().RecordSize();
  recordBufferSize_ = physicalRecordSize_;
  RememberChangeCounters();
  LoadFieldDescs();

  ResizeBuffer(recordBufferSize_, 64, record_);
  position_ = 1;
  entry_ = 1;
  rangeFirst_ = 1;
  rangeLast_ = GetTableRecordCount();
  rangeActive_ = false;
  rangeStart_.assign(kKeyBufferSize, 0x00);
  rangeEnd_.assign(kKeyBufferSize, 0xFF);
  bitmapNavigation_ = false;
  visibleCount_ = 0;
  atBeginning_ = atEnd_ = false;

  if (table_->IndexRecreated()) {
    RebuildDeletedIndex();
    table_->EndIndexRebuild();
  }

  SelectIndex(statementSource_ ? kRecordOrderIndex : 0);
  if (IsRecordOrder()) {
    bitmapNavigation_ = true;
    ComputeRangeBounds();
    RebuildBitmaps();
  }
  SetToBegin();
}

// The first user of a table object checks that its files are sound, under the read
// lock so that no writer of another process is half-way through.
void TDataCursor::VerifyFiles() {
  const bool locked = table_->BeginRead();
  static_cast<void>(locked);
  try {
    DataFile().VerifyStructure();
    // A recreated index file is empty and not yet marked record order: the rebuild
    // below makes it so, and there is nothing of another writer in it to check.
    if (!table_->IndexRecreated()) IndexFile().Header.VerifyHeader(table_->DataFile().FieldCatalog());
    if (table_->HasBlobFields()) static_cast<TOpenTableBlobFile&>(table_->BlobFile()).File().VerifyHeader();
  } catch (...) {
    table_->EndRead();
    throw;
  }
  table_->EndRead();
}

// Asks until the session knows the table's password. A handler that answers "retry"
// without adding anything to the session's passwords would be asked forever: the open
// fails instead.
void TDataCursor::AskForPassword() {
  TDataSession& session = directory_.Session();
  const std::string password = DataFile().GetPassword();
  while (!session.HasPassword(password)) {
    const uint64_t version = session.PasswordListVersion();
    if (!CallPasswordHandler() || session.PasswordListVersion() == version) Raise(KORVEL_NOTSUFFTABLERIGHTS);
  }
}

// A missing index file was made anew and empty: the table keeps record order and the
// deleted-slot index is filled again from the slots of the data file.
void TDataCursor::RebuildDeletedIndex() {
  RemakeDeletedIndex([this] { InsertDeletedKeys(1, true); });
}

// An emptied index file lost the table's record order too: both come back, the keys
// (and the record count) by `insertKeys`.
void TDataCursor::RemakeDeletedIndex(const std::function<void()>& insertKeys) {
  WhileWriting([&] {
    SetPrimaryRecordOrder(true);
    ForgetOwedKeys();
    insertKeys();
    FlushBuffers({.DataChanged = true, .IndexChanged = true});
  });
}

void TDataCursor::Close(int closeMode) {
  if (!open_) return;
  // Replaced full-text parameters reach the index file now; the cursor closes even
  // when they cannot be written, and the failure is raised afterwards.
  std::exception_ptr saveFailure;
  if (IsRemote()) {
    CloseRemote();
  } else {
    try {
      SaveTextIndexParams();
      EndDeferredDeletedKeys();
      if (!ClosesTableForGood()) MakeOwedDeletedKeys();
    } catch (...) {
      saveFailure = std::current_exception();
    }
  }
  deferDeletedKeys_ = false;
  appendsPending_ = false;
  ForgetOwedKeys();
  CloseLocal();
  if (table_ != nullptr) {
    TDataTable* table = table_;
    table_ = nullptr;
    const int32_t result = directory_.CloseTable(table, closeMode != 0, statementSource_, statementResult_);
    if (result != 0) {
      open_ = false;
      CheckResult(result);
    }
  }
  active_ = nullptr;
  recordOrder_.SetLanguage(0, 0);
  fields_.clear();
  computedExpressions_.clear();
  fieldCount_ = 0;
  recordBufferSize_ = 0;
  physicalRecordSize_ = 0;
  hasConstraints_ = hasDefaults_ = hasComputedFields_ = hasAutoInc_ = false;
  passwordHandler_ = nullptr;
  passwordUserData_ = nullptr;
  textParamsLoaded_ = textParamsChanged_ = false;
  open_ = false;
  if (saveFailure) std::rethrow_exception(saveFailure);
}

void TDataCursor::CloseLocal() {
  // The server frees the blobs of a cursor with the cursor (CLOSECURSOR went first), and
  // a statement's result closes with its statement: the blobs are released here
  // without a request.
  FreeAllBlobs(true, true);
  ReleaseOwnRecordLock();
  if (table_ != nullptr && table_->ReadLocked() && holdsReadLock_) table_->EndRead();
  holdsReadLock_ = false;
  filters_.clear();
  bitmapNavigation_ = false;
  visible_.SetRecordCount(0);
  inRange_.SetRecordCount(0);
  live_.SetRecordCount(0);
  rangeActive_ = false;
  rangeStart_.clear();
  rangeEnd_.clear();
  ResizeBuffer(0, 64, record_);
  page_.Clear();
  spare_.ForgetPlace();
  rangeEdge_ = {};
  position_ = entry_ = 0;
  rangeFirst_ = rangeLast_ = visibleCount_ = 0;
  physicalRecordNo_ = 0;
  atBeginning_ = atEnd_ = false;
}

// The table object outlives this cursor while other cursors use it: the record lock
// of an edit left open would be held until the last of them closes. A lock that
// cannot be given back is not the close's failure; the table's files let go of it
// when they close.
void TDataCursor::ReleaseOwnRecordLock() {
  if (lockedRecord_ != 0 && table_ != nullptr) {
    try {
      UnlockRecord(lockedRecord_);
    } catch (...) {
    }
  }
  lockedRecord_ = 0;
}

std::unique_ptr<TDataCursor> TDataCursor::Clone() {
  if (!open_) Raise(KORVEL_NOTINITIALIZED);
  if (IsRemote()) return CloneRemote();
  // The clone would not know of the keys this cursor owes the shared table.
  MakeOwedDeletedKeys();
  PrepareRead();
  std::unique_ptr<TDataCursor> clone;
  try {
    clone = std::make_unique<TDataCursor>(directory_);
    CopyOptionsTo(*clone);
    clone->Open();
    clone->SetFieldDescs(fields_, ComputedExpressions());
    if (active_ == nullptr) {
      clone->SetIndexNumber(kRecordOrderIndex);
    } else {
      clone->SetIndexName(Active().Descriptor.Name);
    }
    if (rangeActive_) {
      clone->SetRange(true, rangeStart_.data(), Active().Descriptor.FieldCount, rangeEnd_.data(), Active().Descriptor.FieldCount);
    }
    // The clone's filters test the same statement's sub-selects, while it lives.
    clone->filterLinks_.SetStatementLink(filterLinks_.StatementLink());
    CopyFiltersTo(*clone);
    clone->SetToCursor(*this);
  } catch (...) {
    clone.reset();
    UnlockRead();
    throw;
  }
  UnlockRead();
  return clone;
}

// A clone opens the same table the same way; it shares the source's exclusive use.
void TDataCursor::CopyOptionsTo(TDataCursor& clone) const {
  clone.tableName_ = tableName_;
  clone.exclusive_ = exclusive_;
  clone.exclusiveShare_ = exclusive_;
  clone.readOnly_ = readOnly_;
  clone.inMemory_ = inMemory_;
  clone.statementResult_ = statementResult_;
  clone.statementSource_ = statementSource_;
}

// The clone sees the same records: each filter again, in list order, with its own
// copy of the expression, and active where the source's is.
void TDataCursor::CopyFiltersTo(TDataCursor& clone) const {
  for (const auto& filter : filters_) {
    const TFilterOptions options{.CallbackOwner = filter->CallbackOwner(),
                                 .UseEstimates = filter->UseEstimates(),
                                 .CountKeys = filter->CountKeys(),
                                 .RunAfterOthers = filter->RunAfterOthers()};
    TFilter* copy = filter->IsCallback() ? clone.AddFilter(filter->Callback(), options)
                                         : clone.AddFilter(ExpressionHolder(CloneExpression(filter->Expression())),
                                                           options);
    if (filter->Active()) clone.ActivateFilter(copy);
  }
}

void TDataCursor::Refresh() {
  if (!open_) return;
  if (IsRemote()) {
    RefreshRemote();
    return;
  }
  if (!LockForRead()) {
    const std::vector<uint8_t> bookmark = GetBookmark();
    RecomputeView();
    SetToBookmark(bookmark, true, true);
  }
  UnlockRead();
}

void TDataCursor::RefreshToBegin() {
  if (!open_) return;
  if (IsRemote()) {
    RefreshRemote();
  } else {
    if (!LockForRead()) RecomputeView();
    UnlockRead();
  }
  SetToBegin();
}

}  // namespace korvel
