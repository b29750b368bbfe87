/*
 * Turns cover settings into the texts and label positions a cover shows. The functions share no
 * changing state; SplitSubmitDate and JoinSubmitDate are counterparts around the same three marks.
 * Texts are GBK bytes, so offsets and lengths count two for each Chinese character.
 */
#include "stats/CoverText.h"


#include "platform/text/DecimalDigits.h"
#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"

namespace stats {
namespace {

// The text before the first `mark`; nothing when it does not occur.
std::optional<std::string> Before(const std::string& text, const std::string& mark) {
  const size_t at = platform::GbkFind(text, mark);
  if (at == std::string::npos) return std::nullopt;
  return text.substr(0, at);
}

}  // namespace

std::optional<std::string> CoverYearLine(const std::string& periodTo, int currentYear) {
  static const std::string kYear = platform::Gbk("年");
  static const std::string kDigits[] = {platform::Gbk("○"), platform::Gbk("一"), platform::Gbk("二"),
                                        platform::Gbk("三"), platform::Gbk("四"), platform::Gbk("五"),
                                        platform::Gbk("六"), platform::Gbk("七"), platform::Gbk("八"),
                                        platform::Gbk("九")};
  int year = currentYear;
  std::optional<std::string> text = Before(periodTo, ".");
  if (!text) text = Before(periodTo, kYear);
  if (text) {
    const std::string digits(platform::TrimText(*text));
    // At most nine digits get through, so even 999999999 fits an int and std::stoi cannot
    // overflow.
    if (digits.size() > 9 || !platform::AllDecimalDigits(digits)) return std::nullopt;
    year = std::stoi(digits);
  }
  std::string line = std::to_string(year);
  // 2014 becomes "二 ○ 一 四" before the year mark is added, while 1999 and 2021 keep their Arabic
  // digits.
  if (year >= 2000 && year <= 2020) {
    std::string numerals;
    for (char digit : line) {
      if (!numerals.empty()) numerals += ' ';
      numerals += kDigits[digit - '0'];
    }
    line = numerals;
  }
  return line + " " + kYear;
}

// Works from left to right and returns what it has at the first mark that is absent or out of
// order, so a date without a month mark fills just the year. In "2014年6月5日" the marks lie at bytes
// 4, 7 and 10: the month is 7 - 4 - 2 = 1 byte from byte 6, the day 10 - 7 - 2 = 1 byte from byte
// 9.
SubmitDateParts SplitSubmitDate(const std::string& date) {
  static const std::string kYear = platform::Gbk("年");
  static const std::string kMonth = platform::Gbk("月");
  static const std::string kDay = platform::Gbk("日");
  SubmitDateParts parts;
  const size_t year = platform::GbkFind(date, kYear);
  if (year == std::string::npos) return parts;
  parts.year = date.substr(0, year);
  const size_t month = platform::GbkFind(date, kMonth);
  if (month == std::string::npos || month < year) return parts;
  parts.month = date.substr(year + kYear.size(), month - year - kYear.size());
  const size_t day = platform::GbkFind(date, kDay);
  if (day == std::string::npos || day < month) return parts;
  parts.day = date.substr(month + kMonth.size(), day - month - kMonth.size());
  return parts;
}

// Splitting the result again gives blanks for the empty boxes, not empty texts: three empty boxes
// come back as four, two and two blanks.
std::string JoinSubmitDate(const SubmitDateParts& parts) {
  static const std::string kYear = platform::Gbk("年");
  static const std::string kMonth = platform::Gbk("月");
  static const std::string kDay = platform::Gbk("日");
  return (parts.year.empty() ? "    " : parts.year) + kYear + (parts.month.empty() ? "  " : parts.month) + kMonth +
         (parts.day.empty() ? "  " : parts.day) + kDay;
}

CoverBodies PlaceCoverBodies(const std::string& body1, const std::string& body2, int markTop) {
  static const std::string kMade = platform::Gbk(" 制");
  static const std::string kTranslated = platform::Gbk("翻");
  static const std::string kCaption = platform::Gbk("填报单位:");
  CoverBodies bodies{body1, body2};
  if (!body1.empty() && !body2.empty()) {
    if (platform::GbkContains(body2, kTranslated)) {
      bodies.body1 += kMade;
    } else {
      bodies.showMark = true;
      // Four two-byte characters and a colon make 9 bytes of GBK, hence 39 * 9 = 351.
      bodies.markLeft = 39 * static_cast<int>(kCaption.size());
    }
  } else if (!body1.empty()) {
    bodies.top1 = markTop;
    bodies.body1 += kMade;
    bodies.show2 = false;
  } else {
    bodies.top2 = markTop;
    bodies.body2 += kMade;
    bodies.show1 = false;
  }
  return bodies;
}

std::string CoverUnitLine(const std::string& unit, const std::string& reportUnit) {
  static const std::string kSummary = platform::Gbk("统计汇总");
  static const std::string kSummaryMark = "(" + kSummary + ")";
  if (unit != kSummary) return unit;
  const std::string line = reportUnit + kSummaryMark;
  return line == kSummaryMark ? std::string() : line;
}

}  // namespace stats
