/*
 * Ties a listener such as a control or a detail dataset to a dataset through a data source. A link
 * shows a window of bufferCount_ rows on the dataset's record ring, starting at firstRecord_, and
 * derives its active and editing flags from the source's state. Events enter through DataEvent,
 * which refreshes the flags or shifts the window before calling the matching hook. The master link
 * builds on those hooks: it resolves the linking fields and fires an event when the detail must
 * follow or let go.
 */
#include <algorithm>

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"

namespace platform {

TDataLink::~TDataLink() {
  if (dataSource_) dataSource_->RemoveDataLink(this);
}

void TDataLink::SetDataSource(TDataSource* source) {
  if (source == dataSource_) return;
  if (dataSource_) dataSource_->RemoveDataLink(this);
  dataSource_ = source;
  if (dataSource_) dataSource_->AddDataLink(this);
  UpdateState();
}

TDataSet* TDataLink::DataSet() const { return dataSource_ ? dataSource_->DataSet() : nullptr; }

void TDataLink::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  UpdateState();
}

void TDataLink::SetBufferCount(int count) {
  // Rows beyond the ring's limit would never be buffered, and the link's window would
  // slide off the ring as the dataset scrolls.
  count = std::clamp(count, 1, TDataSet::kMaxBufferCount);
  if (count == bufferCount_) return;
  bufferCount_ = count;
  if (active_) {
    // The first fit uses the new row count; the second is needed because the ring may have been
    // resized, which changes the highest start allowed.
    UpdateRange();
    DataSet()->UpdateBufferCount();
    UpdateRange();
  }
}

int TDataLink::ActiveRecord() const {
  TDataSet* dataSet = DataSet();
  if (!dataSet || dataSet->State() == dsSetKey) return 0;
  return dataSet->ActiveRecordIndex() - firstRecord_;
}

void TDataLink::SetActiveRecord(int row) {
  TDataSet* dataSet = DataSet();
  if (dataSet && dataSet->State() != dsSetKey) dataSet->SetActiveRecordIndex(row + firstRecord_);
}

int TDataLink::RecordCount() const {
  TDataSet* dataSet = DataSet();
  if (!dataSet) return 0;
  if (dataSet->State() == dsSetKey) return 1;
  return std::min(dataSet->BufferedRecordCount(), bufferCount_);
}

bool TDataLink::Edit() {
  // The dataset's state change comes back through UpdateState and sets editing_, so the flag is
  // read only after the call.
  if (!readOnly_ && !editing_ && dataSource_ && dataSource_->AutoEdit && active_) DataSet()->Edit();
  return editing_;
}

void TDataLink::UpdateRecord() {
  // While set, DataEvent holds back RecordChanged, so the link is not told to reload by its own
  // writes.
  updating_ = true;
  try {
    UpdateData();
  } catch (...) {
    updating_ = false;
    throw;
  }
  updating_ = false;
}

void TDataLink::UpdateState() {
  const TDataSetState state = dataSource_ ? dataSource_->State() : dsInactive;
  // SetActive must run first, because the editing flag depends on active_.
  SetActive(dataSource_ && dataSource_->Enabled() && state != dsInactive);
  SetEditing(active_ && !readOnly_ && (state == dsEdit || state == dsInsert || state == dsSetKey));
}

void TDataLink::SetActive(bool active) {
  if (active == active_) return;
  active_ = active;
  if (active)
    UpdateRange();
  else
    firstRecord_ = 0;
  ActiveChanged();
}

void TDataLink::SetEditing(bool editing) {
  if (editing == editing_) return;
  editing_ = editing;
  EditingChanged();
}

void TDataLink::UpdateRange() {
  TDataSet* dataSet = DataSet();
  // The lower bound is applied last, so the active record stays in view. With active index 5, 4
  // rows and 10 buffers, the bounds are 2 and 6, and a start of 0 becomes 2.
  const int lowest = std::max(0, dataSet->ActiveRecordIndex() - bufferCount_ + 1);
  const int highest = std::max(0, dataSet->BufferCount() - bufferCount_);
  firstRecord_ = std::max(std::min(firstRecord_, highest), lowest);
}

void TDataLink::DataEvent(TDataEvent event, TField* field, int info) {
  // Handled ahead of the active check, since this event is what can activate the link.
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!active_) return;
  switch (event) {
    case deFieldChange:
    case deRecordChange:
      if (!updating_) RecordChanged(field);
      break;
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange: {
      // Keep the active record inside this link's rows, moving the rows as little as
      // the scroll allows.
      int moved = 0;
      // With firstRecord_ 2, 5 rows and info -1, the window becomes 1 to 5; an active index of 6
      // gives moved 1 and a start of 2 again.
      if (dataSource_->State() != dsSetKey) {
        const int active = DataSet()->ActiveRecordIndex();
        const int first = firstRecord_ + info;
        const int last = first + bufferCount_ - 1;
        if (active > last)
          moved = active - last;
        else if (active < first)
          moved = active - first;
        firstRecord_ = first + moved;
      }
      if (event == deDataSetChange)
        DataSetChanged();
      else if (event == deDataSetScroll)
        DataSetScrolled(moved);
      else
        LayoutChanged();
      break;
    }
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    default:
      break;
  }
}

// --- Master link -----------------------------------------------------------------------

void TMasterDataLink::SetFieldNames(const std::string& names) {
  if (names == fieldNames_) return;
  fieldNames_ = names;
  ActiveChanged();
}

void TMasterDataLink::ActiveChanged() {
  fields_.clear();
  if (Active()) {
    try {
      fields_ = DataSet()->GetFieldList(fieldNames_);
    } catch (...) {
      fields_.clear();
      throw;
    }
  }
  if (!detail_->Active() || detail_->Destroying()) return;
  if (Active() && !fields_.empty()) {
    if (OnMasterChange) OnMasterChange(*this);
  } else if (OnMasterDisable) {
    OnMasterDisable(*this);
  }
}

void TMasterDataLink::CheckBrowseMode() {
  // Settles the detail's pending edit before the master leaves its record.
  if (detail_->Active()) detail_->CheckBrowseMode();
}

void TMasterDataLink::RecordChanged(TField* field) {
  if (DataSource()->State() == dsSetKey || !detail_->Active() || fields_.empty()) return;
  // A null field stands for the whole record; otherwise only a linking field matters to the
  // detail.
  if (field && std::find(fields_.begin(), fields_.end(), field) == fields_.end()) return;
  if (OnMasterChange) OnMasterChange(*this);
}

}  // namespace platform
