#pragma once
// Tlists2: the list of backups (backup\ of the program folder) for 系统数据恢复 and
// 备份数据删除; the caller sets the caption and the prompt. A caption holding "删除"
// is the deletion: any number of entries may be ticked, and 确定 removes each ticked
// backup with its whole content. Otherwise ticking an entry unticks the others and
// makes it the folder to restore. 确定 does nothing while nothing is ticked.

#include <QDialog>

#include <string>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace stats {

class Tlists2 : public QDialog {
 public:
  // `exeDir`: the program folder (Windows form, trailing "\").
  explicit Tlists2(std::string exeDir, QWidget* parent = nullptr);

  QListWidget* CheckListBox1 = nullptr;
  QLabel* fcLabel2 = nullptr;       // the prompt
  QPushButton* Button1 = nullptr;   // &Y.确定
  QPushButton* Button2 = nullptr;   // &N.取消

  // The folder a restore is to take, remembered until another entry is ticked.
  std::string chosenFolder;

  bool DeleteMode() const;
  void Button1Click();
  void CheckListBox1Click(QListWidgetItem* item);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::string exeDir_;
  bool ticking_ = false;
};

}  // namespace stats
