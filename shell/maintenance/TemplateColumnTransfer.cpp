#include "shell/maintenance/TemplateColumnTransfer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/access/PostedCell.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/dataset/StoredForm.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "platform/text/PackedDecimal.h"

namespace shell {

using platform::TField;
using platform::TFieldType;
using platform::access::AccessCell;
using platform::access::AccessColumn;

namespace {

bool IsMemo(TFieldType type) { return type == platform::ftMemo || type == platform::ftFmtMemo; }

bool IsText(TFieldType type) {
  return type == platform::ftString || type == platform::ftFixedChar || type == platform::ftWideString;
}

// The whole-number types a field stores as such (an identity is one as it is read).
bool IsWhole(TFieldType type) {
  return type == platform::ftSmallint || type == platform::ftInteger || type == platform::ftAutoInc ||
         type == platform::ftLargeint;
}

// Whether a whole-number field of the type takes the value.
bool InRange(TFieldType type, int64_t value) {
  switch (type) {
    case platform::ftSmallint:
      return value >= std::numeric_limits<int16_t>::min() && value <= std::numeric_limits<int16_t>::max();
    case platform::ftLargeint: return true;
    default: return value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max();
  }
}

// Whether an amount in ten-thousandths has no more decimal places than `places` (none
// below zero): rounded to them, it stays as it is. More than four places are left to
// the conversion.
bool KeptByPlaces(int64_t amount, int places) {
  if (places > 4) return false;
  int64_t unit = 1;
  for (int i = std::max(places, 0); i < 4; ++i) unit *= 10;
  return amount % unit == 0;
}

TransferredValue Bytes(TFieldType target, std::string_view bytes) {
  // A blob's bytes as a posted record binds them: none as NULL, a memo's as text.
  TransferredValue value;
  value.kind = bytes.empty() ? TransferredValue::Null : IsMemo(target) ? TransferredValue::Text : TransferredValue::Blob;
  value.bytes = bytes;
  return value;
}

TransferredValue Whole(int64_t number) {
  TransferredValue value;
  value.kind = TransferredValue::Integer;
  value.integer = number;
  return value;
}

TransferredValue Real(double number) {
  TransferredValue value;
  value.kind = TransferredValue::Real;
  value.real = number;
  return value;
}

// A blob or memo field reads the bytes of a stored text or blob; a number stored in
// such a column reads as no bytes.
std::string_view BlobCellBytes(const AccessCell& cell) {
  return cell.kind == AccessCell::Text || cell.kind == AccessCell::Blob ? std::string_view(cell.bytes)
                                                                          : std::string_view();
}

}  // namespace

TemplateColumnTransfer::TemplateColumnTransfer(const AccessColumn& source, TField* sourceField, TField* target,
                                               TemplateTransfer transfer)
    : source_(source),
      sourceField_(sourceField),
      target_(target),
      transfer_(transfer),
      direct_(transfer != TemplateTransfer::Integer && platform::IsBlobFieldType(target->DataType())),
      path_(PathFor(source, *target, transfer)),
      stored_(static_cast<size_t>(std::max(platform::FieldDataSize(source.type, source.size), 8)) + 1) {}

TemplateColumnTransfer::Path TemplateColumnTransfer::PathFor(const AccessColumn& source, const TField& target,
                                                             TemplateTransfer transfer) {
  const bool direct = transfer != TemplateTransfer::Integer && platform::IsBlobFieldType(target.DataType());
  if (direct) return platform::IsBlobFieldType(source.type) ? Path::Bytes : Path::Fields;
  if (transfer == TemplateTransfer::Text && IsText(source.type) && IsText(target.DataType())) return Path::Text;
  if (transfer != TemplateTransfer::Blob && IsWhole(source.type) && IsWhole(target.DataType())) return Path::Whole;
  if (transfer == TemplateTransfer::Text && source.type == platform::ftBCD && target.DataType() == platform::ftBCD)
    return Path::Decimal;
  return Path::Fields;
}

// The text the source's text field reads: the stored form cut as the field cuts it.
std::string_view TemplateColumnTransfer::SourceText(const AccessCell& cell) {
  char* stored = reinterpret_cast<char*>(stored_.data());
  platform::access::CellToStored(cell.View(), source_, stored_.data());
  const int room = std::max(platform::FieldDataSize(source_.type, source_.size) - 1, 0);
  return std::string_view(stored, strnlen(stored, static_cast<size_t>(room)));
}

// The number the source's whole-number field reads, when the destination's field takes
// it as it is; false when the fields must decide (they refuse it with their message).
bool TemplateColumnTransfer::WholeNumber(const AccessCell& cell, int64_t& value) {
  platform::access::CellToStored(cell.View(), source_, stored_.data());
  switch (source_.type) {
    case platform::ftSmallint: value = platform::LoadStored<int16_t>(stored_.data()); break;
    case platform::ftLargeint: value = platform::LoadStored<int64_t>(stored_.data()); break;
    default: value = platform::LoadStored<int32_t>(stored_.data()); break;
  }
  if (transfer_ == TemplateTransfer::Integer && !InRange(platform::ftInteger, value)) return false;
  return InRange(target_->DataType(), value);
}

TransferredValue TemplateColumnTransfer::Convert(const AccessCell& cell) {
  switch (path_) {
    case Path::Bytes: return Bytes(target_->DataType(), BlobCellBytes(cell));
    case Path::Text: {
      if (cell.kind == AccessCell::Null) return {};
      const std::string_view text = SourceText(cell);
      TransferredValue value;
      value.kind = TransferredValue::Text;
      value.bytes = text.substr(0, platform::GbkCutLength(text, static_cast<size_t>(std::max(target_->DataSize() - 1, 0))));
      return value;
    }
    case Path::Whole: {
      if (cell.kind == AccessCell::Null) return {};
      int64_t number = 0;
      if (WholeNumber(cell, number)) return Whole(number);
      return ByFields(cell);
    }
    case Path::Decimal: {
      if (cell.kind == AccessCell::Null) return {};
      // The source's decimal read as its text and set into the destination's field is
      // the same amount rounded to the destination's places; a bound value as a
      // posted decimal binds it, whole as an integer. Amounts near the limits of the
      // text's digits go by the fields.
      platform::access::CellToStored(cell.View(), source_, stored_.data());
      const int64_t amount = platform::BCDToCurrency(stored_.data());
      constexpr int64_t kPlainLimit = 1'000'000'000'000'000;
      if (amount >= kPlainLimit || amount <= -kPlainLimit) return ByFields(cell);
      const int64_t held = KeptByPlaces(amount, target_->Size())
                               ? amount
                               : platform::BCDToCurrency(platform::CurrencyToBCD(target_->Size(), amount).data());
      if (held % 10000 == 0) return Whole(held / 10000);
      return Real(static_cast<double>(held) / 10000.0);
    }
    case Path::Fields: break;
  }
  return ByFields(cell);
}

// The value through the fields: the source's field holding the cell as a query's field
// holds it, read as the transfer asks, set into the destination's field.
TransferredValue TemplateColumnTransfer::ByFields(const AccessCell& cell) {
  const bool null = cell.kind == AccessCell::Null;
  if (!null) {
    if (platform::IsBlobFieldType(source_.type)) {
      sourceField_->SetAsString(std::string(BlobCellBytes(cell)));
    } else {
      std::fill(stored_.begin(), stored_.end(), 0);
      platform::access::CellToStored(cell.View(), source_, stored_.data());
      sourceField_->SetData(stored_.data());
    }
  }
  if (direct_) {
    text_.clear();
    if (!null) {
      if (transfer_ == TemplateTransfer::Text) {
        text_ = sourceField_->AsString();
      } else {
        const std::vector<uint8_t> bytes = sourceField_->AsBytes();
        text_.assign(bytes.begin(), bytes.end());
      }
    }
    return Bytes(target_->DataType(), text_);
  }
  if (null) {
    target_->Clear();
  } else {
    switch (transfer_) {
      case TemplateTransfer::Text: target_->SetAsString(sourceField_->AsString()); break;
      case TemplateTransfer::Integer: target_->SetAsInteger(sourceField_->AsInteger()); break;
      case TemplateTransfer::Blob: target_->SetAsBytes(sourceField_->AsBytes()); break;
    }
  }
  return TargetValue();
}

// What a posted record binds for the destination's field: a blob always (none as
// NULL), any other value only when set.
TransferredValue TemplateColumnTransfer::TargetValue() {
  const TField& field = *target_;
  const TFieldType type = field.DataType();
  if (platform::IsBlobFieldType(type)) {
    const std::vector<uint8_t> bytes = field.AsBytes();
    text_.assign(bytes.begin(), bytes.end());
    return Bytes(type, text_);
  }
  AccessCell cell = platform::access::PostedCell(field);
  switch (cell.kind) {
    case AccessCell::Integer: return Whole(cell.integer);
    case AccessCell::Real: return Real(cell.real);
    case AccessCell::Text: {
      text_ = std::move(cell.bytes);
      TransferredValue value;
      value.kind = TransferredValue::Text;
      value.bytes = text_;
      return value;
    }
    default: return {};
  }
}

}  // namespace shell
