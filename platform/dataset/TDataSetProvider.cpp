/*
 * Passes the rows of a dataset to a reader and writes changed rows back as parameterised SQL
 * statements. Fetch first describes the data fields, then delivers the rows, and keeps the table
 * name for ApplyChange, which asks the dataset for one only if none is stored. ApplyChange turns
 * one changed row into one Insert, Update or Delete and runs it through the dataset's
 * TProviderSupport interface. StartApply and EndApply are meant to enclose a series of such
 * changes in a transaction. The key names that pick out a row are split once and shared through
 * KeyNames.
 */
#include "platform/dataset/TDataSetProvider.h"

#include <algorithm>

#include "platform/dataset/TClientDataSet.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TParams.h"
#include "platform/dataset/TProviderSupport.h"
#include "platform/errors/EDatabaseError.h"

namespace platform {

namespace {

std::vector<std::string> SplitNames(const std::string& names) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= names.size()) {
    // Without a further semicolon the end is the text's length, and the next start lies past it,
    // which ends the loop. Empty parts are skipped, so "A;;B" gives A and B, but blanks stay part
    // of a name.
    const size_t end = std::min(names.find(';', start), names.size());
    if (end > start) parts.push_back(names.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

TFieldType ParamType(const Variant& value) {
  switch (value.Type()) {
    case VarType::Boolean: return ftBoolean;
    case VarType::Integer: return ftLargeint;
    case VarType::Double: return ftFloat;
    case VarType::Currency: return ftCurrency;
    case VarType::DateTime: return ftDateTime;
    case VarType::Bytes: return ftBlob;
    // Value types not listed above are passed as strings.
    default: return ftString;
  }
}

void AddParam(TParams& params, const std::string& name, const Variant& value) {
  params.CreateParam(ParamType(value), name, ptInput).SetValue(value);
}

}  // namespace

TDataSetProvider::TDataSetProvider(TComponent* owner) : TComponent(owner) {}

TDataSetProvider::~TDataSetProvider() {
  if (dataSet_) dataSet_->RemoveFreeNotification(this);
}

void TDataSetProvider::SetDataSet(TDataSet* dataSet) {
  if (dataSet_ == dataSet) return;
  if (dataSet_) dataSet_->RemoveFreeNotification(this);
  dataSet_ = dataSet;
  supportOf_ = nullptr;
  if (dataSet_) dataSet_->FreeNotification(this);
}

void TDataSetProvider::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component == dataSet_) {
    // A later Fetch then reports the missing dataset instead of using a destroyed one.
    dataSet_ = nullptr;
    supportOf_ = nullptr;
  }
}

void TDataSetProvider::Fetch(const FieldsReader& readFields, const RowReader& readRow) {
  if (!dataSet_) throw EDatabaseError("Missing data provider or data packet");
  // A source the provider opened is closed again, so the next fetch reads afresh.
  const bool wasActive = dataSet_->Active();
  dataSet_->Open();
  try {
    std::vector<TField*> fields;
    std::vector<TProviderPacket::Field> described;
    for (int i = 0; i < dataSet_->FieldCount(); ++i) {
      TField* field = dataSet_->Fields(i);
      if (field->FieldKind() != fkData) continue;
      fields.push_back(field);
      described.push_back({field->FieldName(), field->DataType(), field->Size()});
    }
    // Stays -1 when the dataset cannot tell its row count beforehand.
    int rows = -1;
    auto* support = dynamic_cast<TProviderSupport*>(dataSet_);
    if (support) {
      tableName_ = support->PSGetTableName();
      rows = support->PSRowCount();
    }
    readFields(described, rows);
    // The dataset may deliver all rows itself; if it declines or lacks the interface, it is walked
    // from its first record, wherever it stood before. Either way readRow gets the same field
    // list, in the order described to readFields.
    if (!support || !support->PSHandOverRows([&] { readRow(fields); })) {
      for (dataSet_->First(); !dataSet_->Eof(); dataSet_->Next()) readRow(fields);
    } else if (wasActive) {
      // Left past its last row, as a walk leaves it.
      dataSet_->Last();
      dataSet_->Next();
    }
  } catch (...) {
    if (!wasActive) dataSet_->Close();
    throw;
  }
  if (!wasActive) dataSet_->Close();
}

void TDataSetProvider::StartApply() {
  // A dataset without the interface, or none at all, makes this do nothing.
  if (auto* support = dynamic_cast<TProviderSupport*>(dataSet_)) support->PSStartTransaction();
}

void TDataSetProvider::EndApply(bool commit) {
  if (auto* support = dynamic_cast<TProviderSupport*>(dataSet_)) support->PSEndTransaction(commit);
}

const std::vector<std::string>& TDataSetProvider::KeyNames() const {
  // The list is split again only when the key text differs from the one it was made from. The
  // second test covers the first call with no key fields set, when both texts are equal but no
  // list exists yet. The returned reference should not be kept across a change of the keys.
  if (keyNamesOf_ != keyFields_ || !keyNames_) {
    keyNames_ = SplitNames(keyFields_);
    keyNamesOf_ = keyFields_;
  }
  return *keyNames_;
}

std::vector<bool> TDataSetProvider::AreKeyFields(const std::vector<std::string>& fieldNames) const {
  const std::vector<std::string>& keys = KeyNames();
  std::vector<bool> flags;
  flags.reserve(fieldNames.size());
  // Names must match exactly, including case. Keys ID and LINE against the fields ID, NAME, LINE
  // give true, false, true.
  for (const std::string& name : fieldNames) flags.push_back(std::find(keys.begin(), keys.end(), name) != keys.end());
  return flags;
}

void TDataSetProvider::ApplyChange(const TClientChange& change) {
  if (supportOf_ != dataSet_) {
    support_ = dynamic_cast<TProviderSupport*>(dataSet_);
    supportOf_ = dataSet_;
  }
  TProviderSupport* support = support_;
  if (!support) throw EDatabaseError("The provider's dataset cannot write changes back");
  const std::string table = tableName_.empty() ? support->PSGetTableName() : tableName_;
  if (table.empty()) throw EDatabaseError("Unable to resolve the table of the provider's dataset");
  // A change carries a value for every field it names: the old ones to find the row,
  // the new ones to write. One without them is refused, never read past its end.
  const size_t fields = change.fieldNames.size();
  const bool needsOld = change.kind != TUpdateKind::ukInsert, needsNew = change.kind != TUpdateKind::ukDelete;
  if ((needsOld && change.oldValues.size() != fields) || (needsNew && change.newValues.size() != fields))
    throw EDatabaseError("Incomplete change of a row of the table " + table);
  TParams params;
  std::string sql;
  auto whereKey = [&] {
    const std::vector<std::string>& keys = KeyNames();
    // Without a key the statement would have no Where clause and touch every row of the table.
    if (keys.empty()) throw EDatabaseError("No key fields for updating the table " + table);
    std::string where;
    for (size_t k = 0; k < keys.size(); ++k) {
      size_t index = 0;
      while (index < change.fieldNames.size() && change.fieldNames[index] != keys[k]) ++index;
      if (index == change.fieldNames.size()) throw EDatabaseError("Field '" + keys[k] + "' not found");
      const std::string name = "K" + std::to_string(k);
      where += (k ? " And " : " Where ") + keys[k] + "=:" + name;
      // The old value finds the row even when the key itself is being changed; the K names keep it
      // apart from the new value under a P name.
      AddParam(params, name, change.oldValues[index]);
    }
    return where;
  };
  if (change.kind == TUpdateKind::ukInsert) {
    std::string names, places;
    for (size_t i = 0; i < change.fieldNames.size(); ++i) {
      const std::string name = "P" + std::to_string(i);
      names += (i ? ", " : "") + change.fieldNames[i];
      places += (i ? ", :" : ":") + name;
      AddParam(params, name, change.newValues[i]);
    }
    sql = "Insert Into " + table + " (" + names + ") Values (" + places + ")";
  } else if (change.kind == TUpdateKind::ukModify) {
    std::string sets;
    for (size_t i = 0; i < change.fieldNames.size(); ++i) {
      // Unchanged fields are left out, and the numbers follow the field's position: if only the
      // third field QTY changed and ID is the key, the text is Set QTY=:P2 Where ID=:K0.
      if (change.oldValues[i] == change.newValues[i]) continue;
      const std::string name = "P" + std::to_string(i);
      sets += (sets.empty() ? "" : ", ") + change.fieldNames[i] + "=:" + name;
      AddParam(params, name, change.newValues[i]);
    }
    if (sets.empty()) return;
    // The Set parameters were added before whereKey adds the key ones, so their order matches the
    // statement's text.
    sql = "Update " + table + " Set " + sets + whereKey();
  } else {
    sql = "Delete From " + table + whereKey();
  }
  // An update or delete that reaches no row is an error; the count is not checked for an insert.
  if (support->PSExecuteStatement(sql, params) == 0 && change.kind != TUpdateKind::ukInsert)
    throw EDatabaseError("Record not found or changed by another user");
}

void FillClientFromDataSet(TDataSet& source, TClientDataSet& client) {
  TDataSetProvider provider;
  client.Close();
  provider.SetDataSet(&source);
  client.SetProvider(&provider);
  try {
    client.Open();
  } catch (...) {
    // The provider is local to this function, so the client must let go of it on the failing path
    // as well as on the normal one.
    client.SetProvider(nullptr);
    throw;
  }
  client.SetProvider(nullptr);
}

}  // namespace platform
