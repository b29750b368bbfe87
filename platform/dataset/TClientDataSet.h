#pragma once
// TClientDataSet: an in-memory dataset (the TMemTable row store) filled from a
// provider. It keeps a log of the changes posted since the rows were fetched and
// writes them back through the provider on ApplyUpdates; a change that fails stays in
// the log. IndexFieldNames keeps the rows in order of one or more fields (texts in the
// Chinese (PRC) order), also after each post; Filter takes a filter expression
// (FilterExpression.h).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dataset/FilterExpression.h"
#include "platform/dataset/TDataSetProvider.h"
#include "platform/dataset/TMemTable.h"

namespace platform {

// What happened to a client dataset's stored rows (TClientDataSet::OnRowChange).
enum class TRowChange {
  Fetched,   // the rows were read afresh (an open)
  Editing,   // a record goes into editing; its fields read as stored
  Stored,    // a posted record was stored; its fields read as stored
  Deleting,  // a record is about to be deleted; its fields read as stored
  Applying,  // the logged changes are about to be written back
  Applied,   // the logged changes were written back (those that failed stay logged)
  Closed,    // the rows are gone
};

class TClientDataSet : public TMemTable {
 public:
  explicit TClientDataSet(TComponent* owner = nullptr);
  ~TClientDataSet() override;

  TDataSetProvider* Provider() const { return provider_; }
  // The provider the next Open fetches from (nullptr: none; the rows stay its own).
  void SetProvider(TDataSetProvider* provider);

  const std::string& IndexFieldNames() const { return indexFieldNames_; }
  void SetIndexFieldNames(const std::string& names);

  void SetFilterText(const std::string& text) override;
  void SetFiltered(bool filtered) override;
  // A handler of the program's own replaces the filter text's (until the text or
  // Filtered is set again) and reads whatever fields it likes.
  void SetOnFilterRecord(TFilterRecordEvent handler) override;

  // Raises EAbort (silently) when called while a post of this dataset runs.
  void Post() override;

  // The changes not yet written back.
  int ChangeCount() const { return static_cast<int>(log_.size()); }
  // Writes the logged changes back in their order, in one transaction of the source.
  // Past `maxErrors` failures (0: the first; -1: never) the transaction is rolled back,
  // every change stays logged and the failure is raised; otherwise the failed changes
  // stay logged. The number of failed changes.
  int ApplyUpdates(int maxErrors);
  // Forgets the logged changes (the rows stay as they are).
  void MergeChangeLog() { SetLog({}); }

  // Told of every change of the stored rows, for what a program keeps in step with them
  // (an index of its own). It runs inside the dataset's operation: it reads fields and
  // state only, and moves nothing.
  std::function<void(TRowChange)> OnRowChange;

 protected:
  void OpenCursor(bool infoQuery) override;
  void InternalClose() override;
  void InternalEdit() override;
  void InternalPost() override;
  void InternalDelete() override;
  void Notification(TComponent* component, TOperation operation) override;
  const std::vector<TField*>* FieldsTheFilterReads() override;

 private:
  // A logged change keeps its values packed (Variant::AppendPacked), one after the
  // other in the data fields' order: a log of many posts holds a few bytes a value, not
  // an object each. The change the provider writes is made from it when applied.
  struct LogEntry {
    int32_t id;  // the row's bookmark
    TUpdateKind kind;
    std::string oldValues;  // modify, delete: the values as fetched
    std::string newValues;  // modify, insert: the values as posted
  };

  void Tell(TRowChange change) {
    if (OnRowChange) OnRowChange(change);
  }
  // A client field a fetch fills, and whether it takes the source field's stored bytes
  // as they are (both keep the value alike) rather than through a Variant; and whether
  // they may be given to the row as it is stored, without the field's setter (no
  // handler of its would run, and the table does not number it).
  struct FetchedField {
    TField* field;
    bool asStored;
    bool given;
    size_t room;  // its stored bytes (DataSize)
  };
  void LoadRow(const std::vector<FetchedField>& fields, const std::vector<TField*>& source);
  void CopyStored(const TField& source, TField& field);
  bool GiveStored(const TField& source, const FetchedField& fetched);
  std::vector<std::string> DataFieldNames() const;
  // The data fields' values of the current record, packed as the log keeps them.
  std::string PackedCurrentValues();
  // The data fields, each with how its value is packed (found once while the fields stay).
  enum class PackForm { Text, Whole, Value };
  const std::vector<std::pair<TField*, PackForm>>& PackedFields();
  int32_t CurrentId();
  LogEntry* EntryOf(int32_t id);
  // The log's entries replaced, and where each row's entry stands found anew.
  void SetLog(std::vector<LogEntry> entries);
  // The index fields, each with whether it is a data field, found once for the fields
  // and names the dataset has.
  const std::vector<std::pair<TField*, bool>>& IndexFields() const;
  void Resort();
  bool IndexValuesChanged() const;
  void InstallFilter();
  TField* FilterField(const std::string& name);

  TDataSetProvider* provider_ = nullptr;
  std::string indexFieldNames_;
  std::vector<uint8_t> fetchRoom_;  // a fetched value laid out for its field
  std::vector<LogEntry> log_;
  std::unordered_map<int32_t, size_t> logAt_;  // a row's entry in log_, by the row's id
  mutable std::optional<std::vector<std::pair<TField*, bool>>> indexFields_;
  std::optional<std::vector<std::pair<TField*, PackForm>>> packedFields_;
  std::string editOriginals_;           // the edited record's values before the edit, packed
  size_t lastPackedSize_ = 0;           // the size of the values last packed
  std::vector<Variant> indexOriginals_;  // and its index fields' values
  bool resortPending_ = false;
  bool posting_ = false;
  std::shared_ptr<FilterExpression> filter_;
  std::vector<std::pair<std::string, TField*>> filterFields_;  // looked up by the filter
  std::optional<std::vector<TField*>> filterReads_;  // the filter's fields, once known
  bool filterInstalled_ = false;                     // the handler is the filter text's
};

}  // namespace platform
