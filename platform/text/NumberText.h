#pragma once
// Numbers to and from text with "." as the decimal separator, whatever the process
// locale says (Qt sets the locale from the environment; stored texts must not change
// with it).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// General format with up to `digits` significant digits, the shortest text that
// shows them: "0.1", "12", "1.5E20", "1E-6" (exponent form below 1E-5 or at and above
// 10^digits, as the programs' float texts have always looked).
std::string FloatToText(double value, int digits = 15);
// Plain notation with up to `digits` significant digits and no trailing zeros, never an
// exponent: "0.3" for 0.1 + 0.2, "1.005", "0.000001", "100000000000000000000" for 1E20;
// zero, also a negative one, is "0". What a spreadsheet shows of a number, written so
// that a cell of figures takes it.
std::string PlainFloatText(double value, int digits = 15);
// Fixed notation with exactly `decimals` digits after the point ("3.10").
std::string FloatToFixedText(double value, int decimals);
std::string IntToText(int64_t value);

// Whole text must be a number (surrounding blanks allowed); nullopt otherwise.
std::optional<double> TextToFloat(std::string_view text);
std::optional<int64_t> TextToInt(std::string_view text);

}  // namespace platform
