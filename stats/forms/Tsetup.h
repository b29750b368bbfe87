#pragma once
// Tsetup: the settings dialog ("系统参数设置"). Tab s1 edits the user table (only
// for a user with the administrator right; the password column is masked and a typed
// password is stored as its hash), tab s2 the main-screen colour, picture and music,
// tab s3 the grid colour and the switches of the supplementary text and the music.
// 确定 stores the look settings in the main window's settings, rewrites their lines
// of the settings file and rebuilds the background page.

#include <QDialog>

#include <memory>
#include <string>

#include "platform/files/ShownPathText.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace korvel {
class TKORVELTable;
}

namespace platform {
class DataSetGrid;
class DataSetModel;
class TDataSource;
}

namespace stats {

class ColorBox;
class Tmain;

class Tsetup : public QDialog {
 public:
  explicit Tsetup(Tmain& main, QWidget* parent = nullptr);
  ~Tsetup() override;

  QTabWidget* page = nullptr;
  QWidget* s1 = nullptr;  // only with the administrator right
  QWidget* s2 = nullptr;
  QWidget* s3 = nullptr;
  platform::DataSetGrid* DBGrid1 = nullptr;
  std::unique_ptr<korvel::TKORVELTable> pasdbf;  // the user table
  ColorBox* fcColorCombo1 = nullptr;
  ColorBox* fcColorCombo2 = nullptr;
  QLineEdit* Edit1 = nullptr;  // picture file
  QLineEdit* Edit2 = nullptr;  // music file
  QPushButton* Button3 = nullptr;
  QPushButton* Button4 = nullptr;
  QRadioButton* RadioButton1 = nullptr;  // supplementary text on
  QRadioButton* RadioButton2 = nullptr;
  QRadioButton* RadioButton3 = nullptr;  // music on
  QRadioButton* RadioButton4 = nullptr;
  QPushButton* button1 = nullptr;  // 确定
  QPushButton* button2 = nullptr;  // 取消

  void button1Click();
  void Button3Click();
  void Button4Click();

 protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

 private:
  QWidget* MakePasswordTab();
  QWidget* MakeBackgroundTab();
  QWidget* MakeOtherTab();
  void s1Show();

  Tmain& main_;
  // The files behind Edit1 and Edit2, kept in the settings' form while the boxes show
  // them as the user knows them.
  platform::ShownPathText pictureFile_;
  platform::ShownPathText musicFile_;
  std::unique_ptr<platform::TDataSource> userSource_;
  platform::DataSetModel* userModel_ = nullptr;
};

}  // namespace stats
