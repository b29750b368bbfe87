// The main window's printing of the statistical tables: the preview of the chosen
// units' sub-tables, and their print straight from the print selection. Both leave
// the set's tables unfiltered afterwards.
#include <QDialog>

#include "platform/errors/ApplicationException.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/forms/Tlist6.h"
#include "stats/forms/Tmain.h"
#include "stats/forms/Tprview.h"

namespace stats {
namespace {

void Unfilter(TmainData& main) {
  main.data.SetFiltered(false);
  main.zb.SetFiltered(false);
}

}  // namespace

void Tmain::N9Click() {
  static const std::string kCaption = platform::Gbk("报表打印");
  if (!list6Form || !prviewForm) return;
  list6Form->setWindowTitle(platform::ToQString(kCaption));
  if (list6Form->exec() == QDialog::Accepted) {
    try {
      prviewForm->BitBtn9Click();
    } catch (...) {
      platform::HandleApplicationException(std::current_exception());
    }
  }
  Unfilter(Data());
}

void Tmain::N13Click() {
  static const std::string kCaption = platform::Gbk("报表预览");
  if (!prviewForm) return;
  if (SelectUnitsAndSubTables(kCaption)) prviewForm->exec();
  Unfilter(Data());
}

}  // namespace stats
