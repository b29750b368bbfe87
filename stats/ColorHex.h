#pragma once
// Colour texts of the settings file. A colour value is in the platform's order
// (0x00BBGGRR: red in the low byte); the file keeps the main-screen colour as six
// upper-case hex digits red, green, blue, as an HTML colour without "#".

#include <cstdint>
#include <string>
#include <string_view>

namespace stats {

// The six-digit text of a colour value: 255 (pure red) gives "FF0000". Only the low
// 24 bits count; the settings offer plain colours only.
std::string colorhex(int32_t color);

// The colour value of a six-digit text: "FF0000" gives 255. Digits "0" to "9" count
// their value, every other character its code minus 55 ("A" to "F" are 10 to 15), so
// lower-case or other letters give other colours; missing characters count as none.
int32_t hextoint(std::string_view text);

// The main-screen colour of a new installation and of a settings line that names no
// colour: the colour value 14594104, a light sky blue.
inline constexpr const char* kDefaultScreenColor = "38B0DE";

// The main-screen colour a settings line gives: the line when it is six upper-case
// hex digits (as the settings dialog writes and reads them), else the default
// colour, so an empty or damaged line never shows as black.
std::string ScreenColorOrDefault(std::string_view text);

}  // namespace stats
