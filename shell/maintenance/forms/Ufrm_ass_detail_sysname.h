#pragma once
// Tfrm_ASS_Detail_SysName: the subsystem list. It shows the rows of TOVU_SysName with
// one tick, at first on the current subsystem; 确定 makes the ticked subsystem the
// current one, 新建 creates a subsystem (Tfrm_New_SubSys), 修改 renames or renumbers the
// current row's subsystem (Tfrm_Edit_SysName) and 删除 deletes it. Who may tick and
// press what, the switch, the creation and the delete are the rules of
// shell/maintenance; this window holds the rows, the tick and the waiting notice.

#include <QDialog>

#include <functional>
#include <string>

#include "platform/access/TADOQuery.h"
#include "platform/dataset/TDataSource.h"
#include "platform/qt/DataSetModel.h"

class QAction;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace platform {
class TickGrid;
}

namespace shell {

class Tfrm_ASS_Detail_SysName : public QDialog {
 public:
  explicit Tfrm_ASS_Detail_SysName(QWidget* owner);
  ~Tfrm_ASS_Detail_SysName() override;

  // Told after the current subsystem changed, so that the owner shows its name.
  std::function<void()> RefreshSubSysCaption;

  platform::access::TADOQuery Rs;
  platform::TDataSource Ds;
  platform::TickGrid* Grid = nullptr;
  QPushButton* btn_New = nullptr;
  QPushButton* btn_Edit = nullptr;
  QPushButton* btn_Delete = nullptr;
  QPushButton* btn_Cancel = nullptr;
  QPushButton* btn_Ok = nullptr;
  QFrame* Panel3 = nullptr;  // the waiting notice of a creation
  QLabel* Label2 = nullptr;
  QProgressBar* CopyProgress = nullptr;  // the rows of the template copy, under Label2
  QAction* act_Add = nullptr;
  QAction* act_Edit = nullptr;
  QAction* act_Delete = nullptr;
  QAction* act_Cancel = nullptr;
  QAction* act_Ok = nullptr;
  QAction* act_Open_SysNameTable = nullptr;
  QAction* act_ToggleCurrentSysname = nullptr;
  QAction* act_SetMenuRights = nullptr;

  // Reads the rows again; no row is ticked afterwards.
  void act_Open_SysNameTableExecute();
  // Ticks the row of the current subsystem, if the list has it.
  void act_ToggleCurrentSysnameExecute();
  // Enables 新建, 修改 and 删除 by the login's rights.
  void act_SetMenuRightsExecute();
  // Before the current row is ticked: whether the login may use that subsystem.
  bool GridMultiSelectRecord();
  void act_OkExecute();
  void act_AddExecute();
  void act_EditExecute();
  void act_DeleteExecute();
  void act_CancelExecute();

 private:
  class Waiting;

  void BuildGrid();
  void BuildButtons();
  void BuildActions();
  void FormCreate();
  // NAME and ANO of the current row, as stored.
  std::string RowText(const char* field);

  platform::DataSetModel model_;
};

}  // namespace shell
