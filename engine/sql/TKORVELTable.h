#pragma once
// TKORVELTable: the dataset over one engine table, the files named TableName in the
// folder of its database. It chooses the active index (by name or by key fields),
// keeps the table's field and index definitions, applies key ranges (its own or its
// master dataset's), searches keys, tells whether the table exists, deletes it and
// creates it from its definitions.
//
// A TableName with a folder part ("C:\x\data.dat") gives the folder to DatabaseName
// and keeps the file name; the engine drops the ".dat" extension.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/sql/TKORVELDBDataSet.h"
#include "engine/sql/TRestructureFieldDefs.h"
#include "engine/storage/TIndexDescriptor.h"
#include "platform/dataset/TDataSource.h"

namespace korvel {

class TDataCursor;
struct TTableCreateParams;

class TKORVELTable : public TKORVELDBDataSet {
 public:
  explicit TKORVELTable(platform::TComponent* owner = nullptr);
  ~TKORVELTable() override;

  // "3.12", or "3.24" in release 3.24.
  std::string EngineVersion() const;
  bool Exclusive() const { return exclusive_; }
  void SetExclusive(bool value);
  // Also True after opening when the engine opened the table read-only.
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  const std::string& TableName() const { return tableName_; }
  void SetTableName(const std::string& value);
  // The active index by name (empty: the primary index) or by its ';'-separated key
  // fields; setting one clears the other.
  std::string IndexName() const { return byFields_ ? std::string() : indexText_; }
  void SetIndexName(const std::string& value);
  std::string IndexFieldNames() const { return byFields_ ? indexText_ : std::string(); }
  void SetIndexFieldNames(const std::string& value);
  // The master dataset's fields that limit this table to the records of its key.
  const std::string& MasterFields() const { return masterLink_.FieldNames(); }
  void SetMasterFields(const std::string& value) { masterLink_.SetFieldNames(value); }
  platform::TDataSource* MasterSource() const { return masterLink_.DataSource(); }
  void SetMasterSource(platform::TDataSource* source);
  void SetIndexDefs(const platform::TIndexDefs& value) { IndexDefs().Assign(value); }
  // The database named "Memory" holds in-memory tables.
  bool InMemory() const;

  TRestructureFieldDefs& RestructureFieldDefs() { return restructureFields_; }
  TRestructureIndexDefs& RestructureIndexDefs() { return restructureIndexes_; }

  // --- Table files (TKORVELTableFiles.cpp) ---------------------------------------------
  // True for an open table; else whether the files exist in the database's folder.
  bool Exists();
  void DeleteTable();
  // Renames the closed table's files to `newName` in the same folder.
  void RenameTable(const std::string& newName);
  // Creates the table from FieldDefs (or the data fields) and IndexDefs
  // (TKORVELTableCreate.cpp).
  void CreateTable();

  // --- Ranges and keys (TKORVELTableRanges.cpp, TKORVELTableKeys.cpp) -------------------
  void ApplyRange();
  void CancelRange();
  // Moves to the record whose leading key fields of the active index equal `values`.
  bool FindKey(const std::vector<platform::Variant>& values);
  bool GotoKey();

  // --- Framework operations --------------------------------------------------------------
  void DataEvent(platform::TDataEvent event, platform::TField* field = nullptr, int info = 0) override;
  platform::TDataSource* GetDataSource() override { return MasterSource(); }
  void InitFieldDefs() override;
  void UpdateIndexDefs() override;
  void GetDetailLinkFields(std::vector<platform::TField*>& masterFields,
                           std::vector<platform::TField*>& detailFields) override;

 protected:
  TDataCursor* CreateCursor() override;
  void DestroyCursor() override;
  void FreeLookupCursor() override;
  TDataCursor* GetLookupCursor(std::string_view keyFields, bool caseInsensitive) override;
  void CursorOpened() override;
  bool GetCanModify() override;
  void DoOnNewRecord() override;
  void InternalRefresh() override;

 private:
  // A new engine cursor on the table (in the in-memory database for "Memory").
  std::unique_ptr<TDataCursor> TableCursor();
  // The same with the table's options and password callback, opened when asked.
  std::unique_ptr<TDataCursor> NewCursor(bool exclusive, bool open);
  // Runs `work` on the table's cursor (also the one being opened), or on a temporary
  // one opened for it.
  template <typename Work>
  void WithDefinitionCursor(Work&& work);
  void CheckTableName() const;
  // The index name an index text stands for (a key-field text is searched for).
  std::string IndexNameFor(const std::string& text, bool byFields);
  void SetIndex(const std::string& text, bool byFields);
  // The lookup cursor's index: the release's rule for the case of its key fields.
  const platform::TIndexDef* LookupIndexForFields(std::string_view fields, bool caseInsensitive);
  bool IndexHasStringField(const platform::TIndexDef& index);
  void FillIndexDefs(TDataCursor& cursor);

  // Master link (TKORVELTableRanges.cpp).
  void ApplyMasterRange();
  void MasterChanged();
  void MasterDisabled();

  // Creation (TKORVELTableCreate.cpp).
  void FieldDefsFromDataFields();
  void MovePrimaryIndexDefFirst();
  TIndexDescriptor IndexDescriptor(const platform::TIndexDef& def);
  void FillCreateParams(TTableCreateParams& params);

  std::string tableName_;
  bool exclusive_ = false;
  bool readOnly_ = false;
  std::string indexText_;
  bool byFields_ = false;
  // The cursor CreateCursor is opening, before the dataset holds it.
  TDataCursor* openingCursor_ = nullptr;

  std::unique_ptr<TDataCursor> lookupCursor_;
  std::string lookupFields_;
  bool lookupCaseInsensitive_ = false;
  bool lookupMade_ = false;

  platform::TMasterDataLink masterLink_;
  TRestructureFieldDefs restructureFields_;
  TRestructureIndexDefs restructureIndexes_;
};

}  // namespace korvel
