#pragma once
// Tlist7: the choice of the batch submission ("套表数据批量上报"): any number of
// units, the report sets of the current system and the folder to write to (Edit1,
// "C:\TBSB" at first; "..." chooses one, shown as the user knows it). OK writes the
// batch manifest.

#include "stats/forms/ExchangeSelectForm.h"

class QLineEdit;

namespace stats {

class Tlist7 : public ExchangeSelectForm {
 public:
  Tlist7(TmainData& main, Tdhk& dhk, QWidget* parent = nullptr);

  QLineEdit* Edit1 = nullptr;        // the folder
  QPushButton* FolderButton = nullptr;  // ...

  void FolderButtonClick();
  // The folder to write to, with its closing delimiter, which the field then shows too.
  std::string ChosenFolder();

 protected:
  void FormShow() override;
  void Confirm() override;
  void SearchUnits(const std::string& keyword) override;
};

}  // namespace stats
