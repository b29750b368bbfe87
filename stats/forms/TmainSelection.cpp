// The main window's unit and sub-table selection, the first step of the
// functions that work on chosen units and sub-tables, and the runs over the chosen
// ones: the calculation and the check of all tables, with their reports, and the
// summing.
#include <QComboBox>
#include <QDialog>

#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/forms/Tcalc_win.h"
#include "stats/forms/Tcheck.h"
#include "stats/forms/Terrorinfo.h"
#include "stats/forms/Tlist.h"
#include "stats/forms/Tlist1.h"
#include "stats/forms/Ttotal.h"
#include "stats/forms/Tmain.h"

namespace stats {

bool Tmain::SelectUnitsAndSubTables(const std::string &caption) {
  if (!listForm) return false;
  listForm->setWindowTitle(platform::ToQString(caption));
  return listForm->exec() == QDialog::Accepted;
}

void Tmain::TrackChanges1Click() {
  static const std::string caption = platform::Gbk("计算生成");
  if (!calcForm || !SelectUnitsAndSubTables(caption)) return;
  calcForm->exec();
  if (!calcForm->running || !errorinfoForm) return;
  // The calculation's report in the report window, which then holds no check report.
  static const QString calcCaption = platform::ToQString(platform::Gbk("计算信息"));
  const QString checkCaption = errorinfoForm->windowTitle();
  errorinfoForm->setWindowTitle(calcCaption);
  errorinfoForm->reportText = calcForm->report;
  errorinfoForm->showerrinfo();
  errorinfoForm->setWindowTitle(checkCaption);
  errorinfoForm->reportText.clear();
}

void Tmain::N4Click() {
  static const std::string caption = platform::Gbk("校核统计表");
  if (!checkForm || !SelectUnitsAndSubTables(caption)) return;
  checkForm->exec();
  if (!checkForm->running || !errorinfoForm) return;
  errorinfoForm->reportText = checkForm->report;
  errorinfoForm->showerrinfo();
}

void Tmain::sssssss1Click() {
  if (!list1Form || !totalForm || list1Form->exec() != QDialog::Accepted) return;
  totalForm->targetItem = platform::ToGbk(list1Form->Edit1->currentText());
  totalForm->exec();
}

}  // namespace stats
