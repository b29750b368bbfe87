#pragma once
// TEMPORARY STAND-IN. The engine utilities and value texts (EConvertError, currency
// and packed decimals, day numbers, value texts) are being built on another branch
// under engine/base. This file offers the few of their routines that the value
// conversion calls, under the same names and signatures, so that the conversion can
// be built and tested meanwhile. It goes away, whole, when those routines are on main.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <initializer_list>

namespace korvel {

class EConvertError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
[[noreturn]] void RaiseConvertError(std::string_view format, std::initializer_list<std::string_view> arguments);

using Currency = int64_t;
constexpr Currency kCurrencyOne = 10'000;
using TDateTime = double;
constexpr int32_t kMillisecondsPerDay = 86'400'000;
constexpr int32_t kDateDelta = 693'594;

constexpr int kPackedDecimalSize = 34;
using PackedDecimal = std::array<uint8_t, kPackedDecimalSize>;
void CurrencyToBCD(int scale, Currency value, uint8_t* packedDecimal);
PackedDecimal CurrencyToBCD(int scale, Currency value);
Currency BCDToCurrency(const uint8_t* packedDecimal);

bool DecodeDayNumber(int32_t dayNumber, int& year, int& month, int& day);
int32_t DateTimeToDayNumber(TDateTime value);
int32_t DateTimeToMilliseconds(TDateTime value);
double DateTimeToTimeStampValue(TDateTime value);
TDateTime DayNumberToDateTime(int32_t dayNumber);
TDateTime MillisecondsToDateTime(int32_t milliseconds);
TDateTime TimeStampValueToDateTime(double timeStamp);

std::string DateToEngineText(TDateTime date);
std::string TimeToEngineText(TDateTime time, bool use24Hour);
std::string TimeStampToEngineText(TDateTime timeStamp, bool use24Hour);
std::string BooleanToEngineText(bool value);
std::string FloatToEngineText(double value);
TDateTime EngineTextToDate(std::string_view text);
TDateTime EngineTextToTime(std::string_view text);
TDateTime EngineTextToTimeStamp(std::string_view text);
bool EngineTextToBoolean(std::string_view text);
double EngineTextToFloat(std::string_view text);
Currency EngineTextToCurrency(std::string_view text);

}  // namespace korvel

namespace korvel {
// Field type numbers, as the expression nodes will name them.
enum ExpDataType : uint8_t {
  edtUnknown = 0, edtString = 1, edtDate = 2, edtBlob = 3, edtBoolean = 4, edtSmallInt = 5, edtInteger = 6,
  edtFloat = 7, edtBCD = 8, edtBytes = 9, edtTime = 10, edtTimeStamp = 11, edtWord = 12, edtLargeInt = 18,
};
}  // namespace korvel
