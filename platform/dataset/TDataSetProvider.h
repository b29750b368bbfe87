#pragma once
// TDataSetProvider: hands a client dataset the rows of another dataset (all of them,
// fetched when the client opens) and writes the client's changes back. Changes go as
// statements with parameters on the source's table: an insert with every data field,
// an update of the changed fields and a delete, both found by the key fields only
// (upWhereKeyOnly). An update or delete that meets no row is an error: another
// program changed or removed the row meanwhile.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dataset/TComponent.h"
#include "platform/dataset/TFieldType.h"
#include "platform/dataset/Variant.h"

namespace platform {

class TProviderSupport;

class TDataSet;
class TClientDataSet;
class TField;

enum class TUpdateKind { ukModify, ukInsert, ukDelete };

// What a provider hands a client: the source's data fields, then its rows.
struct TProviderPacket {
  struct Field {
    std::string name;
    TFieldType type;
    int size;
  };
};

// One pending change of a client dataset, with the field names and values it needs.
struct TClientChange {
  TUpdateKind kind;
  std::vector<std::string> fieldNames;  // the data fields, in order
  std::vector<Variant> oldValues;       // modify, delete: the values as fetched
  std::vector<Variant> newValues;       // modify, insert: the values as posted
  // A modify may give a field it leaves as it was, other than a key field, as two
  // nulls: its old and new values are equal either way.
};

class TDataSetProvider : public TComponent {
 public:
  explicit TDataSetProvider(TComponent* owner = nullptr);
  ~TDataSetProvider() override;

  TDataSet* DataSet() const { return dataSet_; }
  void SetDataSet(TDataSet* dataSet);
  // The fields (';'-separated) that find a row for an update or a delete.
  const std::string& KeyFields() const { return keyFields_; }
  void SetKeyFields(std::string names) { keyFields_ = std::move(names); }
  // Whether each of `fieldNames` is one of the key fields.
  std::vector<bool> AreKeyFields(const std::vector<std::string>& fieldNames) const;

  // Reads the source's data fields and every row (the client calls it while opening),
  // handed over as they are read: the fields first, then each row in turn as the
  // source's data fields standing on it (in the order described), so that no copy of
  // all rows is kept and the reader takes each value in the form it needs. A source
  // that was closed is opened for it and closed again. The fields come with the number
  // of rows that follow when the source knows it (-1 when not).
  using FieldsReader = std::function<void(const std::vector<TProviderPacket::Field>&, int rows)>;
  using RowReader = std::function<void(const std::vector<TField*>&)>;
  void Fetch(const FieldsReader& readFields, const RowReader& readRow);
  // Writes one change back; raises EDatabaseError when it cannot.
  void ApplyChange(const TClientChange& change);
  // The transaction around one ApplyUpdates of a client: committed, or rolled back so
  // that none of its changes stays written.
  void StartApply();
  void EndApply(bool commit);

 protected:
  void Notification(TComponent* component, TOperation operation) override;

 private:
  // The key fields' names, split once for the names they were split from.
  const std::vector<std::string>& KeyNames() const;

  TDataSet* dataSet_ = nullptr;
  std::string keyFields_;
  std::string tableName_;  // of the last fetch
  // What a write-back finds once: the dataset's support for it (for supportOf_), and
  // the key fields' names (for keyNamesOf_).
  TDataSet* supportOf_ = nullptr;
  TProviderSupport* support_ = nullptr;
  mutable std::string keyNamesOf_;
  mutable std::optional<std::vector<std::string>> keyNames_;
};

// Opens `client` over every row of `source` through a provider of its own, which the
// client lets go of again, also when the open fails; the client keeps the rows.
void FillClientFromDataSet(TDataSet& source, TClientDataSet& client);

}  // namespace platform
