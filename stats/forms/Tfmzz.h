#pragma once
// Tfmzz: the cover form: the current set's cover texts from the catalogue and the
// period, unit, dates, reporter and telephone from the settings. 确定 stores the
// catalogue's texts into the set's row and rewrites the settings' cover lines only.

#include <QDialog>

#include <array>

class QLineEdit;
class QPushButton;

namespace stats {

class TmainData;

class Tfmzz : public QDialog {
 public:
  explicit Tfmzz(TmainData& main, QWidget* parent = nullptr);

  // Edit1 ... Edit15 (index 0 is Edit1).
  std::array<QLineEdit*, 15> Edits{};
  QLineEdit* Edit(int number) const { return Edits[static_cast<size_t>(number - 1)]; }
  QPushButton* BitBtn1 = nullptr;  // &Y.确定
  QPushButton* BitBtn2 = nullptr;  // &N.取消

  void FormShow();
  void BitBtn1Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  TmainData& main_;
};

}  // namespace stats
