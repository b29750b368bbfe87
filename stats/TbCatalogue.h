#pragma once
// TbCatalogue: the report-set catalogue `tb` as the switch and maintenance forms work
// on it, without the windows: the system list and the set list of a system, adding
// and deleting systems and sets. Each routine leaves the filter of `tb` set as it
// needs it; every form shares that filter. The list of the systems' numbers
// (systemNumbers, in list order) is shared by both forms.

#include <cstdint>
#include <string>
#include <vector>

namespace stats {

class TmainData;

// A list box's items and its selected index (-1: none).
struct ListChoice {
  std::vector<std::string> items;
  int selected = -1;
  const std::string& SelectedText() const;
};

class TbCatalogue {
 public:
  explicit TbCatalogue(TmainData& main);

  // Fills `systems` with the systems (归口 0) and selects the current set's system,
  // then continues with initbox2 (`sets` may be none).
  void initlistbox(ListChoice& systems, ListChoice* sets);
  // Filters `tb` to the sets of the selected system; fills `sets` (when given) with
  // "编号.名称" items and selects the current set (the last match), else item 0.
  void initbox2(const ListChoice& systems, ListChoice* sets);

  // The maintenance form's routines; `systemsMode`: 维护系统 is checked.
  void FilterSystems();
  // Appends a row for the user to fill: 归口 0 for a system, the selected system's
  // number for a set (none when no system is selected).
  void tbadd(const ListChoice& systems, bool systemsMode);
  // Asks and deletes the current row; a deleted system takes its sets along and
  // leaves `systems`. False when nothing was deleted.
  bool tbdelete(ListChoice& systems, bool systemsMode);
  // 删除: re-positions `tb` on its current row, deletes it, and adds an empty row when
  // the view is left without any.
  void DeleteButton(ListChoice& systems, bool systemsMode);
  // Whether the grid's Down arrow may move on: the current row's 编号 is below the
  // last row's (the arrow never appends a row).
  bool DownAllowed();

  // The numbers of the systems in list order.
  std::vector<int32_t> systemNumbers;

 private:
  void SetFilter(const std::string& filter);
  int32_t SelectedSystem(const ListChoice& systems) const;

  TmainData& main_;
};

}  // namespace stats
