#pragma once
// CoverUnits: the units the cover print is for, chosen in the unit selection, and the
// texts of each cover page, without the windows. The choice marks the chosen rows of
// the set's data table (选择标志) and filters the table on that field; the pages then
// walk the filtered table.

#include <string>
#include <vector>

namespace stats {

class TmainData;

// "编号.单位" items of every unit of `data`, each row's 选择标志 reset on the way.
std::vector<std::string> CoverUnitItems(TmainData& main);
// Marks the rows of the chosen items and filters `data` on them. False (nothing
// changed) when no item is chosen.
bool ChooseCoverUnits(TmainData& main, const std::vector<std::string>& chosenItems);

// The texts of one cover page (empty where the page shows nothing).
struct CoverPage {
  std::string secrecy;           // 密级, "秘密" when none
  std::string year;              // the year line
  std::string title1, title2;    // 封面标题1/2
  std::string scope;             // "(套表范围)"
  std::string body1, body2;      // the issuing bodies
  int body1Top = 0, body2Top = 0;
  bool showBody1 = true, showBody2 = true, showMark = false;
  int markLeft = 0;
  std::string coverDate;
  std::string unit, phone, submitDate;
};

// One page per row of `data` as it is filtered, in its order. Empty with `error` set
// (GBK) when the period's end gives no year.
std::vector<CoverPage> CoverPages(TmainData& main, int currentYear, std::string& error);

}  // namespace stats
