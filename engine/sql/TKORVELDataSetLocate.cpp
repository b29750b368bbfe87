// Locate and Lookup of TKORVELDataSet: a key search on an index that starts with the
// key fields, or else a scan with a filter made from the key values.
#include <cstring>

#include "engine/base/EngineErrors.h"
#include "engine/expr/ExpTokenBuilders.h"
#include "engine/expr/ExpTokenCodes.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/sql/DataSetCursorFilter.h"
#include "engine/sql/DataSetFieldTypes.h"
#include "engine/sql/TKORVELDataSet.h"
#include "engine/storage/TDataCursor.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/DateTimeForms.h"
#include "platform/dataset/TField.h"
#include "platform/text/PackedDecimal.h"

namespace korvel {

using namespace platform;

namespace {

bool IsStringField(const TField* field) { return field->DataType() == ftString || field->DataType() == ftFixedChar; }

// Value i of the search: one field takes the value itself (or an array's first element).
Variant KeyValue(const Variant& values, size_t i, size_t count) {
  // For one field, the value 7 and an array holding just 7 both give 7. For several fields an
  // array is needed: with two elements and three fields, the third field gets an empty Variant, as
  // does each field when the value is no array.
  if (count == 1) return values.IsArray() && !values.Elements().empty() ? values.Elements()[0] : values;
  if (!values.IsArray() || i >= values.Elements().size()) return Variant();
  return values.Elements()[i];
}

// Both operands must exist, since their Parent is set here. The callers hand over released
// pointers, so from here on the operands hang on the parent.
void Link(TExpToken& parent, TExpToken* child, TExpToken* right) {
  parent.Child = child;
  parent.Right = right;
  child->Parent = &parent;
  right->Parent = &parent;
}

// The constant of one comparison, in the stored form of the field's engine type.
ExpressionHolder SearchConstant(const TField& field, const TEngineFieldType& engineType, const Variant& value,
                                TLocateOptions options, int32_t& prefixLength) {
  ExpressionHolder constant = NewExpToken(ekConstant, eoNone, "");
  constant->DataType = engineType.type;
  constant->SubType = engineType.subType;
  // A null leaves early, so `prefixLength` keeps the caller's 0. The size is at least 1 even for a
  // field that reports none.
  if (value.IsNull()) {
    constant->Text = "NULL";
    constant->IsNull = 1;
    constant->SetDataSize(field.DataSize() > 0 ? field.DataSize() : 1);
    return constant;
  }
  std::string text = value.AsString();
  // One closing '*' is dropped and the rest counted in bytes: "Smi*" becomes "Smi" with a prefix
  // length of 3.
  if ((options & loPartialKey) != 0) {
    if (!text.empty() && text.back() == '*') text.pop_back();
    prefixLength = static_cast<int32_t>(text.size());
  }
  constant->Text = text;
  switch (engineType.type) {
    case edtDate: SetDateConstant(*constant, SplitDateTime(value.AsDateTime()).dayNumber); break;
    case edtTime: SetTimeConstant(*constant, SplitDateTime(value.AsDateTime()).milliseconds); break;
    case edtTimeStamp: SetTimeStampConstant(*constant, DateTimeToTimeStamp(value.AsDateTime())); break;
    case edtBoolean: SetBooleanConstant(*constant, value.AsBoolean()); break;
    case edtSmallInt:
    case edtWord: {
      // Both 16-bit types share this path because only the two stored bytes matter: 40000 becomes
      // -25536 as int16_t, which has the same bytes 0x9C40.
      const int16_t number = static_cast<int16_t>(value.AsInteger());
      constant->SetDataSize(2);
      std::memcpy(constant->Value.data(), &number, 2);
      break;
    }
    case edtInteger: SetIntegerConstant(*constant, static_cast<int32_t>(value.AsInteger())); break;
    case edtLargeInt: SetLargeIntConstant(*constant, value.AsInteger()); break;
    case edtFloat: SetFloatConstant(*constant, value.AsFloat()); break;
    case edtBCD:
      constant->SetDataSize(kPackedDecimalSize);
      constant->Scale = static_cast<uint8_t>(field.Size());
      CurrencyToBCD(field.Size(), value.AsCurrency(), constant->Value.data());
      break;
    default: {
      // Texts: strings and memos carry their zero.
      const bool withZero = field.DataType() == ftString || field.DataType() == ftFixedChar ||
                            field.DataType() == ftMemo;
      SetStringConstant(*constant, text);
      // The types that end here are not all plain strings, so the field's own engine type is put
      // back after SetStringConstant.
      constant->DataType = engineType.type;
      constant->SubType = engineType.subType;
      // Without the zero the size is just the text's bytes, so "abc" takes 3.
      if (!withZero) constant->SetDataSize(static_cast<int32_t>(text.size()));
      break;
    }
  }
  constant->Kind = ekConstant;
  // An empty text counts as null whatever the type, so a search for "" looks for a null. A lone
  // '*' with loPartialKey ends up here too.
  if (text.empty()) constant->IsNull = 1;
  return constant;
}

}  // namespace

bool TKORVELDataSet::Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) {
  DoBeforeScroll();
  // With syncCursor set, a hit leaves cursor_ itself on the record found, which is what Resync
  // reads from. On a miss the before-scroll event has run but the after-scroll event does not.
  const bool found = LocateRecord(keyFields, keyValues, options, true);
  if (found) {
    Resync(true, true);
    DoAfterScroll();
  }
  return found;
}

Variant TKORVELDataSet::Lookup(std::string_view keyFields, const Variant& keyValues, std::string_view resultFields) {
  Variant result;
  // Searches with no options, so the match is whole and case-sensitive. Both search paths put the
  // record found into TempBuffer(), and the result is taken from there without a Resync. No match
  // returns the empty Variant.
  if (!LocateRecord(keyFields, keyValues, 0, false)) return result;
  const TDataSetState previous = SetTempState(dsCalcFields);
  try {
    CalculateFields(TempBuffer());
    result = FieldValues(resultFields);
  } catch (...) {
    RestoreState(previous);
    throw;
  }
  RestoreState(previous);
  return result;
}

// Tries three ways in turn: the current index of cursor_, a lookup cursor with a fitting index,
// and at last a scan with a filter.
bool TKORVELDataSet::LocateRecord(std::string_view keyFields, const Variant& keyValues, TLocateOptions options,
                                  bool syncCursor) {
  CheckBrowseMode();
  // The search may move cursor_ away from the dataset's current record, so the known position is
  // given up beforehand.
  CursorPosChanged();
  const std::vector<TField*> fields = GetFieldList(keyFields);
  const bool caseInsensitive = (options & loCaseInsensitive) != 0;
  TDataCursor* searchCursor =
      IndexMatchesFields(fields, caseInsensitive) ? cursor_ : GetLookupCursor(keyFields, caseInsensitive);
  if (searchCursor == nullptr) return FindByScan(fields, keyValues, options);
  const bool found = FindByIndex(*searchCursor, fields, keyValues, options);
  // A lookup cursor found the record on its own, so the main cursor is moved to the same one.
  // Lookup passes false and skips this.
  if (found && syncCursor && searchCursor != cursor_) cursor_->CheckResult(cursor_->SetToCursor(*searchCursor));
  return found;
}

// The key fields must be the first fields of the index, in the same order. With index fields 2, 5,
// 7 the keys 2, 5 match, while 5, 2 or 2, 7 do not. Case handling has to agree only where a key
// field is a string.
bool TKORVELDataSet::IndexMatchesFields(const std::vector<TField*>& fields, bool caseInsensitive) const {
  if (fields.empty() || static_cast<int>(fields.size()) > indexFieldCount_) return false;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (IsStringField(fields[i]) && indexCaseInsensitive_ != caseInsensitive) return false;
    if (fields[i]->FieldNo() != indexFields_[i]) return false;
  }
  return true;
}

// One buffer serves twice: it holds the key values going into Find and the record coming out.
bool TKORVELDataSet::FindByIndex(TDataCursor& cursor, const std::vector<TField*>& fields, const Variant& keyValues,
                                 TLocateOptions options) {
  TRecordBuffer search = TempBuffer();
  // In filter state the fields work on filterBuffer_, so the assignments below fill the search
  // buffer and not the current record.
  const TDataSetState previous = SetTempState(dsFilter);
  filterBuffer_ = search;
  bool found = false;
  try {
    cursor.ClearRecordBuffer(search);
    for (size_t i = 0; i < fields.size(); ++i) fields[i]->SetAsVariant(KeyValue(keyValues, i, fields.size()));
    int fieldCount = static_cast<int>(fields.size());
    uint8_t partialLength = 0;
    // The partly given last field is taken out of the count and passed by its length. For a city
    // and the name "Smi", fieldCount goes from 2 to 1 and partialLength is 3. Only ftString is
    // treated so; other types are compared whole.
    if ((options & loPartialKey) != 0 && fields.back()->DataType() == ftString) {
      --fieldCount;
      partialLength = static_cast<uint8_t>(fields.back()->AsString().size());
    }
    found = cursor.Find(false, search, search, partialLength, partialLength > 0, fieldCount);
  } catch (...) {
    // The buffer is let go on both ways out, so no later filter state finds the old search buffer.
    filterBuffer_ = nullptr;
    RestoreState(previous);
    throw;
  }
  filterBuffer_ = nullptr;
  RestoreState(previous);
  return found;
}

// The search filter joins the filters already active on the cursor, so a record those reject is
// not found. It reads from the first record on, and the time grows with the number of records
// passed before a match.
bool TKORVELDataSet::FindByScan(const std::vector<TField*>& fields, const Variant& keyValues,
                                TLocateOptions options) {
  TDataSetFilterRequest request;
  request.expression = BuildSearchTree(fields, keyValues, options);
  // The tree goes to the filter along with its ownership, so it is not freed here.
  request.ownsExpression = true;
  TFilter* filter = AddCursorFilter(*cursor_, request);
  int32_t code = 0;
  try {
    cursor_->ActivateFilter(filter);
    cursor_->SetToBegin();
    code = cursor_->GetNextRecord(TempBuffer());
  } catch (...) {
    cursor_->DropFilter(filter);
    throw;
  }
  // The filter serves this one search and is dropped on success and on failure; left in place, it
  // would go on hiding records.
  cursor_->DropFilter(filter);
  return code == 0;
}

// Returns one comparison per field joined by AND, leaning left: fields a, b, c give ((a AND b) AND
// c). The caller owns the raw pointer, which is null for an empty field list. Until then holders
// own the parts, so an exception halfway frees them.
TExpToken* TKORVELDataSet::BuildSearchTree(const std::vector<TField*>& fields, const Variant& keyValues,
                                           TLocateOptions options) {
  ExpressionHolder tree;
  for (size_t i = 0; i < fields.size(); ++i) {
    const TField& field = *fields[i];
    TFieldDescriptor descriptor;
    if (!cursor_->FindFieldDesc(field.FieldName(), descriptor))
      DatabaseErrorFmt(dbtext::kFieldNotFound, {field.FieldName()}, this);
    const TEngineFieldType engineType = EngineFieldType(field.DataType());

    ExpressionHolder column = NewExpToken(ekColumn, eoNone, field.FieldName());
    column->ColumnName = field.FieldName();
    column->FieldNumber = descriptor.FieldNo;
    column->DataType = engineType.type;
    column->SubType = engineType.subType;
    // A field that reports no data size takes the stored size from the cursor's descriptor.
    column->SetDataSize(field.DataSize() > 0 ? field.DataSize() : descriptor.PhysicalSize);
    if (field.DataType() == ftBCD) column->Scale = static_cast<uint8_t>(field.Size());

    int32_t prefixLength = 0;
    ExpressionHolder constant =
        SearchConstant(field, engineType, KeyValue(keyValues, i, fields.size()), options, prefixLength);

    ExpressionHolder compare = NewExpToken(ekPartialCompare, eoEqual, "=");
    compare->DataType = edtBoolean;
    compare->SetDataSize(2);
    compare->CaseInsensitive = (options & loCaseInsensitive) != 0 ? 1 : 0;
    // Stays 0 unless loPartialKey was asked for and the value is not null.
    compare->PrefixLength = prefixLength;
    // The column is always the left operand and the constant the right one. Both holders give up
    // their tokens here.
    Link(*compare, column.release(), constant.release());

    // The first comparison becomes the root as it is, so a search on one field has no AND at all.
    if (!tree) {
      tree = std::move(compare);
      continue;
    }
    ExpressionHolder both = NewExpToken(ekBinary, eoAnd, "AND");
    both->DataType = edtBoolean;
    both->SetDataSize(2);
    Link(*both, tree.release(), compare.release());
    tree = std::move(both);
  }
  return tree.release();
}

}  // namespace korvel
