#pragma once
// Tfrm_InputText: the unit chooser's filter box, shown beside it (not modal). Each
// change of the text refilters the chooser; "确定" and Enter close the box keeping the
// filter, "取消" and Esc undo the last change first. It frees itself when closed.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace tools::compare {

class Tfrm_InputText : public QDialog {
 public:
  explicit Tfrm_InputText(QWidget* owner);

  void btn_OkClick();
  void btn_CancelClick();

  QLabel* Label1;
  QLineEdit* edt_InputText;
  QPushButton* btn_Ok;
  QPushButton* btn_Cancel;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tools::compare
