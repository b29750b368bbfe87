// The main window's unit functions: the reporting units of the current set and the
// common units of all sets, each a form shown modally.
#include "stats/forms/Tmain.h"
#include "stats/forms/Twh.h"
#include "stats/forms/Twh1.h"

namespace stats {

void Tmain::N30Click() {
  if (wh1Form) wh1Form->exec();
}

void Tmain::N32Click() {
  if (whForm) whForm->exec();
}

}  // namespace stats
