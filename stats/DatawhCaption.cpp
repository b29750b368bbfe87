/*
 * Joins caption texts from values the caller has already read; nothing is looked up or kept here
 * except the converted GBK words.
 */
#include "stats/DatawhCaption.h"

#include "platform/text/Gbk.h"

namespace stats {
namespace {

using platform::Gbk;

// A missing reporter leaves blanks in its place, while a missing telephone drops its whole
// bracket.
std::string ContactText(const CaptionUnit& unit, int blanksWithoutReporter) {
  static const std::string contact = Gbk("联系人:");
  static const std::string phoneOpen = Gbk("（电话:");
  static const std::string phoneClose = Gbk("）");
  std::string text = contact + (unit.reporter.empty() ? std::string(blanksWithoutReporter, ' ') : unit.reporter);
  if (!unit.telephone.empty()) text += phoneOpen + unit.telephone + phoneClose;
  return text;
}

}  // namespace

std::string EntryCaption(const std::string& modeCaption, const std::string& directionCaption,
                         const CaptionUnit& unit, int subTableNumber, CaptionSource source) {
  static const std::string number = Gbk("第");
  static const std::string table = Gbk("表");
  // Without a reporter, the blanks between "联系人:" and "第" add up to 9 + 3 = 12 for Layout and
  // NextUnit, 8 + 4 = 12 for PreviousUnit, and 8 + 3 = 11 for DirectionSwitch.
  const int blanks = source == CaptionSource::Layout || source == CaptionSource::NextUnit ? 9 : 8;
  const std::string beforeNumber = source == CaptionSource::PreviousUnit ? "    " : "   ";
  return modeCaption + "  [" + directionCaption + "]  " + std::to_string(unit.number) + "." + unit.name + "  " +
         ContactText(unit, blanks) + beforeNumber + number + std::to_string(subTableNumber) + table;
}

// Sub-table 3 with row 2 of 10 chosen gives "第3表（第2行，总共有10行）" after the mode; `byColumn` changes
// only the two 行 to 列.
std::string QueryCaption(const std::string& modeCaption, int subTableNumber, int chosen, int maximum, bool byColumn) {
  static const std::string number = Gbk("第");
  static const std::string tableOpen = Gbk("表（第");
  static const std::string rowOf = Gbk("行，总共有");
  static const std::string rowClose = Gbk("行）");
  static const std::string columnOf = Gbk("列，总共有");
  static const std::string columnClose = Gbk("列）");
  return modeCaption + "   " + number + std::to_string(subTableNumber) + tableOpen + std::to_string(chosen) +
         (byColumn ? columnOf : rowOf) + std::to_string(maximum) + (byColumn ? columnClose : rowClose);
}

}  // namespace stats
