#pragma once
// The menu-bar buttons, menu items and tool buttons of the main window whose state
// follows the user's rights and whether the current report set has its tables. Every
// other item is always available. An item's state is a pure function of the rights
// and of the set's tables: an item that needs no table takes its right whether the
// tables are there or not, so a call never depends on what an earlier call left.

#include <array>
#include <cstddef>

namespace stats {

enum class MainItem {
  // Tool buttons.
  TBG01, TBG02, TBG03, TBG04, TBG05, TBG06, TBG11, TBG12, TBG13, TBG21, TBG22, TBG31, TBG32,
  // Menu-bar buttons.
  BarEntry,     // ' &1.录  改 '
  BarQuery,     // ' &2.查  询 '
  BarCheck,     // ' &3.校  核 '
  BarCompute,   // ' &4.汇总计算 '
  BarPrint,     // ' &5.打  印 '
  BarExchange,  // ' &6.信息交换 '
  // Menu items.
  Dos1,        // 省部级离退休登记表
  Excel1,      // 报表存为Excel
  scjs1,       // 上报接收
  dnjs1,       // 套表比对
  N18,         // 套表数据上报
  N19,         // 套表数据接收
  N20,         // 子表数据接收
  N22,         // 系统数据备份
  N23,         // 系统数据恢复
  N24,         // 备份数据删除
  N30,         // 套表填报单位维护
  N31,         // Brelon
  N32,         // 系统公用单位维护
  N33,         // 子表定义维护
  N34,         // 套表定义维护
  N36,         // 子表数据清除
  N37,         // 套表数据清除
  Count
};

constexpr size_t kMainItemCount = static_cast<size_t>(MainItem::Count);

// Tool buttons and menu items are enabled or disabled; menu-bar buttons are shown or
// hidden (a hidden menu-bar button keeps its menu out of reach).
struct ItemState {
  bool enabled = true;
  bool visible = true;
  bool operator==(const ItemState&) const = default;
};

struct UserRights {
  bool dataRight = false;   // 级别 2 or 3
  bool adminRight = false;  // 级别 3
};

// The rights of a 级别 of the user table.
UserRights RightsOfLevel(int level);

using MainItemStates = std::array<ItemState, kMainItemCount>;

// Every governed item's state for the rights and the set's tables.
MainItemStates ItemStatesFor(const UserRights& rights, bool setTablesPresent);

inline const ItemState& StateOf(const MainItemStates& states, MainItem item) {
  return states[static_cast<size_t>(item)];
}

}  // namespace stats
