#pragma once
// The navigator's content as tables: its nine group panels and, per page, the labels
// with the main-window action each executes and the menu right that governs it. The
// navigator checks some functions against other rights than the main window's menu
// (信息报送 against 快速报送, for one), so it has its own table.

#include <vector>

#include "shell/mainwindow/MainMenuActions.h"

namespace shell {

struct NavigatorPanel {
  const char* name;
  const char* caption;  // UTF-8
  int tag;              // 1 to 8: the page shown; 9: the exit
};

struct NavigatorLabel {
  int page;             // 1 to 8
  const char* name;
  int tag;
  const char* caption;  // UTF-8
  const char* action;   // main-window action it executes; nullptr: nothing
  MenuRightFlag right;  // nullptr: never disabled by rights
  bool hidden;          // hidden at design and never shown
  const char* hint;     // tool tip; nullptr: none
  bool popup;           // pops up the import and export menu instead
};

// The nine panels from top to bottom.
const std::vector<NavigatorPanel>& NavigatorPanels();
// Every label, page by page, the visible ones in their order from the top, then the
// page's hidden ones.
const std::vector<NavigatorLabel>& NavigatorLabels();
// The five actions of the import and export pop-up menu, in order.
const std::vector<const char*>& NavigatorPopupActions();

// Whether the label stays active after the login of `security`: SA keeps every label;
// another user loses a label whose right's flag is false.
bool NavigatorLabelEnabled(const NavigatorLabel& label, const CSecurity& security);

}  // namespace shell
