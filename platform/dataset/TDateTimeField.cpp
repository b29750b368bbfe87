/*
 * Converts a date or time field between its stored form and the program's double. A date is stored
 * as a 32-bit day number, a time as 32-bit milliseconds, and other types as a double timestamp;
 * text goes through the same program double in both directions.
 */
#include "platform/dataset/DateTimeForms.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/dataset/StoredForm.h"
#include "platform/text/Gbk.h"

namespace platform {

TDateTimeField::TDateTimeField(TComponent* owner, TFieldType type) : TField(owner, type) {}

double TDateTimeField::GetAsDateTime() const {
  std::vector<uint8_t> stored;
  if (!ReadStored(stored)) return 0;
  switch (DataType()) {
    case ftDate: return JoinDateTime(LoadStored<int32_t>(stored.data()), 0);
    case ftTime: return JoinDateTime(kDateTimeDayDelta, LoadStored<int32_t>(stored.data()));
    default: return TimeStampToDateTime(LoadStored<double>(stored.data()));
  }
}

void TDateTimeField::SetAsDateTimeValue(double value) {
  // Eight bytes hold the largest form, the double; a day number or a time fills the first four.
  uint8_t stored[8] = {};
  const DateTimeParts parts = SplitDateTime(value);
  switch (DataType()) {
    case ftDate: StoreStored(stored, parts.dayNumber); break;
    case ftTime: StoreStored(stored, parts.milliseconds); break;
    default: StoreStored(stored, DateTimeToTimeStamp(value)); break;
  }
  SetData(stored);
}

std::string TDateTimeField::GetAsString() const {
  // Needed because GetAsDateTime gives 0 for null, which would otherwise be shown as a date or
  // time.
  if (IsNull()) return std::string();
  const double value = GetAsDateTime();
  switch (DataType()) {
    case ftDate: return DateToText(value);
    case ftTime: return TimeToText(value);
    default: return DateTimeToText(value);
  }
}

void TDateTimeField::SetAsStringValue(const std::string& value) {
  if (TrimText(value).empty()) return Clear();
  switch (DataType()) {
    case ftDate: return SetAsDateTimeValue(TextToDate(value));
    case ftTime: return SetAsDateTimeValue(TextToTime(value));
    default: return SetAsDateTimeValue(TextToDateTime(value));
  }
}

}  // namespace platform
