#pragma once
// CoverText: the texts and the placement of the cover page that do not need the page:
// the year line, the submission date split into the cover form's boxes and joined
// back, the placement of the issuing bodies and their "制", and the unit line.

#include <optional>
#include <string>

namespace stats {

// The year of the cover from the period's end: the text before its first ".", else
// before its first "年", else `currentYear`. Years 2000 to 2020 in Chinese numerals,
// one per digit separated by blanks; " 年" follows. Nothing when the text before the
// mark is not a number (the cover is then not printed).
std::optional<std::string> CoverYearLine(const std::string& periodTo, int currentYear);

struct SubmitDateParts {
  std::string year, month, day;
  bool operator==(const SubmitDateParts&) const = default;
};
// The boxes of a submission date "YYYY年M月D日" (each filled only when its marks occur).
SubmitDateParts SplitSubmitDate(const std::string& date);
// The date the boxes give back; an empty box keeps its width in blanks.
std::string JoinSubmitDate(const SubmitDateParts& parts);

// The issuing bodies' labels: texts, tops and which show, and the "制" label.
struct CoverBodies {
  std::string body1, body2;  // the texts of the two labels
  int top1 = 602, top2 = 629;
  bool show1 = true, show2 = true;
  bool showMark = false;  // the separate "制"
  int markLeft = 0;       // its left, from the left of the first body
};
// Both bodies given: the "制" stands 351 to the right of the first (39 times the byte
// length of "填报单位:"), or follows the first body when the second holds "翻". One
// given: it moves to `markTop` and ends in " 制".
CoverBodies PlaceCoverBodies(const std::string& body1, const std::string& body2, int markTop);

// The unit line of a page: the unit's name; the summary row "统计汇总" shows the
// report unit followed by "(统计汇总)", nothing when the report unit is empty.
std::string CoverUnitLine(const std::string& unit, const std::string& reportUnit);

}  // namespace stats
