#pragma once
// Tfrm_MAIN_SysNavigator: the navigator, an MDI child of the main window that offers the
// program's functions as nine group panels on the left and, for the chosen group, a page
// of clickable labels. Every label executes an action of the main window; the exit panel
// executes the main window's exit. After the login, the labels the group's menu rights
// forbid are greyed and ignore the mouse; the banner shows the current subsystem.

#include <QLabel>
#include <QWidget>

#include <functional>
#include <vector>

#include "shell/mainwindow/NavigatorItems.h"

class QMenu;
class QStackedWidget;

namespace shell {

class Tfrm_Main;

// A label or panel that answers the mouse through handlers, which can be removed.
class NavigatorLabelWidget : public QLabel {
 public:
  using QLabel::QLabel;
  std::function<void()> onClick;
  std::function<void()> onEnter;
  std::function<void()> onLeave;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
};

class Tfrm_MAIN_SysNavigator : public QWidget {
 public:
  explicit Tfrm_MAIN_SysNavigator(Tfrm_Main* owner);
  ~Tfrm_MAIN_SysNavigator() override;

  // Greys the labels whose right the group lacks (not for SA); once, at creation.
  void ApplyMenuRights();
  // The banner's title := the current subsystem's name.
  void RefreshSubSysCaption();

  // A group panel was clicked (by its tag: 1 to 8 a page, 9 the exit).
  void Panel_NavigatorClick(int tag);
  // The page showing, 1 to 8.
  int CurrentPage() const;

  QLabel* fclbl_Caption = nullptr;
  QStackedWidget* Notebook_Navigator = nullptr;
  QMenu* PopupMenu = nullptr;

 private:
  void BuildBanner();
  void BuildPanels();
  void BuildPages();
  void ShowPage(int page);
  void PaintPanel(int tag, bool selected);
  void fcLabel_NavigatorClick(const NavigatorLabel& label);
  void FormCreate();

  Tfrm_Main* owner_;
  std::vector<NavigatorLabelWidget*> panels_;  // by position, as NavigatorPanels()
  std::vector<std::pair<const NavigatorLabel*, NavigatorLabelWidget*>> labels_;
};

// The one navigator while it exists.
extern Tfrm_MAIN_SysNavigator* frm_MAIN_SysNavigator;

}  // namespace shell
