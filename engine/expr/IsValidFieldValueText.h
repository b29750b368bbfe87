#pragma once
// The check of a field definition's default, minimum and maximum texts against the
// field's type, made when a table is created and when its data file is checked.

#include <cstdint>
#include <string_view>

namespace korvel {

// True when the text suits a field of the type as its default, minimum or maximum
// value. An empty text suits every type, and any text suits strings, bytes (9, 15)
// and the types without a text form.
bool IsValidFieldValueText(std::string_view text, uint8_t fieldType);

}  // namespace korvel
