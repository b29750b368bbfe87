#pragma once
// The entry form's caption: mode, direction, unit, contact and sub-table number, as
// the layout, the direction switch and the unit moves write it (they differ in the
// blanks they use), and the captions of the queries by row and by column.

#include <string>

namespace stats {

struct CaptionUnit {
  int number = 0;         // 编号 of the unit
  std::string name;       // 单位
  std::string reporter;   // 填报人
  std::string telephone;  // 电话号码
};

// Who rebuilds the caption: the blanks after "联系人:" for a missing reporter and
// before "第" differ between them.
enum class CaptionSource { Layout, DirectionSwitch, PreviousUnit, NextUnit };

// modeCaption + "  [" + directionCaption + "]  " + unit + contact + "第N表".
std::string EntryCaption(const std::string& modeCaption, const std::string& directionCaption,
                         const CaptionUnit& unit, int subTableNumber, CaptionSource source);
// modeCaption + "   第N表（第s行，总共有m行）" (or 列 for the query by column).
std::string QueryCaption(const std::string& modeCaption, int subTableNumber, int chosen, int maximum, bool byColumn);

}  // namespace stats
