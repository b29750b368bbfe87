/*
 * Builds the navigator from the NavigatorPanels() and NavigatorLabels() tables: a banner, a column
 * of group panels and a stack of eight pages with labels. A mouse release on a panel or label runs
 * the handler stored in the widget. A panel's handler changes the page or triggers the exit, while
 * a label's handler triggers an action that the main window finds by name. The main window must
 * therefore have built its actions before it makes a navigator. The constructor builds the panels
 * and pages first, because painting, rights and page changes work on those widgets.
 */
#include "shell/forms/Ufrm_main_sysnavigator.h"

#include <QAction>
#include <QCursor>
#include <QEnterEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>

#include "platform/qt/FontMapping.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"
#include "shell/forms/Ufrm_main.h"
#include "shell/security/Ut_sec_security.h"

namespace shell {

Tfrm_MAIN_SysNavigator* frm_MAIN_SysNavigator = nullptr;

namespace {

using platform::Text;

// Sky blue, $F0CAA6 as blue-green-red; teal, $808000.
const char* kSkyBlue = "#A6CAF0";
const char* kTeal = "#008080";

// The strip lies inside the banner, from 68 - 7 = 61 down to 68. The column and the pages share
// the remaining 384 - 68 = 316 pixels, so nine panels of 35 (315) just fit, and the pages are 552
// - 141 = 411 wide.
constexpr int kBannerHeight = 68;
constexpr int kStripHeight = 7;
constexpr int kColumnWidth = 141;
constexpr int kPanelHeight = 35;
constexpr int kClientWidth = 552;
constexpr int kClientHeight = 384;
// Labels are 24 high, so a step of 34 leaves a gap of 10. Rows start at 24, 58, 92 and so on. Row
// 7 ends at 24 + 7 * 34 + 24 = 286, and a ninth label would end at 320, below the page's 316.
constexpr int kLabelTop = 24;
constexpr int kLabelStep = 34;
constexpr int kLabelLeft = 60;

// A disabled label is grey whatever its colour.
void SetTextColour(QLabel* label, const char* colour) {
  // Each call replaces the label's whole style sheet, so the disabled rule has to be set again
  // with every colour.
  label->setStyleSheet(
      QString("QLabel { color: %1; background: transparent } QLabel:disabled { color: gray }").arg(colour));
}

// The banner's picture: sky blue fading to white.
QPixmap BannerPicture(int width, int height) {
  QPixmap picture(width, height);
  QPainter painter(&picture);
  QLinearGradient gradient(0, 0, width, 0);
  gradient.setColorAt(0, QColor(kSkyBlue));
  gradient.setColorAt(1, Qt::white);
  painter.fillRect(picture.rect(), gradient);
  return picture;
}

}  // namespace

void NavigatorLabelWidget::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // A release outside the label does not count as a click, so the user can still back out by
  // dragging away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick) {
    // The handler runs from a copy, so it may clear or replace onClick without destroying the
    // function that is running.
    auto handler = onClick;
    handler();
  }
}

void NavigatorLabelWidget::enterEvent(QEnterEvent* event) {
  QLabel::enterEvent(event);
  if (onEnter) onEnter();
}

void NavigatorLabelWidget::leaveEvent(QEvent* event) {
  QLabel::leaveEvent(event);
  if (onLeave) onLeave();
}

// The owner is also the Qt parent, so the main window deletes the navigator with its other
// children.
Tfrm_MAIN_SysNavigator::Tfrm_MAIN_SysNavigator(Tfrm_Main* owner) : QWidget(owner), owner_(owner) {
  setObjectName("frm_MAIN_SysNavigator");
  setWindowTitle(Text("系统导航"));
  setFixedSize(kClientWidth, kClientHeight);
  setAutoFillBackground(true);
  QPalette background = palette();
  background.setColor(QPalette::Window, Qt::white);
  setPalette(background);
  BuildBanner();
  BuildPanels();
  BuildPages();
  // The pages exist by now, so ShowPage can paint and switch them. Page 1 is only passing, since
  // FormCreate ends on page 3.
  frm_MAIN_SysNavigator = this;
  ShowPage(1);
  FormCreate();
}

Tfrm_MAIN_SysNavigator::~Tfrm_MAIN_SysNavigator() {
  // If a newer navigator has taken over the pointer, the end of the older one must leave it alone.
  if (frm_MAIN_SysNavigator == this) frm_MAIN_SysNavigator = nullptr;
}

void Tfrm_MAIN_SysNavigator::BuildBanner() {
  auto* banner = new QLabel(this);
  banner->setObjectName("Panel1");
  banner->setGeometry(0, 0, kClientWidth, kBannerHeight);
  banner->setPixmap(BannerPicture(kClientWidth, kBannerHeight));
  fclbl_Caption = new QLabel(this);
  fclbl_Caption->setObjectName("fclbl_Caption");
  fclbl_Caption->setGeometry(20, 8, kClientWidth - 40, kBannerHeight - kStripHeight - 12);
  fclbl_Caption->setFont(platform::SongTiPixelFont(26, true));
  SetTextColour(fclbl_Caption, "navy");
  auto* strip = new QLabel(this);
  strip->setObjectName("Panel3");
  strip->setGeometry(0, kBannerHeight - kStripHeight, kClientWidth, kStripHeight);
  strip->setStyleSheet("background: #4A7FC1");
}

void Tfrm_MAIN_SysNavigator::BuildPanels() {
  auto* column = new QWidget(this);
  column->setObjectName("Panel4");
  column->setGeometry(0, kBannerHeight, kColumnWidth, kClientHeight - kBannerHeight);
  column->setStyleSheet(QString("background: %1").arg(kSkyBlue));
  int top = 0;
  for (const NavigatorPanel& item : NavigatorPanels()) {
    auto* panel = new NavigatorLabelWidget(Text(item.caption), column);
    panel->setObjectName(item.name);
    panel->setGeometry(0, top, kColumnWidth, kPanelHeight);
    panel->setAlignment(Qt::AlignCenter);
    panel->setFont(platform::SongTiPixelFont(14, true));
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    panel->setCursor(Qt::PointingHandCursor);
    // The handler keeps its own copy of the tag, and the panel is appended in table order, which
    // PaintPanel relies on to match panels to table rows.
    const int tag = item.tag;
    panel->onClick = [this, tag] { Panel_NavigatorClick(tag); };
    panels_.push_back(panel);
    top += kPanelHeight;
  }
}

void Tfrm_MAIN_SysNavigator::BuildPages() {
  Notebook_Navigator = new QStackedWidget(this);
  Notebook_Navigator->setObjectName("Notebook_Navigator");
  Notebook_Navigator->setGeometry(kColumnWidth, kBannerHeight, kClientWidth - kColumnWidth,
                                  kClientHeight - kBannerHeight);
  // Each page counts its own visible rows. Hidden labels take no row, so visible, hidden, visible
  // gives tops of 24 and 58 without a gap.
  std::vector<int> nextRow(8, 0);
  for (int page = 1; page <= 8; ++page) {
    auto* widget = new QWidget(Notebook_Navigator);
    widget->setObjectName(QString("Notebook_Page%1").arg(page));
    Notebook_Navigator->addWidget(widget);
  }
  for (const NavigatorPanel& item : NavigatorPanels()) {
    // The exit panel's tag 9 has no page. widget(8) would be null, and the heading would become a
    // window without a parent.
    if (item.tag > 8) continue;
    // Each page's heading with the group's caption, hidden as designed.
    auto* heading = new QLabel(Text(item.caption), Notebook_Navigator->widget(item.tag - 1));
    heading->setObjectName(QString("Heading%1").arg(item.tag));
    heading->hide();
  }
  for (const NavigatorLabel& item : NavigatorLabels()) {
    QWidget* page = Notebook_Navigator->widget(item.page - 1);
    auto* label = new NavigatorLabelWidget(Text(item.caption), page);
    label->setObjectName(item.name);
    label->setFont(platform::SongTiPixelFont(16));
    SetTextColour(label, "black");
    label->setCursor(Qt::PointingHandCursor);
    if (item.hint != nullptr) label->setToolTip(Text(item.hint));
    // Hidden labels are recorded too, so ApplyMenuRights also visits them. The address of the
    // table entry is kept here and in the click handler, so the table must outlive the navigator.
    labels_.emplace_back(&item, label);
    if (item.hidden) {
      label->hide();
      continue;
    }
    const int row = nextRow[item.page - 1]++;
    label->setGeometry(kLabelLeft, kLabelTop + row * kLabelStep, 300, 24);
    const NavigatorLabel* entry = &item;
    label->onClick = [this, entry] { fcLabel_NavigatorClick(*entry); };
    label->onEnter = [label] { SetTextColour(label, kTeal); };
    label->onLeave = [label] { SetTextColour(label, "black"); };
  }
  PopupMenu = new QMenu(this);
  PopupMenu->setObjectName("PopupMenu");
  // These are the main window's own actions, so the menu follows their enabled state and a choice
  // triggers them directly.
  for (const char* name : NavigatorPopupActions()) PopupMenu->addAction(owner_->Action(name));
}

void Tfrm_MAIN_SysNavigator::FormCreate() {
  ApplyMenuRights();
  RefreshSubSysCaption();
  ShowPage(3);
}

void Tfrm_MAIN_SysNavigator::ApplyMenuRights() {
  // SA, or a run without a security object, keeps every label. For others the change goes one way:
  // nothing here enables a label again or gives its handlers back.
  if (gSecurity == nullptr || IsLoginSA(*gSecurity)) return;
  for (auto& [item, label] : labels_) {
    if (NavigatorLabelEnabled(*item, *gSecurity)) continue;
    label->setEnabled(false);
    label->setCursor(Qt::ArrowCursor);
    label->onClick = nullptr;
    label->onEnter = nullptr;
    label->onLeave = nullptr;
  }
}

void Tfrm_MAIN_SysNavigator::RefreshSubSysCaption() {
  if (gSecurity != nullptr) fclbl_Caption->setText(platform::ToQString(gSecurity->CurrentSubSysName));
}

int Tfrm_MAIN_SysNavigator::CurrentPage() const { return Notebook_Navigator->currentIndex() + 1; }

void Tfrm_MAIN_SysNavigator::PaintPanel(int tag, bool selected) {
  // Panels are matched by position, so panels_ and NavigatorPanels() must keep the same order and
  // length.
  for (size_t i = 0; i < panels_.size(); ++i) {
    if (NavigatorPanels()[i].tag != tag) continue;
    panels_[i]->setStyleSheet(QString("background: %1; color: black").arg(selected ? "white" : kSkyBlue));
  }
}

// Pages are numbered from 1 and the stack from 0, so page 3 is index 2. All panels are repainted,
// which takes the selection off the previous one.
void Tfrm_MAIN_SysNavigator::ShowPage(int page) {
  for (const NavigatorPanel& item : NavigatorPanels()) PaintPanel(item.tag, item.tag == page);
  Notebook_Navigator->setCurrentIndex(page - 1);
}

void Tfrm_MAIN_SysNavigator::Panel_NavigatorClick(int tag) {
  if (tag >= 1 && tag <= 8) {
    ShowPage(tag);
    return;
  }
  // Only the panels are painted here, and the stack keeps its page. CurrentPage() therefore still
  // tells which panel to select once the trigger returns.
  for (const NavigatorPanel& item : NavigatorPanels()) PaintPanel(item.tag, item.tag == tag);
  owner_->Action("act_SystemExit")->trigger();
  // The exit was declined (or the program is closing anyway): the showing page's panel
  // is the selected one again.
  ShowPage(CurrentPage());
}

// The click of a label of any page: its action of the main window, which does nothing
// while the main window has it disabled; the import and export label pops up its menu.
void Tfrm_MAIN_SysNavigator::fcLabel_NavigatorClick(const NavigatorLabel& label) {
  // The menu is tested first, so a label with both a menu and an action only opens the menu.
  // popup() returns at once, and the chosen action runs later from the event loop.
  if (label.popup) {
    PopupMenu->popup(QCursor::pos());
    return;
  }
  if (label.action != nullptr) owner_->Action(label.action)->trigger();
}

}  // namespace shell
