#pragma once
// Tlist4: the choice of the sub-table receive ("子表数据接收"): the one local unit
// and the sub-tables of the current set that take the medium's data. Its mode follows
// Label7: hidden for an engine medium, visible for a DOS medium, and visible with the
// caption "党内统计上报盘" for the party-statistics import, which adds its own steps
// to the show. OK needs exactly one unit that the set's data table holds and at least
// one sub-table, and leaves the data table on that unit.

#include <functional>

#include "stats/forms/ExchangeSelectForm.h"

namespace stats {

class Tlist4 : public ExchangeSelectForm {
 public:
  Tlist4(TmainData& main, Tdhk& dhk, QWidget* parent = nullptr);

  enum class Mode { Engine, Dos, Party };
  Mode mode() const;
  // Sets Label7 for the mode.
  void SetMode(Mode mode);
  // The unit OK chose.
  int chosenUnit = -1;
  // The party-statistics import's steps on show, after the lists are filled.
  std::function<void(Tlist4&)> showPartyInformation;
  // The unit row those steps make current once the lists are shown (-1: none).
  int partyCurrentUnit = -1;

 protected:
  void showEvent(QShowEvent* event) override;
  void FormShow() override;
  void Confirm() override;
};

}  // namespace stats
