#include "engine/base/EngineNumbers.h"

#include <cmath>

namespace korvel {

double IntPower(int n, double x) {
  if (n == 0) return 1;
  if (x == 0 || n == 1) return x;
  double result = x;
  for (int i = 2; i <= n; ++i) result *= x;
  return result;
}

double IntPart(double x) { return std::trunc(x); }

double RoundFloat(int n, double x) {
  if (x == 0) return 0;
  const double half = x > 0 ? 0.5 : -0.5;
  if (n == 0) return IntPart(x + half);
  const double step = IntPower(n, 0.1);
  return IntPart(x / step + half) * step;
}

Currency CurrencyTenthPower(int n) {
  Currency result = kCurrencyOne;
  for (int i = 1; i <= n; ++i) {
    // One tenth of the last step, rounded to a whole ten-thousandth (halves to even,
    // as currency arithmetic rounds).
    const Currency whole = result / 10, rest = result % 10;
    result = whole + (rest > 5 || (rest == 5 && whole % 2 != 0));
  }
  return result;
}

Currency TruncCurrency(Currency value) { return value - value % kCurrencyOne; }

Currency RoundCurrency(int n, Currency value) {
  if (value == 0) return 0;
  if (n > 4) n = 4;
  if (n < 0) n = 0;
  // value / 0.1^n, plus or minus a half, truncated, times 0.1^n; done on the exact
  // count of ten-thousandths so that no float rounding moves a half.
  const Currency step = CurrencyTenthPower(n);  // 10^(4-n) ten-thousandths
  if (step == 1) return value;
  const Currency half = step / 2;
  const Currency whole = value / step;
  const Currency rest = value % step;
  if (rest >= half && value > 0) return (whole + 1) * step;
  if (-rest >= half && value < 0) return (whole - 1) * step;
  return whole * step;
}

}  // namespace korvel
