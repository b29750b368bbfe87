#pragma once
// TMemTable: a table held in memory, on the dataset framework. The program defines its
// fields (FieldDefs, with each field's kind and display settings beside them) and its
// indexes (IndexDefs, kept as definitions), opens it, appends and posts records,
// locates a record and sorts the records on one field. The records live only while the
// table is open: closing it empties it. A handler in OnFilterRecord, with Filtered set,
// hides the records it refuses; a key range and a master source restrict the records
// shown in the same way.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/dataset/PackedImage.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TRowIdDataSet.h"

namespace platform {

// How one field of the table shows and behaves, beside its definition: the fields made
// at open take their display label and read-only flag from here.
struct TMemFieldSettings {
  TFieldKind kind = fkData;
  std::string displayLabel;  // empty: the field's name
  std::string editMask;
  int displayWidth = 0;      // 0: the width of the field's type
  std::string defaultExpression;
  bool readOnly = false;
  bool visible = true;
};

class TMemTable : public TRowIdDataSet {
 public:
  explicit TMemTable(TComponent* owner = nullptr);
  ~TMemTable() override;

  // The settings of the field defined at `defIndex` (defaults until set). Set them
  // while the table is closed.
  TMemFieldSettings& FieldSettings(int defIndex);
  const TMemFieldSettings& FieldSettings(int defIndex) const;
  // The settings of an open table's field.
  const TMemFieldSettings& SettingsOf(const TField& field) const;
  // Removes the field definitions and their settings (the table must be closed).
  void ClearFieldDefs();

  // Puts the records in ascending order of one field, stable (equal values keep their
  // order; nulls first). Texts compare byte by byte, or ignoring ASCII case when asked.
  void SortOn(std::string_view fieldName, bool caseInsensitive = false);
  // Puts the records in ascending order of several fields (';'-separated), stable,
  // nulls first; texts compare by `compareTexts` (-1, 0, 1), other types by value.
  using TextCompare = std::function<int(std::string_view, std::string_view)>;
  void SortOnFields(std::string_view fieldNames, const TextCompare& compareTexts);
  // The same order for a text comparison whose order is that of the keys `textKey`
  // makes, compared byte by byte: each text's key is made once, not at every comparison.
  // `textKey` appends a text's key to the keys made so far; no byte of a key is zero.
  using TextKey = std::function<void(std::string_view text, std::string& keys)>;
  void SortOnFieldKeys(std::string_view fieldNames, const TextKey& textKey);
  // Goes to the first record whose fields (';'-separated) hold the values (an array for
  // several fields), compared as texts; false leaves the position.
  bool Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) override;

  // A key range: only the records whose fields (';'-separated) lie between the low and
  // the high values (arrays for several fields; a null bound leaves that end open),
  // compared as SortOn orders them, are shown.
  struct TKeyRange {
    std::string fields;
    Variant low, high;
  };
  void SetRange(const TKeyRange& range);
  void CancelRange();
  const std::optional<TKeyRange>& Range() const { return range_; }

  // Master/detail: while the master source is active, only the records whose detail
  // fields (';'-separated) hold the values of the master's fields (MasterFields) in
  // its current record are shown; they follow the master as it moves.
  void SetMasterSource(TDataSource* source);
  TDataSource* MasterSource() const;
  void SetMasterFields(const std::string& names);
  void SetDetailFields(const std::string& names);
  TDataSource* GetDataSource() override { return MasterSource(); }

  // Whether a field of the type AutoInc is defined; its null values are numbered on
  // post from the counter, which ResetAutoInc sets past the highest value held.
  bool HasAutoIncField() const;
  void ResetAutoInc();

  void SetRecNo(int recNo) override;
  bool GetFieldData(TField* field, void* buffer) override;
  bool StoredValueInPlace(TField* field, const uint8_t*& stored) override;
  void SetFieldData(TField* field, const void* buffer) override;
  bool SetBlobFieldData(TBlobField* field, const void* bytes, size_t count) override;
  const std::string* BlobFieldValue(const TBlobField* field) override;
  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  void CloseBlob(TField* field) override;

 protected:
  // For a derived table that fills itself while it opens (after InternalOpen): appends
  // one record whose values `fill` sets through the fields, as an append and post
  // would, without required-field checks, events or moving the cursor.
  void LoadRecord(const std::function<void()>& fill);
  // Room for `count` more records loaded, so that the rows are not moved as they come.
  void ReserveLoadedRows(size_t count) { rows_.reserve(rows_.size() + count); }
  // While `fill` runs: gives the data field `field` (FieldNo() > 0, of a type the table
  // does not number itself) the value its stored bytes would hold as set through the
  // field (`value` nullptr: null; else its null flag set and the `length` bytes at
  // `value`, then zeros). The bytes are read when the record is stored, once `fill` is
  // done, and must stay until then. No handler of the field runs.
  void GiveLoadedValue(const TField& field, const uint8_t* value, size_t length);
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return open_; }
  void InternalInitFieldDefs() override {}
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
  int GetRecordCount() override;
  int GetRecNo() override;
  void InternalFirst() override { position_ = -1; }
  void InternalLast() override { position_ = static_cast<int>(rows_.size()); }
  void InternalEdit() override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalCancel() override { pendingBlobs_.clear(); }
  bool FindRecord(bool restart, bool goForward) override;
  // The fields the filter handler reads, when a derived table knows them (nullptr: any
  // field): a record being filtered has only those unpacked.
  virtual const std::vector<TField*>* FieldsTheFilterReads() { return nullptr; }

 private:
  struct Row {
    std::vector<uint8_t> packed;     // the record image, packed (PackedImage.h)
    // The blobs stored in the row, by field number: only the fields that were given
    // one, so that a row of one memo among many fields keeps no empty texts; none made
    // for a row without any (a row is in memory for every record held).
    std::unique_ptr<std::vector<std::pair<int, std::string>>> blobs;
    int32_t id = 0;
  };
  class BlobStream;

  // Runs `read` with the fields reading the row at `index` (in the filter state,
  // unpacked into filterImage_), and gives the state back even when `read` throws.
  // `only`, when given, names the data fields `read` reads: the others are not
  // unpacked.
  template <class Read>
  void ReadRow(int index, Read&& read, const std::vector<TField*>* only = nullptr);
  void UnpackForReading(int index, const std::vector<TField*>* only);
  bool Accepted(int index);
  // Whether the record the fields read lies in the range, or matches the master.
  bool InRange() const;
  bool MatchesMaster() const;
  bool MasterRestricts() const;
  TMasterDataLink& MasterLink();
  // Shows the records anew after a restriction changed.
  void RestrictionChanged();
  // Puts the rows in a stable order of the values of `fields`, compared field after
  // field by `compare(a, b, type)` (-1, 0, 1).
  template <class Compare>
  void SortRows(const std::vector<TField*>& fields, Compare&& compare);
  // The sort keys of the rows: the values of `fields`, row after row (nulls as nulls).
  std::vector<Variant> SortValues(const std::vector<TField*>& fields);
  // Each row's key for `fields`, when they are all texts or whole numbers: the fields'
  // keys one after another in `keys`, the row at index i's ending at ends[i], so that
  // two rows' keys compared byte by byte order them as the fields do. False for a field
  // of another type.
  bool RowKeys(const std::vector<TField*>& fields, const TextKey& textKey, std::string& keys,
               std::vector<size_t>& ends);
  // Puts the rows in the stable order `less(x, y)` gives over their present indexes.
  template <class Less>
  void OrderRows(Less&& less);
  int IndexOfId(int32_t id) const override;
  TRecordBuffer BufferForState();
  const std::string* BlobOf(TRecordBuffer record, int fieldNo);
  void NumberAutoIncFields(TRecordBuffer buffer);
  // Puts a record's values and its waiting blobs into `row`.
  // `given`, when not null, holds slots given beside the record (GiveLoadedValue).
  void StoreRecord(TRecordBuffer buffer, Row& row, const std::vector<GivenSlot>* given = nullptr);
  // Numbers a new record's AutoInc fields, stores it as a new row at `at`, and returns
  // the row's id.
  int32_t InsertRow(TRecordBuffer buffer, int at, const std::vector<GivenSlot>* given = nullptr);

  std::vector<TMemFieldSettings> settings_;
  bool open_ = false;
  std::vector<Row> rows_;
  int32_t nextId_ = 1;
  int64_t autoIncCounter_ = 0;
  TRecordBuffer oldValues_ = nullptr;
  std::vector<uint8_t> oldPacked_;  // the last edited row as it was, packed
  bool oldUnpacked_ = true;         // oldValues_ holds oldPacked_ unpacked
  TRecordBuffer loadBuffer_ = nullptr;  // the record LoadRecord builds
  std::vector<uint8_t> loadRoom_;       // its room, kept for the next one
  bool loadRoomClear_ = false;          // every byte of loadRoom_ is zero
  std::vector<GivenSlot> loadGiven_;    // the values LoadRecord's fill gave, a slot each
  std::vector<TBlobField*> blobFields_;  // the blob fields, found at each open
  std::vector<size_t> autoIncSlots_;     // the slots of AutoInc fields, found at each open
  int filterRow_ = -1;
  std::vector<uint8_t> filterImage_;  // the image of the row at filterRow_, unpacked
  std::vector<int> readSlots_;        // the slots a read of some fields unpacks, rising
  std::map<int, std::string> pendingBlobs_;
  std::optional<TKeyRange> range_;
  std::unique_ptr<TMasterDataLink> masterLink_;
  std::string detailFields_;
};

}  // namespace platform
