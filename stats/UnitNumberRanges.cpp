/*
 * Rewrites typed number ranges as plain lists. searfx copies the text character by character and
 * hands each dash, with the digit runs read on both sides of it, to ExpandDash. That returns only
 * what replaces the dash; the two end numbers are copied like other characters.
 */
#include "stats/UnitNumberRanges.h"

#include <algorithm>

namespace stats {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of a digit run, or kHighestUnitNumber + 1 for any run beyond it.
int RunValue(std::string_view run) {
  const size_t first = run.find_first_not_of('0');
  if (first == std::string_view::npos) return 0;
  run.remove_prefix(first);
  // At most five digits reach the loop, so value cannot overflow an int; 00012 has lost its zeros
  // by now and gives 12.
  if (run.size() > 5) return kHighestUnitNumber + 1;
  int value = 0;
  for (char c : run) value = value * 10 + (c - '0');
  return std::min(value, kHighestUnitNumber + 1);
}

// The digit run ending just before `end` (empty when none).
std::string_view RunBefore(std::string_view text, size_t end) {
  size_t start = end;
  while (start > 0 && IsDigit(text[start - 1])) --start;
  return text.substr(start, end - start);
}

std::string_view RunAfter(std::string_view text, size_t start) {
  size_t end = start;
  while (end < text.size() && IsDigit(text[end])) ++end;
  return text.substr(start, end - start);
}

// What a "-" between the two runs becomes.
std::string ExpandDash(std::string_view before, std::string_view after) {
  if (before.empty() || after.empty()) return ",";
  const int low = std::min(RunValue(before), RunValue(after));
  const int high = std::min(std::max(RunValue(before), RunValue(after)), kHighestUnitNumber + 1);
  // Both ends are left out because searfx copies them itself: 3-6 gives ",4,5," and 3-4 just ",".
  std::string list = ",";
  for (int n = low + 1; n < high; ++n) list += std::to_string(n) + ",";
  return list;
}

}  // namespace

std::string searfx(std::string_view text) {
  const size_t firstDash = text.find('-');
  if (firstDash == std::string_view::npos || firstDash == 0) return std::string(text);
  const std::string framed = " " + std::string(text) + " ";
  std::string result;
  for (size_t i = 0; i < framed.size(); ++i) {
    if (framed[i] != '-') {
      result += framed[i];
      continue;
    }
    // The runs come from framed, not from result, so in 1-3-5 the 3 ends one range and starts the
    // next: 1,2,3,4,5.
    result += ExpandDash(RunBefore(framed, i), RunAfter(framed, i + 1));
  }
  return result;
}

}  // namespace stats
