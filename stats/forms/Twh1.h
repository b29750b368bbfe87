#pragma once
// Twh1: the reporting units of the current set ("填报单位维护"): the grid of the data
// table's units (number and name read-only, reporter and telephone editable) with a
// navigator bar, and the commands 返回, 单位名导入 (units taken over from the common
// units through Tlists), 清空 and 打印 (the roster). The work is ReportingUnits'; on
// closing, a set without units gets the summary unit.

#include <QDialog>

#include <optional>

#include "stats/ReportingUnits.h"
#include "stats/forms/UnitGridLook.h"

class QPushButton;

namespace platform {
class DataSetGrid;
class DataSetModel;
}

namespace stats {

class NavigatorBar;
class Tdhk;
class Tlists;
class TmainData;

class Twh1 : public QDialog {
 public:
  Twh1(TmainData& main, Tdhk& dhk, Tlists& lists, QWidget* parent = nullptr);
  ~Twh1() override;

  platform::DataSetGrid* DBGrid1 = nullptr;
  NavigatorBar* DBNavigator1 = nullptr;
  QPushButton* Button1 = nullptr;  // &E.返回
  QPushButton* Button2 = nullptr;  // &A.单位名导入
  QPushButton* Button3 = nullptr;  // &D.清空
  QPushButton* Button4 = nullptr;  // &P.打印

  ReportingUnits& Work() { return work_; }

  void Button2Click();
  void DeleteClick();

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void done(int result) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Runs a step that may raise; the error is reported as any error is.
  bool Guarded(const std::function<void()>& step);

  std::optional<UnitKeyWording> keyWording_;  // while shown
  TmainData& main_;
  Tdhk& dhk_;
  Tlists& lists_;
  ReportingUnits work_;
  platform::DataSetModel* model_ = nullptr;
};

}  // namespace stats
