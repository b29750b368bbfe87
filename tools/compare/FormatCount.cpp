/*
 * Scales a count or ratio to tenths, rounds it on integers and prints the tenths with a point.
 */
#include "tools/compare/FormatCount.h"

#include <cstdlib>

#include "platform/text/Gbk.h"

namespace tools::compare {

namespace {

// numerator / denominator in tenths, rounded half away from zero; the denominator is
// positive.
int64_t RoundedReportTenths(int64_t numeratorTimesTen, int64_t denominator) {
  const int64_t magnitude = std::llabs(numeratorTimesTen);
  // Adding half the divisor rounds halves up: 12500 persons give (250000 + 10000) / 20000 = 13
  // tenths, "1.3".
  const int64_t tenths = (2 * magnitude + denominator) / (2 * denominator);
  return numeratorTimesTen < 0 ? -tenths : tenths;
}

std::string ReportTenthsText(int64_t tenths) {
  // The sign is written apart because -5 tenths have the whole part 0, which would lose it.
  const std::string sign = tenths < 0 ? "-" : "";
  const int64_t magnitude = std::llabs(tenths);
  return sign + std::to_string(magnitude / 10) + "." + std::to_string(magnitude % 10);
}

}  // namespace

std::string FormatCount(int64_t n) {
  if (n <= 9999) return std::to_string(n);
  static const std::string tenThousand = platform::Gbk("万");
  return ReportTenthsText(RoundedReportTenths(n * 10, 10000)) + tenThousand;
}

std::string Pct(int64_t a, int64_t b) {
  static const std::string none = platform::Gbk("—");
  if (b == 0) return none;
  if (b < 0) {
    a = -a;
    b = -b;
  }
  return ReportTenthsText(RoundedReportTenths(a * 1000, b));
}

}  // namespace tools::compare
