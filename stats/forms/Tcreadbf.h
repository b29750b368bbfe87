#pragma once
// Tcreadbf: the rebuild form ("重新构建数据库"). Shown modally by the sub-table form,
// it paints first and then rebuilds the current set's data table (DataTableRebuild),
// naming each unit and sub-table as it goes and moving its progress bar; it closes
// itself at the end.

#include <QDialog>

#include <optional>

#include "stats/DataTableRebuild.h"

class QLabel;
class QProgressBar;
class QTimer;

namespace stats {

class TmainData;

class Tcreadbf : public QDialog {
 public:
  explicit Tcreadbf(TmainData& main, QWidget* parent = nullptr);
  ~Tcreadbf() override;

  QProgressBar* ProgressBar1 = nullptr;
  QLabel* Label3 = nullptr;  // the current unit and sub-table
  QTimer* Timer1 = nullptr;

  // What the last run did (nothing while none ran).
  std::optional<DataTableRebuild::Outcome> lastOutcome;

  void FormActivate();
  void Timer1Timer();
  void FormClose();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  void ShowProgress(const std::string& label, int step, int total);

  TmainData& main_;
};

}  // namespace stats
