#pragma once
// The figures of the Word reports: counts of persons and percentages, worked out on
// the integers in decimal and rounded half away from zero to one decimal.

#include <cstdint>
#include <string>

namespace tools::compare {

// Above 9999: the count in ten thousands with one decimal and "万" (12345 gives
// "1.2万"); otherwise the plain integer, negative ones too. GBK.
std::string FormatCount(int64_t n);

// a × 100 / b with one decimal ("12.5"); "—" when b is 0. GBK.
std::string Pct(int64_t a, int64_t b);

}  // namespace tools::compare
