#pragma once
// Tfrm_Main: the update program's only window. The user names the folder of the 2014
// installation (typed, or chosen with 浏览) and starts the update with 更新; the
// status bar names each file as it is written, and the window closes once the update
// completed. A stopped update leaves the window open for another attempt.

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QWidget>

#include <vector>

#include "updater/CarriedFiles.h"

namespace updater {

class Tfrm_Main : public QWidget {
 public:
  // `files`: the carried files, kept by the caller while the window lives.
  explicit Tfrm_Main(const std::vector<CarriedFile>& files, QWidget* parent = nullptr);

  void btn_BrowseClick();
  void btn_OkClick();
  void btn_CancelClick();

  QFrame* Panel1;
  QLabel* Label1;
  QGroupBox* GroupBox1;
  QLineEdit* edt_Path;
  QPushButton *btn_Browse, *btn_Ok, *btn_Cancel;
  QStatusBar* StatusBar1;

 private:
  const std::vector<CarriedFile>& files_;
};

// The program: the application, the dialog service, the window centred on the screen;
// the exit status of the event loop.
int RunSeltor(int argc, char** argv, const std::vector<CarriedFile>& files);

}  // namespace updater
