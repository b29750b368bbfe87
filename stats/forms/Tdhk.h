#pragma once
// Tdhk: the one-line input dialog ("对话框") of the searches: the caller sets the
// prompt (and, where it wants, the text), shows it and reads Edit1 after OK. The edit
// keeps its text from one use to the next.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace stats {

class Tdhk : public QDialog {
 public:
  explicit Tdhk(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QPushButton* BitBtn1 = nullptr;  // &Y.确定
  QPushButton* BitBtn2 = nullptr;  // &N.取消

 protected:
  void showEvent(QShowEvent* event) override;
};

}  // namespace stats
