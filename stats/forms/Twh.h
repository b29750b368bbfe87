#pragma once
// Twh: the common units of all report sets ("系统公用单位维护"): the editable grid of
// `alldw` with a navigator bar (whose delete takes the current unit at once; the
// grid's own delete key asks first), and the commands Excel导入 (unit names from the
// first sheet of a workbook), 返回, 打印 (the roster) and 清空. The work is
// CommonUnits'.

#include <QDialog>

#include <optional>

#include "stats/CommonUnits.h"
#include "stats/forms/UnitGridLook.h"

class QPushButton;

namespace platform {
class DataSetGrid;
class DataSetModel;
}

namespace stats {

class NavigatorBar;
class Tdhk;
class TmainData;

class Twh : public QDialog {
 public:
  Twh(TmainData& main, Tdhk& dhk, QWidget* parent = nullptr);
  ~Twh() override;

  platform::DataSetGrid* DBGrid1 = nullptr;
  NavigatorBar* DBNavigator1 = nullptr;
  QPushButton* Button1 = nullptr;  // &A.Excel导入
  QPushButton* Button2 = nullptr;  // &E.返回
  QPushButton* Button3 = nullptr;  // &P.打印
  QPushButton* Button4 = nullptr;  // &D.清空

  CommonUnits& Work() { return work_; }

  void Button1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void done(int result) override;

 private:
  bool Guarded(const std::function<void()>& step);

  std::optional<UnitKeyWording> keyWording_;  // while shown
  Tdhk& dhk_;
  CommonUnits work_;
  platform::DataSetModel* model_ = nullptr;
};

}  // namespace stats
