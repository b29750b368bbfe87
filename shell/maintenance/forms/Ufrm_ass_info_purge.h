#pragma once
// Tfrm_ASS_Info_Purge: the information clear ("信息清除——选择信息集"). The grid lists the
// information sets of the current subsystem with a tick column; ticked rows show sky
// blue. "清除" empties the ticked sets (all sets when the basic one is ticked) with the
// progress in a panel over the grid; "全部选中" (Ctrl+A) and "全部解选" tick and untick
// every row.

#include <QDialog>

#include "platform/dataset/TDataSource.h"
#include "platform/qt/DataSetModel.h"
#include "shell/maintenance/InfoPurge.h"

class QAction;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;

namespace platform {
class TickGrid;
}

namespace shell {

// The list's model: the tick column in the button colour, the other cells of a ticked
// row sky blue with black text.
class InfoPurgeListModel : public platform::DataSetModel {
 public:
  using platform::DataSetModel::DataSetModel;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool RowTicked(int row) const;
};

class Tfrm_ASS_Info_Purge : public QDialog {
 public:
  explicit Tfrm_ASS_Info_Purge(QWidget* owner);
  ~Tfrm_ASS_Info_Purge() override;

  InfoPurge& Logic() { return logic_; }

  void FormCreate();
  void btn_ClearClick();
  void act_SelectedAllExecute();
  void btn_SelectAllClick();
  void btn_UnSelectAllClick();
  void btn_ExitClick();

  platform::TickGrid* Grid = nullptr;
  QPushButton* btn_Clear = nullptr;
  QPushButton* btn_Exit = nullptr;
  QPushButton* btn_SelectAll = nullptr;
  QPushButton* btn_UnSelectAll = nullptr;
  QAction* act_SelectedAll = nullptr;
  QFrame* Panel3 = nullptr;
  QLabel* Label1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

 private:
  class PanelProgress;

  void BuildGrid();
  void BuildPanel();
  void CentrePanel();
  void Refresh();

  InfoPurge logic_;
  platform::TDataSource source_;
  InfoPurgeListModel model_;
};

}  // namespace shell
