#pragma once
// TAboutBox: the about box of the information-management program, a fixed-size dialog
// with the product name, its version and date, and an OK button.

#include <QDialog>

class QLabel;
class QPushButton;

namespace shell {

class TAboutBox : public QDialog {
 public:
  explicit TAboutBox(QWidget* owner);

  QLabel* ProductName = nullptr;
  QLabel* Version = nullptr;
  QLabel* Copyright = nullptr;
  QPushButton* OKButton = nullptr;
};

}  // namespace shell
