#pragma once
// Currency values (ten-thousandths in a 64-bit integer) to and from text, exactly:
// "12.5", "-0.0001", "3". A text that is no number raises EConvertError; digits past
// the fourth decimal are rounded half away from zero.

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

std::string CurrencyToText(int64_t tenThousandths);
int64_t TextToCurrency(std::string_view text);
// A double as currency, rounded; outside the currency's range raises EConvertError.
int64_t FloatToCurrency(double value);

}  // namespace platform
