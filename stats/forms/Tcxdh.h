#pragma once
// Tcxdh: the number of the row or column a query shows: a spin edit from 1 to the
// maximum the caller sets; showing it starts at 1, OK lowers a higher number to the
// maximum.

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

namespace stats {

class Tcxdh : public QDialog {
 public:
  explicit Tcxdh(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QSpinBox* SpinEdit1 = nullptr;
  QPushButton* BitBtn1 = nullptr;  // &Y.确定
  QPushButton* BitBtn2 = nullptr;  // &N.取消

  void SetMaximum(int maximum);
  int Maximum() const { return maximum_; }
  int Value() const;
  void SetValue(int value);
  void BitBtn1Click();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  int maximum_ = 1;
};

}  // namespace stats
