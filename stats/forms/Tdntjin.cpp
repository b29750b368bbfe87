/*
 * Receives the party figures in two modal steps. Receive first runs the shared choice list and, if
 * it is accepted, this form, whose Run hands the ticked sub-tables to PartyImport and then closes
 * the form. The list is the state both steps share, so its ticks must stay as they are until Run
 * has read them.
 */
#include "stats/forms/Tdntjin.h"

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"
#include "stats/PartyImport.h"
#include "stats/SbpInfo.h"
#include "stats/TmainData.h"
#include "stats/forms/Tlist4.h"

namespace stats {

Tdntjin::Tdntjin(TmainData& main, Tlist4& list, QWidget* parent)
    : ExchangeJobForm("Tdntjin", "党统报表数据接收", "请稍侯,系统正在接收党内统计报表数据!", "", parent),
      main_(main),
      list_(list) {
  CancelButton->hide();
}

void Tdntjin::Receive() {
  list_.SetMode(Tlist4::Mode::Party);
  list_.showPartyInformation = [this](Tlist4& list) { ShowPartyInformation(list, main_.exeDir()); };
  if (list_.exec() == QDialog::Accepted) exec();
}

void Tdntjin::Run() {
  list_.CheckedSecond();  // takes the ticks the operator left
  PartyImport(main_.exeDir(), main_.data, *this).Run(PartySlotsOf(main_.zb, list_.second));
  accept();
}

void ShowPartyInformation(Tlist4& list, const std::string& exeDir) {
  // The path is joined without a separator, so exeDir has to end with one.
  const SbpInfo info = SbpInfo::Load(exeDir + "public\\sbpinfo.sj");
  list.RichEdit1->setPlainText(platform::ToQString(info.Text()));
  for (CheckItem& item : list.second) item.checked = true;
  list.Button5->setText(platform::ToQString(platform::Gbk("&R.子表撤选")));
  list.Label4->setText(platform::ToQString(info.UnitText()));
  const std::string prefix = info.UnitPrefix();
  for (size_t i = 0; i < list.units.size(); ++i) {
    // The text may stand anywhere in the unit's name; the first match wins and the search stops,
    // and without a match the current unit stays unchanged.
    if (!platform::GbkContains(list.units[i].text, prefix)) continue;
    list.units[i].checked = true;
    list.partyCurrentUnit = static_cast<int>(i);
    break;
  }
}

}  // namespace stats
