#pragma once
// Tfrm_SelectSubSys (选择子系统): the subsystems of the information-management program in
// a grid with one tick; 确定 accepts the ticked one when its database holds what the
// mode needs (SubsystemList).

#include <QDialog>
#include <QPushButton>

#include <string>

#include "platform/dataset/TDataSource.h"
#include "platform/qt/DataSetModel.h"
#include "platform/qt/TickGrid.h"
#include "tools/cover_register/SelectionLists.h"

namespace tools::cover_register {

class Tfrm_SelectSubSys : public QDialog {
 public:
  // `mode`: "离休子系统", "退休子系统" or another text (GBK). Reading the list raises the
  // database layer's error, and the dialog is then not made.
  Tfrm_SelectSubSys(QWidget* owner, std::string exeDir, std::string mode);

  SubsystemList& List() { return list_; }
  // The accepted subsystem's database.
  std::string ChosenPath() const { return list_.DatabasePath(list_.ChosenAno()); }
  void btn_OkClick();

  platform::TickGrid* wwDBGrid1;
  QPushButton *btn_Ok, *btn_Cancel;

 private:
  SubsystemList list_;
  platform::TDataSource source_;
  platform::DataSetModel model_;
};

}  // namespace tools::cover_register
