#pragma once
// The actions of the information-management program's main window as a table: the top
// menu that shows each one, its name and captions, what it does (a module function, a
// maintenance dialog, or one of the window's own commands) and the menu right that
// decides whether a user other than SA may use it. The main window builds its menu from
// the table; the navigator executes the same actions by name.

#include <optional>
#include <string_view>
#include <vector>

namespace shell {

class CSecurity;
class CUserGroupMenuRight;

// The flag of one menu right in a group's menu-right record.
using MenuRightFlag = bool CUserGroupMenuRight::*;

enum class MainActionKind {
  Module,     // hands a function code to a module library
  Dialog,     // opens a maintenance dialog
  Exit,       // the exit with its backup reminder
  About,      // the about box
  Help,       // the help file
  PhotoTidy,  // the photo tidy (a menu item without an action)
  Nothing,    // no handler
};

// Who may use an action after the login.
enum class MainActionRight {
  Always,     // rights never disable it
  Flag,       // the group's flag `right`
  SuperUser,  // only SA
};

struct MainMenuRow {
  const char* topMenu;      // caption of its top menu (UTF-8); nullptr: in no menu
  const char* subMenu;      // caption of the sub-menu under the top menu; nullptr: none
  const char* name;         // action name (the photo tidy: its menu item's name)
  const char* caption;      // the action's caption
  const char* itemCaption;  // the menu item's caption where it differs; else nullptr
  bool hidden;              // the form hides the menu item
  MainActionKind kind;
  int module;               // module number of a module action
  const char* functionCode; // function code of a module action
  MainActionRight rightKind;
  MenuRightFlag right;      // with MainActionRight::Flag
};

// The nine top menus in their order (UTF-8).
const std::vector<const char*>& MainTopMenus();
// Every action row, menu by menu in the menu's order, then the two in no menu.
const std::vector<MainMenuRow>& MainMenuRows();
// The row of an action or item name; nothing for an unknown name.
const MainMenuRow* FindMainMenuRow(std::string_view name);

// Whether the action is enabled after the login of `security`: SA keeps every action;
// another user gets the flag of the action's right, 用户授权 never, and the rest stay
// enabled.
bool MainActionEnabled(const MainMenuRow& row, const CSecurity& security);

// Whether the login of `security` is the super user, by the login name exactly.
bool IsLoginSA(const CSecurity& security);

}  // namespace shell
