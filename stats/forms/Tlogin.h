#pragma once
// Tlogin: the full-screen login of the statistics program over its picture. The user
// types a name and a password; the user table decides (stats/UserLogin.h). Esc in
// either box, 取消, or a wrong name or password at the third try ends the program.
// After a login `level` holds the user's 级别 and "请稍侯..." shows while the program
// creates its forms.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace korvel {
class TKORVELTable;
}

namespace stats {

class UserLogin;

class Tlogin : public QWidget {
 public:
  explicit Tlogin(std::string exeDir, QWidget* parent = nullptr);
  ~Tlogin() override;

  bool waiting() const;
  // The tries so far; after a login, the user's 级别.
  uint16_t level() const;

  // Ends the process; tests replace it.
  std::function<void(int code)> exitProcess;

  QLabel* Image1 = nullptr;
  QFrame* Bevel1 = nullptr;
  QLabel* fcLabel1 = nullptr;
  QLineEdit* Edit1 = nullptr;  // user name
  QLineEdit* Edit2 = nullptr;  // password
  QPushButton* BitBtn1 = nullptr;  // 确定
  QPushButton* BitBtn2 = nullptr;  // 取消
  QLabel* Label1 = nullptr;        // 请稍侯...
  std::unique_ptr<korvel::TKORVELTable> pasdbf;

  // One try with the typed name and password (Enter in the password box, 确定).
  void Edit2Enter();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
  void FormActivate();

  std::string exeDir_;
  std::unique_ptr<UserLogin> login_;
};

}  // namespace stats
