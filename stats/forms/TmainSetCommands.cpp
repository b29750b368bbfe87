// The main window's commands of the report sets: switching the current set, the
// catalogue's maintenance and the cover print.
#include "engine/sql/TKORVELTable.h"
#include "platform/errors/ApplicationException.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/forms/Tfmprint.h"
#include "stats/forms/Tlists1.h"
#include "stats/forms/Tmain.h"
#include "stats/forms/Ttbqh.h"
#include "stats/forms/Ttbwh.h"

namespace stats {
namespace {

// Opens the catalogue; an error is reported and gives false.
bool OpenCatalogue(TmainData& data) {
  try {
    data.tb.Open();
    return true;
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
    return false;
  }
}

}  // namespace

void Tmain::N29Click() {
  if (!tbqhForm || !OpenCatalogue(Data())) return;
  if (tbqhForm->exec() != QDialog::Accepted) return;
  const std::string system = tbqhForm->SystemItem();
  const std::string set = tbqhForm->SetItem();
  if (!system.empty() && !set.empty()) Data().SwitchSet(system, set);
}

void Tmain::N34Click() {
  if (tbwhForm && OpenCatalogue(Data())) tbwhForm->exec();
}

void Tmain::N8Click() {
  static const std::string kCaption = platform::Gbk("封面打印");
  if (!lists1Form) return;
  lists1Form->setWindowTitle(platform::ToQString(kCaption));
  if (lists1Form->exec() == QDialog::Accepted) {
    try {
      Tfmprint(Data()).Print();
    } catch (...) {
      platform::HandleApplicationException(std::current_exception());
    }
  }
  Data().data.SetFiltered(false);
}

}  // namespace stats
