// The main window's 报表存为Excel: one unit and its sub-tables chosen in Tlist5, then
// the progress form writes, saves and opens the workbook.
#include <QDialog>

#include "stats/forms/Texcel.h"
#include "stats/forms/Tlist5.h"
#include "stats/forms/Tmain.h"

namespace stats {

void Tmain::Excel1Click() {
  if (!list5Form || !excelForm || list5Form->exec() != QDialog::Accepted) return;
  excelForm->exec();
}

}  // namespace stats
