/*
 * Turns an SQL text with named places into one with question marks, and the values meant for those
 * places into bytes. ParseSQL scans the text once and, when asked, appends an untyped parameter
 * for each place, so the new parameters stand in the order of the marks. Once a parameter has its
 * type and value, GetDataSize tells how large a buffer must be before GetData fills it. Both
 * choose by DataType and must agree on it, since GetData checks no length.
 */
#include "platform/dataset/TParams.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/DateTimeForms.h"
#include "platform/dataset/StoredForm.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "platform/text/PackedDecimal.h"

namespace platform {

void TParam::SetValue(const Variant& value) {
  value_ = value;
  Bound = true;
}

void TParam::Assign(TFieldType type, const Variant& value) {
  DataType = type;
  SetValue(value);
}

// Writes value_ directly, because SetValue would set Bound; the mark keeps whatever it was.
void TParam::AssignField(const TField& field) {
  DataType = field.DataType();
  value_ = field.AsVariant();
}

// Memos stand with the strings, ahead of the blob test in the default branch, because their stored
// form ends in a zero byte. The text "abc" takes 4 bytes; three bytes as ftVarBytes take 5, with a
// two-byte length in front.
int TParam::GetDataSize() const {
  switch (DataType) {
    case ftString:
    case ftFixedChar:
    case ftMemo:
    case ftFmtMemo: return static_cast<int>(value_.AsString().size()) + 1;
    case ftBytes: return static_cast<int>(value_.AsBytes().size());
    case ftVarBytes: return static_cast<int>(value_.AsBytes().size()) + 2;
    default:
      if (IsBlobFieldType(DataType)) return static_cast<int>(value_.AsBytes().size());
      return FieldDataSize(DataType, 0);
  }
}

void TParam::GetData(void* buffer) const {
  auto* out = static_cast<uint8_t*>(buffer);
  switch (DataType) {
    case ftString:
    case ftFixedChar:
    case ftMemo:
    case ftFmtMemo: {
      const std::string text = value_.AsString();
      std::memcpy(out, text.data(), text.size());
      out[text.size()] = 0;
      return;
    }
    case ftSmallint: return StoreStored(out, static_cast<int16_t>(value_.AsInteger()));
    case ftWord: return StoreStored(out, static_cast<uint16_t>(value_.AsInteger()));
    case ftInteger:
    case ftAutoInc: return StoreStored(out, static_cast<int32_t>(value_.AsInteger()));
    case ftLargeint: return StoreStored(out, value_.AsInteger());
    case ftBoolean: return StoreStored(out, static_cast<int16_t>(value_.AsBoolean() ? 1 : 0));
    case ftFloat:
    case ftCurrency: return StoreStored(out, value_.AsFloat());
    case ftBCD: return CurrencyToBCD(4, value_.AsCurrency(), out);
    // A date keeps just the day number and a time just the milliseconds, so the other half of the
    // value is dropped.
    case ftDate: return StoreStored(out, SplitDateTime(value_.AsDateTime()).dayNumber);
    case ftTime: return StoreStored(out, SplitDateTime(value_.AsDateTime()).milliseconds);
    case ftDateTime: return StoreStored(out, DateTimeToTimeStamp(value_.AsDateTime()));
    case ftVarBytes: {
      const std::vector<uint8_t> bytes = value_.AsBytes();
      StoreStored(out, static_cast<uint16_t>(bytes.size()));
      std::copy(bytes.begin(), bytes.end(), out + 2);
      return;
    }
    default: {
      const std::vector<uint8_t> bytes = value_.AsBytes();
      std::copy(bytes.begin(), bytes.end(), out);
      return;
    }
  }
}

// The list holds pointers, so the returned reference stays good while more parameters are added,
// until Clear.
TParam& TParams::CreateParam(TFieldType type, std::string name, TParamType paramType) {
  items_.push_back(std::make_unique<TParam>(std::move(name), type, paramType));
  return *items_.back();
}

// The first match wins: a name used at two places of a parsed text is in the list twice.
TParam* TParams::FindParam(std::string_view name) const {
  for (const auto& param : items_)
    if (GbkSameTextIgnoreAsciiCase(param->Name, name)) return param.get();
  return nullptr;
}

TParam& TParams::ParamByName(std::string_view name) const {
  if (TParam* param = FindParam(name)) return *param;
  DatabaseErrorFmt(dbtext::kParameterNotFound, {name});
}

void TParams::AssignValues(const TParams& source) {
  for (const auto& from : source.items_) {
    if (TParam* to = FindParam(from->Name)) {
      to->DataType = from->DataType;
      to->SetValue(from->Value());
      // SetValue has just set Bound, so the source's mark has to be copied after it.
      to->Bound = from->Bound;
    }
  }
}

namespace {

bool IsNameByte(unsigned char c) { return std::isalnum(c) || c == '_'; }

// Copies a quoted or bracketed run starting at `i` (its opening byte) and gives the
// position after its closing byte (or the end of the text).
size_t CopyEnclosed(std::string_view sql, size_t i, char closing, std::string& out) {
  // The second byte of a GBK character can equal ']' or '`', so a lead byte is skipped together
  // with its follower.
  size_t j = i + 1;
  while (j < sql.size() && sql[j] != closing) j += IsGbkLeadByte(static_cast<unsigned char>(sql[j])) ? 2 : 1;
  // With no closing byte, or a lead byte at the very end, j would pass the end of the text.
  j = std::min(j + 1, sql.size());
  out.append(sql.substr(i, j - i));
  return j;
}

}  // namespace

// For example, "a=:id AND t='x:y'" becomes "a=? AND t='x:y'" with one parameter named id. Existing
// parameters are kept, so a second call with doCreate adds to them.
std::string TParams::ParseSQL(std::string_view sql, bool doCreate) {
  std::string out;
  size_t i = 0;
  while (i < sql.size()) {
    const unsigned char c = static_cast<unsigned char>(sql[i]);
    if (IsGbkLeadPairAt(sql, i)) {
      out.append(sql.substr(i, 2));
      i += 2;
    } else if (c == '\'' || c == '"' || c == '`') {
      // A doubled quote needs no case of its own: 'it''s' is copied as two runs, one after the
      // other.
      i = CopyEnclosed(sql, i, static_cast<char>(c), out);
    } else if (c == '[') {
      i = CopyEnclosed(sql, i, ']', out);
    } else if (c == ':' && i + 1 < sql.size() && sql[i + 1] == ':') {
      out += ':';
      i += 2;
    } else if (c == ':') {
      std::string name;
      size_t j = i + 1;
      if (j < sql.size() && sql[j] == '"') {
        // A quoted name may hold spaces; without a closing quote it takes the rest of the text.
        const size_t close = sql.find('"', j + 1);
        const size_t end = close == std::string_view::npos ? sql.size() : close;
        name.assign(sql.substr(j + 1, end - j - 1));
        j = std::min(end + 1, sql.size());
      } else {
        while (j < sql.size()) {
          const unsigned char b = static_cast<unsigned char>(sql[j]);
          if (IsGbkLeadPairAt(sql, j)) {
            j += 2;
          } else if (IsNameByte(b)) {
            ++j;
          } else {
            break;
          }
        }
        name.assign(sql.substr(i + 1, j - i - 1));
      }
      if (name.empty()) {
        out += ':';  // a lone colon is text
        ++i;
        continue;
      }
      out += '?';
      if (doCreate) CreateParam(ftUnknown, name, ptUnknown);
      i = j;
    } else {
      out += static_cast<char>(c);
      ++i;
    }
  }
  return out;
}

}  // namespace platform
