/*
 * Converts the cover's sending date between the text of the edit, the eight characters kept in the
 * database and the line for the settings file. SplitCoverDate cuts the typed text at 年, 月 and 日
 * or, where a mark is absent, at fixed positions, and lets IsCalendarDay decide whether the parts
 * are a date. CoverDateText goes the other way.
 */
#include "tools/cover_register/CoverDate.h"

#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"
#include "tools/cover_register/DateDigits.h"

namespace tools::cover_register {

namespace {

using platform::Gbk;

// Bytes from 1-based `start`, at most `count` of them, as the typed text's split
// counts them.
std::string Copy(const std::string& text, long start, long count) {
  // A start below 1 counts as 1, and a count of zero or less or a start past the end gives an
  // empty text, so substr never throws here.
  if (start < 1) start = 1;
  if (count <= 0 || static_cast<size_t>(start) > text.size()) return std::string();
  return text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count));
}

// 1-based position of the first `what`, 0 when there is none.
long Position(const std::string& text, const std::string& what) {
  const size_t at = platform::GbkFind(text, what);
  return at == std::string::npos ? 0 : static_cast<long>(at) + 1;
}

}  // namespace

const std::string& CoverDatePlaceholder() {
  static const std::string placeholder = Gbk("xxxx年xx月xx日");
  return placeholder;
}

std::optional<CoverDate> SplitCoverDate(const std::string& typed) {
  static const std::string year = Gbk("年"), month = Gbk("月"), day = Gbk("日");
  // The statistics program's text for "no date".
  static const std::string noDate = Gbk("    年  月  日");
  if (typed.empty()) return CoverDate{std::string(), noDate};
  if (typed == CoverDatePlaceholder()) return CoverDate{"xxxxxxxx", CoverDatePlaceholder()};

  // Each mark is two bytes in GBK, hence the + 2 and - 2 below. For 2008年9月5日 the marks are at 5,
  // 8 and 11: the month is one byte from 7, the day one byte from 10, and both are padded, giving
  // 20080905.
  const long yearAt = Position(typed, year), monthAt = Position(typed, month), dayAt = Position(typed, day);
  const std::string y = yearAt ? typed.substr(0, static_cast<size_t>(yearAt - 1)) : Copy(typed, 1, 4);
  std::string m = monthAt ? Copy(typed, yearAt + 2, monthAt - yearAt - 2) : Copy(typed, 5, 2);
  if (m.size() == 1) m = "0" + m;
  std::string d = dayAt ? Copy(typed, monthAt + 2, dayAt - monthAt - 2) : Copy(typed, 7, 2);
  if (d.size() == 1) d = "0" + d;
  if (!IsCalendarDay(y, m, d)) return std::nullopt;
  return CoverDate{y + m + d, y + year + m + month + d + day};
}

std::string CoverDateText(const std::string& stored) {
  // An empty stored date shows as the placeholder, which SplitCoverDate in turn stores as eight
  // "x"; those eight also read back as the placeholder.
  if (stored.empty()) return CoverDatePlaceholder();
  return Copy(stored, 1, 4) + Gbk("年") + Copy(stored, 5, 2) + Gbk("月") + Copy(stored, 7, 2) + Gbk("日");
}

}  // namespace tools::cover_register
