/*
 * Inserts a dataset's current record into a table through one statement text built in advance. The
 * constructor fixes the fields, their order and one "?" for each; GivenBytes and GivenCell let the
 * caller supply a place directly. Run then fills the remaining cells from the fields and passes
 * this object to ExecuteJet as the source of the values, read through Count, IsNull and Bind with
 * places from 1. The object keeps pointers to the fields, so the record must outlive it.
 */
#include "tools/compare/RecordInsert.h"

#include <algorithm>

#include "platform/access/PostedCell.h"
#include "platform/access/SqlQuoting.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TParams.h"

namespace tools::compare {

namespace {

using platform::access::AccessCell;

// A blob field of `type` holding `cell.bytes`, bound as the post binds it: none as
// null, a memo as text, another blob as bytes.
void SetBlobKind(AccessCell& cell, platform::TFieldType type) {
  if (cell.bytes.empty())
    cell.kind = AccessCell::Null;
  else
    cell.kind = type == platform::ftMemo || type == platform::ftFmtMemo ? AccessCell::Text : AccessCell::Blob;
}

void SetFieldCell(AccessCell& cell, const platform::TField& field) {
  const platform::TFieldType type = field.DataType();
  if (!platform::IsBlobFieldType(type)) {
    cell = platform::access::PostedCell(field);
    return;
  }
  cell.bytes = field.AsString();
  SetBlobKind(cell, type);
}

}  // namespace

RecordInsert::RecordInsert(platform::access::TADOConnection* connection, const std::string& table,
                           platform::TDataSet& record)
    : connection_(connection) {
  std::string places;
  for (int i = 0; i < record.FieldCount(); ++i) {
    places += i == 0 ? "?" : ", ?";
    fields_.push_back(record.Fields(i));
  }
  given_.assign(fields_.size(), kFromField);
  cells_.resize(fields_.size());
  // No column names are listed, so the record's fields must match the table's columns in number
  // and order.
  sql_ = "Insert Into " + platform::access::QuoteIdentifier(table) + " Values (" + places + ")";
  // What the connection's Execute makes of the text on every call, made once.
  jetSql_ = platform::TParams().ParseSQL(sql_, false);
}

int RecordInsert::FieldIndex(const platform::TField* field) const {
  const auto at = std::find(fields_.begin(), fields_.end(), field);
  // A read-only field cannot be given either, so Run keeps binding it as null.
  if (at == fields_.end() || field->ReadOnly()) return -1;
  return static_cast<int>(at - fields_.begin());
}

std::string* RecordInsert::GivenBytes(const platform::TField* field) {
  const int i = FieldIndex(field);
  if (i < 0 || !platform::IsBlobFieldType(field->DataType())) return nullptr;
  // The mark is not taken back: later runs use these bytes again, so the caller renews them for
  // each record. The pointer stays good, as cells_ keeps its size.
  given_[static_cast<size_t>(i)] = kBytes;
  return &cells_[static_cast<size_t>(i)].bytes;
}

AccessCell* RecordInsert::GivenCell(const platform::TField* field) {
  const int i = FieldIndex(field);
  if (i < 0 || platform::IsBlobFieldType(field->DataType())) return nullptr;
  // Run leaves such a cell untouched, so the caller sets its kind as well as its value.
  given_[static_cast<size_t>(i)] = kCell;
  return &cells_[static_cast<size_t>(i)];
}

void RecordInsert::Run() {
  for (size_t i = 0; i < fields_.size(); ++i) {
    AccessCell& cell = cells_[i];
    if (given_[i] == kCell) {
      continue;
    } else if (given_[i] == kBytes) {
      // Worked out on each run, since bytes emptied since the last one must now go in as null.
      SetBlobKind(cell, fields_[i]->DataType());
    } else if (fields_[i]->ReadOnly()) {
      // The place still needs a value, because the statement has one for each field.
      cell.kind = AccessCell::Null;
    } else {
      SetFieldCell(cell, *fields_[i]);
    }
  }
  // The cells stay as they are until the insert has run: they are bound without a copy.
  platform::access::ExecuteJet(*connection_, jetSql_, sql_, *this);
}

int RecordInsert::Count() const { return static_cast<int>(cells_.size()); }

bool RecordInsert::IsNull(int place) const {
  return place <= Count() && cells_[static_cast<size_t>(place - 1)].kind == AccessCell::Null;
}

void RecordInsert::Bind(platform::access::SqliteStatement& statement, int place) const {
  platform::access::BindKeptCell(statement, place, cells_[static_cast<size_t>(place - 1)].View());
}

}  // namespace tools::compare
