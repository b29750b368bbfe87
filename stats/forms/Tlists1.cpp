/*
 * Lists the set's units for the cover print and passes the ticked ones to ChooseCoverUnits.
 */
#include "stats/forms/Tlists1.h"

#include "platform/errors/ApplicationException.h"
#include "stats/CoverUnits.h"

namespace stats {

Tlists1::Tlists1(TmainData& main, Tdhk& dhk, QWidget* parent)
    : TickListDialog(dhk, "Tlists1", "封面打印", "请选择要打印的单位名", parent), main_(main) {}

std::vector<std::string> Tlists1::ItemsOnShow() { return CoverUnitItems(main_); }

void Tlists1::Button1Click() {
  try {
    // A false result or an exception keeps the form open, so the ticks can be changed.
    if (!ChooseCoverUnits(main_, TickedItems())) return;
  } catch (...) {
    platform::HandleApplicationException(std::current_exception());
    return;
  }
  accept();
}

}  // namespace stats
