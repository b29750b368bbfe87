/*
 * Collects what a comparison of two years needs: the report set, and for side A and side B a year
 * and a unit. The constructor builds the widgets, connects them, then loads the current set and
 * fills both year lists from it, so the handlers are already live while the lists fill. A unit
 * number for B, typed or chosen, flows through edt_DanweiXHBChange, which overwrites B's name and
 * all of A's unit; a number typed for A refreshes only A's name. The dialog closes with result 1
 * once all four fields are filled and with 2 on quitting. Text is converted to GBK on its way into
 * lookups and back to QString for display.
 */
#include "tools/compare/forms/Tfrm_SetParam.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <functional>
#include <utility>

#include "platform/dialogs/DialogService.h"
#include "tools/compare/CDataOperate.h"
#include "platform/qt/QtText.h"
#include "tools/compare/forms/Tfrm_SelectTB.h"
#include "tools/compare/forms/Tfrm_SelectTBDW.h"

namespace tools::compare {

using platform::Gbk;
using platform::Text;

namespace {

// Calls `act` on a double click of the widget it watches.
class DoubleClickFilter : public QObject {
 public:
  // The parent owns the filter, so it lives exactly as long as the dialog whose method `act`
  // calls.
  DoubleClickFilter(QObject* parent, std::function<void()> act) : QObject(parent), act_(std::move(act)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonDblClick) {
      act_();
      // Consuming the event matters because the filter watches both the status bar and the label
      // inside it. A double click the label passed on to its parent would run `act_` a second
      // time.
      return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> act_;
};

}  // namespace

// Only a reference to the parameters and the bare connection pointer are kept, so both must
// outlive the dialog.
Tfrm_SetParam::Tfrm_SetParam(QWidget* owner, std::string exeDir, const CompareParameters& parameters,
                             platform::access::TADOConnection* connection)
    : QDialog(owner), exeDir_(std::move(exeDir)), parameters_(parameters), connection_(connection) {
  setObjectName("frm_SetParam");
  setWindowTitle(Text("离退休统计表两年数据对比"));
  setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint);
  Panel1 = new QLabel(Text("离退休统计表两年数据对比"), this);
  Panel1->setAlignment(Qt::AlignCenter);
  Panel1->setMinimumHeight(41);
  QFont title = Panel1->font();
  title.setPointSize(title.pointSize() + 4);
  title.setBold(true);
  Panel1->setFont(title);
  // SideGroup assigns the member pointers passed to it, so both calls must come before any layout
  // or connect that uses those members.
  GroupBox1 = SideGroup(" 统计年度 A ", cmb_YearA, edt_DanweiXHA, edt_DanweiNameA, btn_SelectDanweiA);
  GroupBox2 = SideGroup(" 统计年度 B ", cmb_YearB, edt_DanweiXHB, edt_DanweiNameB, btn_SelectDanweiB);
  btn_Compare = new QPushButton(Text("对比(B - A)"), this);
  btn_Compare->setObjectName("btn_Compare");
  btn_Quit = new QPushButton(Text("退出"), this);
  btn_Quit->setObjectName("btn_Quit");
  StatusBar1 = new QStatusBar(this);
  StatusBar1->setSizeGripEnabled(false);
  StatusPanel = new QLabel(StatusBar1);
  StatusBar1->addWidget(StatusPanel, 1);
  auto* doubleClick = new DoubleClickFilter(this, [this] { StatusBar1DblClick(); });
  StatusBar1->installEventFilter(doubleClick);
  StatusPanel->installEventFilter(doubleClick);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_Compare);
  buttons->addWidget(btn_Quit);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Panel1);
  layout->addWidget(GroupBox1);
  layout->addWidget(GroupBox2);
  layout->addLayout(buttons);
  layout->addWidget(StatusBar1);
  resize(460, 420);

  // Enter compares with what was typed; it never opens a chooser that would replace it.
  for (QPushButton* button : {btn_SelectDanweiA, btn_SelectDanweiB, btn_Quit}) button->setAutoDefault(false);
  btn_Compare->setDefault(true);
  connect(btn_Compare, &QPushButton::clicked, this, [this] { btn_CompareClick(); });
  connect(btn_Quit, &QPushButton::clicked, this, [this] { done(2); });
  connect(btn_SelectDanweiA, &QPushButton::clicked, this, [this] { btn_SelectDanweiAClick(); });
  connect(btn_SelectDanweiB, &QPushButton::clicked, this, [this] { btn_SelectDanweiBClick(); });
  // textChanged fires for setText as well as for typing, so a unit set by ChooseUnit is matched in
  // the same way as a typed number. Setting the text it already has fires nothing.
  connect(edt_DanweiXHB, &QLineEdit::textChanged, this, [this] {
    if (matchUnitB_) edt_DanweiXHBChange();
  });
  // A unit number names a unit only within its year: another year, or a number typed
  // for A, reads the names again so that the windows and the report name the units
  // whose data they show.
  for (QComboBox* year : {cmb_YearA, cmb_YearB})
    connect(year, &QComboBox::currentIndexChanged, this, [this] {
      // LoadYears changes the index while the number is still empty; the empty check keeps that
      // from starting a lookup.
      if (matchUnitB_ && !edt_DanweiXHB->text().isEmpty()) edt_DanweiXHBChange();
    });
  // textEdited fires for typing only. Code that sets A's number sets A's name beside it, so no
  // second lookup is needed there.
  connect(edt_DanweiXHA, &QLineEdit::textEdited, this, [this] {
    edt_DanweiNameA->setText(platform::ToQString(parameters_.UnitName(
        set_.number, platform::ToGbk(cmb_YearA->currentText()), platform::ToGbk(edt_DanweiXHA->text()))));
  });

  // The set must be loaded before LoadYears, which asks for the years of `set_.number`.
  set_ = parameters_.LoadCurrentSet();
  StatusPanel->setText(platform::ToQString(set_.caption));
  LoadYears();
}

// Builds the box of one side and hands its widgets back through the reference parameters. The
// group box is the parent of them all, so they are deleted with it.
QGroupBox* Tfrm_SetParam::SideGroup(const char* caption, QComboBox*& year, QLineEdit*& number, QLineEdit*& name,
                                    QPushButton*& select) {
  auto* group = new QGroupBox(Text(caption), this);
  year = new QComboBox(group);
  year->setMinimumWidth(120);
  number = new QLineEdit(group);
  // The validator holds typing to digits of any length; an empty field passes it and is caught in
  // btn_CompareClick. Text set by code is not checked by it.
  number->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), number));
  name = new QLineEdit(group);
  name->setReadOnly(true);
  name->setStyleSheet("QLineEdit { background-color: rgb(210, 210, 210); }");  // colour 13816530
  select = new QPushButton(Text("选择"), group);
  auto* grid = new QGridLayout(group);
  grid->addWidget(new QLabel(Text("统计年度："), group), 0, 0);
  grid->addWidget(year, 0, 1, Qt::AlignLeft);
  grid->addWidget(new QLabel(Text("单位编号："), group), 1, 0);
  grid->addWidget(number, 1, 1);
  grid->addWidget(select, 1, 2);
  grid->addWidget(new QLabel(Text("填报单位："), group), 2, 0);
  grid->addWidget(name, 2, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  return group;
}

void Tfrm_SetParam::LoadYears() {
  cmb_YearA->clear();
  cmb_YearB->clear();
  for (const std::string& year : parameters_.Years(set_.number)) {
    cmb_YearA->addItem(platform::ToQString(year));
    cmb_YearB->addItem(platform::ToQString(year));
  }
  // B starts at the first year listed and A at the second: a list of 2014, 2013 gives B 2014 and A
  // 2013. With a single year A stays at -1, which btn_CompareClick turns down until the user picks
  // one.
  cmb_YearA->setCurrentIndex(cmb_YearA->count() > 1 ? 1 : -1);
  cmb_YearB->setCurrentIndex(cmb_YearB->count() > 0 ? 0 : -1);
}

void Tfrm_SetParam::btn_CompareClick() {
  const struct {
    bool filled;
    const char* message;
    QWidget* focus;
  } checks[] = {
      {cmb_YearA->currentIndex() >= 0, "请选择统计年度！", cmb_YearA},
      {!edt_DanweiXHA->text().isEmpty(), "请填写单位编号！", edt_DanweiXHA},
      {cmb_YearB->currentIndex() >= 0, "请选择统计年度！", cmb_YearB},
      {!edt_DanweiXHB->text().isEmpty(), "请填写单位编号！", edt_DanweiXHB},
  };
  // The checks follow the order of the fields on screen, and the first one that fails shows its
  // message, takes the focus and leaves the dialog open. Two empty numbers therefore give one
  // message, for side A.
  for (const auto& check : checks) {
    if (check.filled) continue;
    platform::Dialogs().ShowMessage(Gbk(check.message));
    check.focus->setFocus();
    return;
  }
  done(1);
}

// The chooser lists units of the current set in the year shown for this side. Any result but 1
// leaves both fields as they were.
bool Tfrm_SetParam::ChooseUnit(QComboBox* year, QLineEdit* number, QLineEdit* name) {
  Tfrm_SelectTBDW chooser(this, connection_, platform::ToGbk(number->text()), set_.number,
                          platform::ToGbk(year->currentText()));
  if (chooser.exec() != 1) return false;
  // The name first: for side B the number's change then matches A by it.
  name->setText(platform::ToQString(chooser.UnitName()));
  // For side B this starts edt_DanweiXHBChange while matching is on, so A's unit is replaced as
  // well.
  number->setText(platform::ToQString(chooser.UnitNumber()));
  return true;
}

void Tfrm_SetParam::btn_SelectDanweiAClick() { ChooseUnit(cmb_YearA, edt_DanweiXHA, edt_DanweiNameA); }

void Tfrm_SetParam::btn_SelectDanweiBClick() { ChooseUnit(cmb_YearB, edt_DanweiXHB, edt_DanweiNameB); }

// Writes all three results whatever they hold, so a unit picked earlier for A does not survive a
// change of B. Setting A's number here raises textChanged but not textEdited, so A's own lookup
// stays quiet.
void Tfrm_SetParam::edt_DanweiXHBChange() {
  const UnitMatch match =
      MatchUnitA(parameters_, set_.number, platform::ToGbk(cmb_YearA->currentText()),
                 platform::ToGbk(cmb_YearB->currentText()), platform::ToGbk(edt_DanweiXHB->text()));
  edt_DanweiNameB->setText(platform::ToQString(match.nameB));
  edt_DanweiXHA->setText(platform::ToQString(match.numberA));
  edt_DanweiNameA->setText(platform::ToQString(match.nameA));
}

void Tfrm_SetParam::StatusBar1DblClick() {
  Tfrm_SelectTB chooser(this, exeDir_, set_.number);
  // A cancelled chooser or an empty set number keeps the current set.
  if (chooser.exec() != 1 || chooser.SetNumber().empty()) return;
  set_.number = chooser.SetNumber();
  set_.caption = chooser.SystemName() + "(" + chooser.SetName() + ")";
  StatusPanel->setText(platform::ToQString(set_.caption));
  std::string error;
  // A save that fails only shows its error; the new set stays in use in this dialog.
  if (!parameters_.SaveCurrentSet(set_, error)) CDataOperate::ShowError(error);
}

}  // namespace tools::compare
