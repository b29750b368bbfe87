/*
 * Splits the writing of a row into work done once and work done per unit. The constructor builds
 * the statement from the record's field list and decides whether the table's shape suits it; each
 * Run then binds the values of that moment and executes. Only a reference to the record is kept,
 * so it must outlive this object, and its leading fields must be set before every Run.
 */
#include "tools/compare/BigTableInsert.h"

#include "platform/access/JetCommand.h"
#include "platform/access/PostedCell.h"
#include "platform/access/SqlQuoting.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TParams.h"
#include "tools/compare/BuiltBigTableRows.h"
#include "tools/cover_register/BigTableSchema.h"

namespace tools::compare {

using cover_register::kBigTableFirstCounter;

BigTableInsert::BigTableInsert(platform::access::TADOConnection* connection, const std::string& table,
                               const platform::TDataSet& record)
    : connection_(connection), record_(record) {
  std::string places;
  for (int i = 0; i < record.FieldCount(); ++i) {
    const platform::TField* field = record.Fields(i);
    // One place per field, in field order: three fields give "?, ?, ?".
    places += i == 0 ? "?" : ", ?";
    const platform::TFieldType type = field->DataType();
    const bool counter = i >= kBigTableFirstCounter;
    // One unsuitable field rules out the whole record, as nothing sets the flag back to true.
    if (field->ReadOnly() || (counter ? type != platform::ftInteger : platform::IsBlobFieldType(type))) fits_ = false;
  }
  sql_ = "Insert Into " + platform::access::QuoteIdentifier(table) + " Values (" + places + ")";
  // What the connection's Execute makes of the text on every call, made once.
  jetSql_ = platform::TParams().ParseSQL(sql_, false);
}

void BigTableInsert::Run(const CounterRow& counters) { Run(BuiltBigTableRows::SheetNumbers(counters)); }

void BigTableInsert::Run(const WholeNumbersRow& sheetNumbers) {
  platform::access::ExecuteJetBound(*connection_, jetSql_, sql_, [&](platform::access::SqliteStatement& statement) {
    using platform::access::AccessCell;
    const int fields = record_.FieldCount();
    for (int i = 0; i < kBigTableFirstCounter && i < fields; ++i) {
      // Fields count from 0 but statement places from 1, hence i + 1 in each bind.
      const AccessCell cell = platform::access::PostedCell(*record_.Fields(i));
      switch (cell.kind) {
        case AccessCell::Integer: statement.BindInteger(i + 1, cell.integer); break;
        case AccessCell::Real: statement.BindDouble(i + 1, cell.real); break;
        case AccessCell::Text: statement.BindText(i + 1, cell.bytes); break;
        default: break;  // null
      }
    }
    // A place not bound is null.
    for (int i = kBigTableFirstCounter; i < fields; ++i) {
      // Sheet numbers have their own numbering, so the field position is translated before it is
      // looked up.
      const size_t place = BuiltBigTableRows::SheetPlace(i);
      if (sheetNumbers.Held(place)) statement.BindInteger(i + 1, sheetNumbers.Value(place));
    }
  });
}

}  // namespace tools::compare
