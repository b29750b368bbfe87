#pragma once
// Field values of the in-memory-table stream as texts, under the stream's fixed
// formats: whole numbers plain, decimals with ".", dates "dd/mm/yyyy", times
// "hh:nn:ss" (".zzz" added when the value holds milliseconds), a date and time joined
// by a blank (the time left out at midnight). Used for every type that is neither
// text, bytes nor Boolean.

#include <string>

namespace platform {
class TField;
}

namespace shell {

// The text of a field that is not null.
std::string FieldValueText(const platform::TField& field);
// Sets the field from such a text, or a date or time from the process's own text (as
// the writer gives it when it keeps the local formats); a text that is neither raises
// EConvertError.
void SetFieldFromValueText(platform::TField& field, const std::string& text);

}  // namespace shell
