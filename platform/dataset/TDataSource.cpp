/*
 * Relays a dataset's state and events to the data links, and keeps the two-way connection between
 * dataset and source. A dataset's event enters at DataEvent, which refreshes the state or passes
 * the event to the links and then to a handler. UpdateState derives the state from the dataset and
 * the enabled flag, and notifies only on a change. The TDataSet methods at the end keep the
 * dataset's list of sources and set the source's back pointer, so SetDataSet leaves that pointer
 * to them.
 */
#include "platform/dataset/TDataSource.h"

#include <algorithm>

#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/TDataSet.h"

namespace platform {

TDataSource::TDataSource(TComponent* owner) : TComponent(owner) {}

TDataSource::~TDataSource() {
  MarkDestroying();
  // Leaving the dataset first turns the state inactive, so the links hear of it while they can
  // still reach this source.
  SetDataSet(nullptr);
  for (TDataLink* link : std::vector<TDataLink*>(dataLinks_)) {
    link->DetachSource();
    link->UpdateState();
  }
}

bool TDataSource::IsLinkedTo(TDataSet* dataSet) const {
  while (dataSet) {
    TDataSource* master = dataSet->GetDataSource();
    if (!master) return false;
    if (master == this) return true;
    dataSet = master->DataSet();
  }
  return false;
}

void TDataSource::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (IsLinkedTo(dataSet)) DatabaseError(dbtext::kCircularDataLink, this);
  // The old dataset goes first: RemoveDataSource sets the back pointer to null, which would wipe
  // out the new one if it ran after AddDataSource.
  if (dataSet_) dataSet_->RemoveDataSource(this);
  if (dataSet) dataSet->AddDataSource(this);
  UpdateState();
}

void TDataSource::SetEnabled(bool enabled) {
  enabled_ = enabled;
  UpdateState();
}

void TDataSource::UpdateState() {
  const TDataSetState state = enabled_ && dataSet_ ? dataSet_->State() : dsInactive;
  if (state == state_) return;
  state_ = state;
  // Walks a copy, so that a link added or removed during the calls does not upset the loop.
  for (TDataLink* link : std::vector<TDataLink*>(dataLinks_)) link->UpdateState();
  if (OnStateChange) OnStateChange(*this);
}

void TDataSource::AddDataLink(TDataLink* link) {
  dataLinks_.push_back(link);
  if (dataSet_) dataSet_->UpdateBufferCount();
}

void TDataSource::RemoveDataLink(TDataLink* link) {
  dataLinks_.erase(std::remove(dataLinks_.begin(), dataLinks_.end(), link), dataLinks_.end());
  if (dataSet_ && !Destroying()) dataSet_->UpdateBufferCount();
}

void TDataSource::DataEvent(TDataEvent event, TField* field, int info) {
  // Comes before the inactive check, since a state event must be able to take the source out of
  // dsInactive.
  if (event == deUpdateState) {
    UpdateState();
    return;
  }
  if (state_ == dsInactive) return;
  for (TDataLink* link : std::vector<TDataLink*>(dataLinks_)) link->DataEvent(event, field, info);
  switch (event) {
    case deFieldChange:
    case deRecordChange:
    case deDataSetChange:
    case deDataSetScroll:
    case deLayoutChange:
      if (OnDataChange) OnDataChange(*this, event == deFieldChange ? field : nullptr);
      break;
    case deUpdateRecord:
      if (OnUpdateData) OnUpdateData(*this);
      break;
    default:
      break;
  }
}

// --- TDataSet's side of the connection -----------------------------------------------

void TDataSet::AddDataSource(TDataSource* source) {
  dataSources_.push_back(source);
  source->AttachDataSet(this);
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  dataSources_.erase(std::remove(dataSources_.begin(), dataSources_.end(), source), dataSources_.end());
  source->AttachDataSet(nullptr);
  if (!Destroying()) UpdateBufferCount();
}

bool TDataSet::IsLinkedTo(TDataSource* source) const {
  while (source) {
    TDataSet* dataSet = source->DataSet();
    if (!dataSet) return false;
    if (dataSet == this) return true;
    source = dataSet->GetDataSource();
  }
  return false;
}

}  // namespace platform
