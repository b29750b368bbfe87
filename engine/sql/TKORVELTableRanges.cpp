// Key ranges of TKORVELTable and the master link: a detail table shows the records
// whose leading key fields equal the master's current field values.
#include "engine/sql/TKORVELTable.h"

#include "platform/dataset/TField.h"

namespace korvel {

using namespace platform;

void TKORVELTable::ApplyRange() {
  CheckBrowseMode();
  // SetCursorRange() returning true is what sends the table to the first record of the new range;
  // otherwise the position stays as it is.
  if (SetCursorRange()) First();
}

void TKORVELTable::CancelRange() {
  CheckBrowseMode();
  UpdateCursorPos();
  if (ResetCursorRange()) Resync(false, false);
}

void TKORVELTable::CursorOpened() { ApplyMasterRange(); }

// Runs as the cursor opens, so it sets the range without the browse check and the First() that
// MasterChanged gets through ApplyRange.
void TKORVELTable::ApplyMasterRange() {
  if (!masterLink_.Active() || masterLink_.Fields().empty()) return;
  SetLinkRange(masterLink_.Fields());
  SetCursorRange();
}

void TKORVELTable::MasterChanged() {
  CheckBrowseMode();
  SetLinkRange(masterLink_.Fields());
  ApplyRange();
}

void TKORVELTable::MasterDisabled() { CancelRange(); }

void TKORVELTable::DoOnNewRecord() {
  // A new detail record starts with the master's key.
  if (masterLink_.Active()) {
    const std::vector<TField*>& masterFields = masterLink_.Fields();
    // Pairing is by position: master field 0 fills index field 0, field 1 fills index field 1, so
    // the link's field order must follow the index.
    for (size_t i = 0; i < masterFields.size(); ++i)
      SetIndexField(static_cast<int>(i), masterFields[i]->AsVariant());
  }
  TKORVELDBDataSet::DoOnNewRecord();
}

void TKORVELTable::GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields) {
  masterFields.clear();
  detailFields.clear();
  TDataSource* source = MasterSource();
  if (source == nullptr || source->DataSet() == nullptr || MasterFields().empty()) return;
  masterFields = source->DataSet()->GetFieldList(MasterFields());
  IndexDefs().Update();
  const TIndexDef* index = nullptr;
  // An index name wins over index field names; with neither, the first primary index serves. When
  // none is found, detailFields stays empty although masterFields is already filled.
  if (!IndexName().empty()) {
    index = IndexDefs().FindIndex(IndexName());
  } else if (!IndexFieldNames().empty()) {
    index = IndexDefs().GetIndexForFields(IndexFieldNames(), false);
  } else {
    for (int i = 0; i < IndexDefs().Count() && index == nullptr; ++i)
      if (IndexDefs()[i].Options & ixPrimary) index = &IndexDefs()[i];
  }
  if (index != nullptr) detailFields = GetFieldList(index->Fields);
}

}  // namespace korvel
