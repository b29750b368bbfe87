#pragma once
// TQuit: the exit confirmation of the statistics program, "退出系统吗？" with
// "&Y.确定" (the default) and "&N.取消". Shown modally by the main window's close.

#include <QDialog>

class QLabel;
class QPushButton;

namespace stats {

class TQuit : public QDialog {
 public:
  explicit TQuit(QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QPushButton* button1 = nullptr;  // 确定
  QPushButton* button2 = nullptr;  // 取消
};

}  // namespace stats
