#pragma once
// Tzbwh: the sub-table form ("子表维护") over the current set's `zb`: the grid of
// numbers and titles with a small navigator bar, and the commands 编辑, 导入,
// 批量导入, XLS导入, 构库 and 返回 (the work is ZbMaintenance's). The definition
// editor and the data-table rebuild are forms of their own, handed in by the program.

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "stats/ZbMaintenance.h"

class QPushButton;

namespace platform {
class DataSetGrid;
class DataSetModel;
}

namespace stats {

class NavigatorBar;
class TmainData;

class Tzbwh : public QDialog {
 public:
  explicit Tzbwh(TmainData& main, QWidget* parent = nullptr);
  ~Tzbwh() override;

  platform::DataSetGrid* DBGrid1 = nullptr;
  NavigatorBar* DBNavigator1 = nullptr;  // an inserted row is posted at once
  QPushButton* Button1 = nullptr;  // &E.编辑
  QPushButton* Button2 = nullptr;  // &L.导入
  QPushButton* Button3 = nullptr;  // &P.批量导入
  QPushButton* Button6 = nullptr;  // &I.XLS导入
  QPushButton* Button5 = nullptr;  // &C.构库
  QPushButton* Button4 = nullptr;  // &X.返回

  // The definition editor: shows the lines modally and gives the lines it closed
  // with. Not set: 编辑 does nothing.
  std::function<std::vector<std::string>(const std::vector<std::string>&)> editDefinition;
  // The data-table rebuild form, shown modally. Not set: 构库 does nothing.
  std::function<void()> rebuildDataTable;

  ZbMaintenance& Work() { return work_; }

  void Button1Click();
  void Button5Click();
  bool DBGrid1KeyDown(int key);

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs a step that may raise; the error is reported as any error is.
  template <typename Step>
  void Guarded(Step step);

  TmainData& main_;
  ZbMaintenance work_;
  platform::DataSetModel* model_ = nullptr;
};

}  // namespace stats
