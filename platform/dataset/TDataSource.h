#pragma once
// TDataSource connects a dataset to the data links of whatever shows or follows it
// (grids, detail datasets). TDataLink is one such connection: it says how many record
// buffers it wants and is told of state changes, scrolling, record and field changes.
// TDetailDataLink and TMasterDataLink serve datasets that follow a master dataset.

#include <functional>
#include <string>
#include <vector>

#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TComponent.h"

namespace platform {

class TDataLink;

class TDataSource : public TComponent {
 public:
  explicit TDataSource(TComponent* owner = nullptr);
  ~TDataSource() override;

  TDataSet* DataSet() const { return dataSet_; }
  // Refuses "Circular data links are not allowed." when the dataset already takes its
  // master values from this source (directly or through its masters).
  void SetDataSet(TDataSet* dataSet);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool AutoEdit = true;
  TDataSetState State() const { return state_; }
  // True when the dataset chain that masters `dataSet` leads back to this source.
  bool IsLinkedTo(TDataSet* dataSet) const;

  std::function<void(TDataSource&)> OnStateChange;
  std::function<void(TDataSource&, TField*)> OnDataChange;
  std::function<void(TDataSource&)> OnUpdateData;

  const std::vector<TDataLink*>& DataLinks() const { return dataLinks_; }
  // Framework use.
  void AddDataLink(TDataLink* link);
  void RemoveDataLink(TDataLink* link);
  void DataEvent(TDataEvent event, TField* field, int info);
  void UpdateState();
  void AttachDataSet(TDataSet* dataSet) { dataSet_ = dataSet; }

 private:
  TDataSet* dataSet_ = nullptr;
  bool enabled_ = true;
  TDataSetState state_ = dsInactive;
  std::vector<TDataLink*> dataLinks_;
};

class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  TDataSource* DataSource() const { return dataSource_; }
  void SetDataSource(TDataSource* source);
  TDataSet* DataSet() const;
  bool Active() const { return active_; }
  bool Editing() const { return editing_; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  int BufferCount() const { return bufferCount_; }
  void SetBufferCount(int count);
  // The active record's row among this link's buffered rows.
  int ActiveRecord() const;
  void SetActiveRecord(int row);
  int RecordCount() const;
  // Puts the dataset into edit state when the source allows it; gives Editing().
  bool Edit();
  // Asks the link to write its control's value into the record (UpdateData).
  void UpdateRecord();

  // Framework use.
  void DataEvent(TDataEvent event, TField* field, int info);
  void UpdateState();
  void ShiftFirstRecord(int delta) {
    if (active_) firstRecord_ += delta;
  }
  void DetachSource() { dataSource_ = nullptr; }

 protected:
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int distance) { DataSetChanged(); }
  virtual void EditingChanged() {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* field) {}
  virtual void UpdateData() {}

 private:
  void SetActive(bool active);
  void SetEditing(bool editing);
  void UpdateRange();

  TDataSource* dataSource_ = nullptr;
  int bufferCount_ = 1;
  int firstRecord_ = 0;
  bool active_ = false;
  bool editing_ = false;
  bool readOnly_ = false;
  bool updating_ = false;
};

// A link that belongs to a detail dataset (the dataset it keeps in step).
class TDetailDataLink : public TDataLink {
 public:
  virtual TDataSet* GetDetailDataSet() { return nullptr; }
};

// The link of a detail dataset to its master: it resolves the master fields named in
// FieldNames and tells the detail when the master's record changes (OnMasterChange)
// or the link goes inactive (OnMasterDisable).
class TMasterDataLink : public TDetailDataLink {
 public:
  explicit TMasterDataLink(TDataSet* detail) : detail_(detail) {}

  const std::string& FieldNames() const { return fieldNames_; }
  void SetFieldNames(const std::string& names);
  const std::vector<TField*>& Fields() const { return fields_; }
  TDataSet* GetDetailDataSet() override { return detail_; }

  std::function<void(TMasterDataLink&)> OnMasterChange;
  std::function<void(TMasterDataLink&)> OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override { ActiveChanged(); }
  void RecordChanged(TField* field) override;

 private:
  TDataSet* detail_;
  std::string fieldNames_;
  std::vector<TField*> fields_;
};

}  // namespace platform
