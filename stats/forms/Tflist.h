#pragma once
// Tflist: the choice of the floppy query ("软盘数据查询"): one report set of the
// floppy's manifest and its sub-tables, which the local definitions of that set give
// (pointing the main window's zb at it). OK needs exactly one set and one sub-table;
// a partial choice marks and filters zb. The caller points zb back afterwards.

#include "stats/forms/ExchangeSelectForm.h"

namespace stats {

class Tflist : public ExchangeSelectForm {
 public:
  Tflist(TmainData& main, Tdhk& dhk, QWidget* parent = nullptr);

  // The number of the chosen set, 0 when it is not a number above 0.
  int chosenSet = 0;
  // Makes a set item the only checked one and lists its sub-tables.
  void ChooseSet(int row);

 protected:
  void FormShow() override;
  void Confirm() override;

 private:
  void ListSubTables(const std::string& setItem);
};

}  // namespace stats
