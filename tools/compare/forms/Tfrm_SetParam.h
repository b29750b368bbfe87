#pragma once
// Tfrm_SetParam: the comparison parameters: the current report set (shown in the
// status bar, changed by a double click there) and for each side, A the earlier and
// B the later year, a year of the set and a unit of that year. A unit number typed or
// chosen for B names B's unit as year B holds it and looks up the unit of that name
// in year A.

#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>

#include <string>

#include "tools/compare/CompareParameters.h"

namespace tools::compare {

class Tfrm_SetParam : public QDialog {
 public:
  // `exeDir`: the program folder in Windows form with its trailing "\".
  Tfrm_SetParam(QWidget* owner, std::string exeDir, const CompareParameters& parameters,
                platform::access::TADOConnection* connection);

  const std::string& SetNumber() const { return set_.number; }
  const std::string& SetCaption() const { return set_.caption; }

  // Whether a change of unit number B matches unit A (off while the caller fills the
  // dialog).
  void SetUnitBMatching(bool on) { matchUnitB_ = on; }

  void btn_CompareClick();
  void btn_SelectDanweiAClick();
  void btn_SelectDanweiBClick();
  void edt_DanweiXHBChange();
  void StatusBar1DblClick();

  QLabel* Panel1;
  QGroupBox* GroupBox1;
  QComboBox* cmb_YearA;
  QLineEdit* edt_DanweiXHA;
  QLineEdit* edt_DanweiNameA;
  QPushButton* btn_SelectDanweiA;
  QGroupBox* GroupBox2;
  QComboBox* cmb_YearB;
  QLineEdit* edt_DanweiXHB;
  QLineEdit* edt_DanweiNameB;
  QPushButton* btn_SelectDanweiB;
  QPushButton* btn_Compare;
  QPushButton* btn_Quit;
  QStatusBar* StatusBar1;
  QLabel* StatusPanel;

 private:
  QGroupBox* SideGroup(const char* caption, QComboBox*& year, QLineEdit*& number, QLineEdit*& name,
                       QPushButton*& select);
  void LoadYears();
  // Chooses the unit of one side; true when the user chose one.
  bool ChooseUnit(QComboBox* year, QLineEdit* number, QLineEdit* name);

  std::string exeDir_;
  const CompareParameters& parameters_;
  platform::access::TADOConnection* connection_;
  CurrentSet set_;
  bool matchUnitB_ = true;
};

}  // namespace tools::compare
