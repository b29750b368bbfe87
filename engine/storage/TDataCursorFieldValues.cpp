// Field values inside record buffers: reading and writing one field, the defaults of
// a new record, and the required, minimum and maximum checks.

#include <charconv>
#include <cstring>
#include <string>

#include "engine/base/ByteImage.h"
#include "engine/base/EngineBcd.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/EngineValueTexts.h"
#include "engine/base/LocaleRoutines.h"
#include "engine/expr/CurrentStoredDateTime.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataFile.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

// The largest stored value (a string of 250 characters and its terminating zero).
constexpr size_t kValueWorkSize = 251;

template <typename T>
T ReadAs(const uint8_t* bytes) {
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

template <typename T>
void WriteAs(uint8_t* bytes, T value) {
  std::memcpy(bytes, &value, sizeof(T));
}

// A decimal integer text of the field's width; false when it is not one.
template <typename T>
bool ParseInteger(std::string_view text, T& value) {
  text = platform::TrimText(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool IsKeyword(std::string_view text, std::string_view keyword) {
  return platform::GbkSameTextIgnoreAsciiCase(platform::TrimText(text), keyword);
}

// The text as an integer of the field's width into `value`; false when it is none.
bool IntegerTextToValue(std::string_view text, uint8_t type, uint8_t* value) {
  switch (type) {
    case edtSmallInt: {
      int16_t v = 0;
      if (!ParseInteger(text, v)) return false;
      WriteAs(value, v);
      return true;
    }
    case edtWord: {
      uint16_t v = 0;
      if (!ParseInteger(text, v)) return false;
      WriteAs(value, v);
      return true;
    }
    case edtInteger: {
      int32_t v = 0;
      if (!ParseInteger(text, v)) return false;
      WriteAs(value, v);
      return true;
    }
    default: {
      int64_t v = 0;
      if (!ParseInteger(text, v)) return false;
      WriteAs(value, v);
      return true;
    }
  }
}

// The default text of a field in its stored form; false when the field stores none
// (bytes and blob fields keep the all-zero value).
bool DefaultValue(const TFieldDescriptor& field, uint8_t* value) {
  const std::string& text = field.DefaultValue;
  switch (field.FieldType) {
    case edtString:
      std::memcpy(value, text.data(), std::min<size_t>(text.size(), kValueWorkSize - 1));
      return true;
    case edtDate:
      WriteAs(value, IsKeyword(text, "CURRENT_DATE") ? CurrentStoredDateTime().Date
                                                    : DateTimeToDayNumber(EngineTextToDate(text)));
      return true;
    case edtTime:
      WriteAs(value, IsKeyword(text, "CURRENT_TIME") ? CurrentStoredDateTime().Time
                                                    : DateTimeToMilliseconds(EngineTextToTime(text)));
      return true;
    case edtTimeStamp: {
      const StoredDateTime now = CurrentStoredDateTime();
      double stamp = 0;
      if (IsKeyword(text, "CURRENT_TIMESTAMP")) {
        stamp = now.TimeStamp;
      } else if (IsKeyword(text, "CURRENT_DATE")) {
        stamp = double{kMillisecondsPerDay} * now.Date;
      } else if (IsKeyword(text, "CURRENT_TIME")) {
        stamp = DateTimeToTimeStampValue(MillisecondsToDateTime(now.Time));
      } else {
        stamp = DateTimeToTimeStampValue(EngineTextToTimeStamp(text));
      }
      WriteAs(value, stamp);
      return true;
    }
    case edtBoolean:
      WriteAs<uint16_t>(value, EngineTextToBoolean(text) ? 1 : 0);
      return true;
    case edtSmallInt:
    case edtInteger:
    case edtWord:
    case edtLargeInt:
      return IntegerTextToValue(text, field.FieldType, value);
    case edtFloat:
      WriteAs(value, EngineTextToFloat(text));
      return true;
    case edtBCD:
      CurrencyToBCD(field.PhysicalScale, RoundCurrency(field.PhysicalScale, EngineTextToCurrency(text)), value);
      return true;
    default:
      return true;  // bytes, blobs: the all-zero value
  }
}

template <typename T>
int Compare(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

// The value compared with the limit text: -1, 0 or 1; 0 for the types without order.
int CompareWithLimit(const TFieldDescriptor& field, uint16_t languageId, uint16_t sortId, const uint8_t* value,
                     const std::string& limit) {
  switch (field.FieldType) {
    case edtString: {
      const char* text = reinterpret_cast<const char*>(value);
      return CompareTextLocale(languageId, sortId, std::string_view(text, strnlen(text, kValueWorkSize)), false,
                               limit);
    }
    case edtDate:
      return Compare(DayNumberToDateTime(ReadAs<int32_t>(value)), EngineTextToDate(limit));
    case edtTime:
      return Compare(ReadAs<int32_t>(value), DateTimeToMilliseconds(EngineTextToTime(limit)));
    case edtTimeStamp:
      return Compare(TimeStampValueToDateTime(ReadAs<double>(value)), EngineTextToTimeStamp(limit));
    case edtFloat:
      return Compare(ReadAs<double>(value), EngineTextToFloat(limit));
    case edtBCD:
      return Compare(BCDToCurrency(value), RoundCurrency(field.PhysicalScale, EngineTextToCurrency(limit)));
    case edtSmallInt:
    case edtInteger:
    case edtWord:
    case edtLargeInt: {
      uint8_t bound[8] = {};
      if (!IntegerTextToValue(limit, field.FieldType, bound)) return 0;
      switch (field.FieldType) {
        case edtSmallInt:
          return Compare(ReadAs<int16_t>(value), ReadAs<int16_t>(bound));
        case edtWord:
          return Compare(ReadAs<uint16_t>(value), ReadAs<uint16_t>(bound));
        case edtInteger:
          return Compare(ReadAs<int32_t>(value), ReadAs<int32_t>(bound));
        default:
          return Compare(ReadAs<int64_t>(value), ReadAs<int64_t>(bound));
      }
    }
    default:
      return 0;
  }
}

// Cuts a GBK text to at most `limit` bytes without splitting a two-byte character. A
// text within the limit stays whole: a lead byte at its end counts as one byte.
size_t WholeCharacters(const char* text, size_t length, size_t limit) {
  if (length <= limit) return length;
  size_t at = 0;
  while (at < length) {
    const size_t width = platform::IsGbkLeadPairAt({text, length}, at) ? 2 : 1;
    if (at + width > limit) break;
    at += width;
  }
  return at;
}

}  // namespace

void TDataCursor::ClearRecordBuffer(uint8_t* buffer) const { std::memset(buffer, 0, recordBufferSize_); }

uint16_t TDataCursor::GetBlobFieldCount() const { return DataFile().BlobFieldCount(); }

void TDataCursor::FillDefaults(uint8_t* buffer) {
  const int count = DataFile().FieldCount();
  for (int i = 1; i <= count; ++i) {
    const TFieldDescriptor field = DataFile().FieldDescByPosition(i);
    if (field.DefaultValue.empty()) continue;
    uint8_t value[kValueWorkSize] = {};
    bool stored = false;
    try {
      stored = DefaultValue(field, value);
    } catch (const platform::EConvertError&) {
      RaiseField(KORVEL_INVALIDVCHKSTRUCT, field.Name);
    }
    if (!stored) RaiseField(KORVEL_INVALIDVCHKSTRUCT, field.Name);
    // A blob field has no value of its own to default to: it stays null.
    if (field.FieldType == edtBlob) continue;
    WriteFieldValue(field, buffer, false, false, value);
  }
}

void TDataCursor::ValidateRecord(const uint8_t* buffer) const {
  if (!hasConstraints_) return;
  const int count = DataFile().FieldCount();
  for (int i = 1; i <= count; ++i) {
    const TFieldDescriptor field = DataFile().FieldDescByPosition(i);
    if (field.Required == 0 && field.MinValue.empty() && field.MaxValue.empty()) continue;
    uint8_t value[kValueWorkSize] = {};
    bool isNull = false;
    ReadFieldValue(field, buffer, isNull, value);
    if (field.Required != 0 && isNull) RaiseField(KORVEL_REQDERR, field.Name);
    // Only the required flag decides whether a field may be null: a null value has no
    // magnitude to hold against the limits.
    if (isNull) continue;
    if (!field.MinValue.empty() && !CheckFieldLimit(field.MinValue, 0, field, value)) {
      RaiseField(KORVEL_MINVALERR, field.Name);
    }
    if (!field.MaxValue.empty() && !CheckFieldLimit(field.MaxValue, 1, field, value)) {
      RaiseField(KORVEL_MAXVALERR, field.Name);
    }
  }
}

bool TDataCursor::CheckFieldLimit(const std::string& limit, int which, const TFieldDescriptor& field,
                                  const uint8_t* value) const {
  int order = 0;
  try {
    order = CompareWithLimit(field, DataFile().LanguageId(), DataFile().SortId(), value, limit);
  } catch (const platform::EConvertError&) {
    RaiseField(KORVEL_INVALIDVCHKSTRUCT, field.Name);
  }
  return which == 0 ? order >= 0 : order <= 0;
}

void TDataCursor::WriteFieldValue(const TFieldDescriptor& field, uint8_t* buffer, bool emptyBlob, bool force,
                                  const uint8_t* value) const {
  if (field.Computed != 0 && !force) return;
  uint8_t* target = buffer + field.Offset;
  if (value == nullptr) {
    if (field.IsAutoIncrement()) return;
    StoreValueAsItComes(target, nullptr, field.FieldType == edtBlob ? 4 : field.PhysicalSize);
    return;
  }
  if (field.IsAutoIncrement()) {
    std::memcpy(buffer + kRecordOffIdentifier, value, 4);
    return;
  }
  switch (field.FieldType) {
    case edtString: {
      const char* text = reinterpret_cast<const char*>(value);
      size_t length = strnlen(text, field.PhysicalSize);
      // Only a field that changes the case needs a copy to work on.
      std::string cased;
      if (field.CharCase == 1 || field.CharCase == 2) {
        cased.assign(text, length);
        while (!cased.empty() && cased.back() == ' ') cased.pop_back();
        if (field.CharCase == 1) LowerCaseLocale(DataFile().LanguageId(), DataFile().SortId(), cased);
        if (field.CharCase == 2) UpperCaseLocale(DataFile().LanguageId(), DataFile().SortId(), cased);
        text = cased.data();
        length = cased.size();
      }
      while (length > 0 && text[length - 1] == ' ') --length;
      length = WholeCharacters(text, length, field.Size);
      // The cut may end the text in blanks, which a stored text never keeps.
      while (length > 0 && text[length - 1] == ' ') --length;
      // The value may lie in the buffer itself.
      std::memmove(target + 1, text, length);
      std::memset(target + 1 + length, 0, field.PhysicalSize - length);
      target[0] = length == 0 ? 0 : 1;
      break;
    }
    case edtBlob: {
      const int32_t reference = ReadAs<int32_t>(value);
      std::memcpy(target + 1, value, 4);
      target[0] = reference > 0 ? 1 : (reference == 0 ? 0 : (emptyBlob ? 0 : 1));
      break;
    }
    case edtBoolean:
      WriteAs<uint16_t>(target + 1, ReadAs<uint16_t>(value) != 0 ? 1 : 0);
      target[0] = 1;
      break;
    default:
      StoreValueAsItComes(target, value, field.PhysicalSize);
      break;
  }
}

// A caller reading rows back asks for every column of every row: a field numbered by
// its position, as every cursor but a restructure's target numbers them, is taken
// from the list at once.
void TDataCursor::SetFieldData(int field, uint8_t* buffer, bool emptyBlob, bool force, const uint8_t* value) {
  const TFieldDescriptor& descriptor = GetFieldDesc(field);
  WriteFieldValue(descriptor, buffer, emptyBlob, force, value);
  if (descriptor.Computed == 0) ComputeFields(buffer);
}

void TDataCursor::GetTableFieldData(int field, const uint8_t* buffer, bool& isNull, uint8_t* value) const {
  ReadFieldValue(GetTableFieldDesc(field), buffer, isNull, value);
}

void TDataCursor::SetTableFieldData(int field, uint8_t* buffer, bool emptyBlob, const uint8_t* value) const {
  WriteFieldValue(GetTableFieldDesc(field), buffer, emptyBlob, false, value);
}

}  // namespace korvel
