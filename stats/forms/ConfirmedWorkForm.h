#pragma once
// ConfirmedWorkForm: a form that asks before it works: a prompt (Label1), a line that
// names what the work is at (Label2), and 确定, which runs the work, beside 取消. Both
// buttons show when the form does and hide while the work runs.

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace stats {

class ConfirmedWorkForm : public QDialog {
 public:
  explicit ConfirmedWorkForm(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QPushButton* Button1 = nullptr;  // &Y.确定
  QPushButton* Button2 = nullptr;  // &N.取消

  virtual void Button1Click() = 0;

 protected:
  void showEvent(QShowEvent* event) override;
  void ShowButtons(bool shown);
  // Label2 shows `text` at once, while the work goes on.
  void ShowProgress(const std::string& text);

  QVBoxLayout* layout_ = nullptr;  // Label1, Label2, the buttons
};

}  // namespace stats
