#pragma once
// Tfrm_SelectTB: the choice of the report set, a system first and then one of its
// sets, from the statistics program's catalogue <exeDir>public\tb.

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <string>
#include <vector>

namespace tools::compare {

class Tfrm_SelectTB : public QDialog {
 public:
  // `currentSet`: the number of the current set; its system and it start selected.
  Tfrm_SelectTB(QWidget* owner, const std::string& exeDir, const std::string& currentSet);

  // After result 1: the chosen set's number, its name as listed ("6.名称") and the name
  // of the chosen system.
  std::string SetNumber() const;
  std::string SetName() const;
  std::string SystemName() const;

  QLabel* Label1;
  QListWidget* wwDBGrid_Sys;
  QLabel* Label2;
  QListWidget* wwDBGrid1;
  QPushButton* btn_Ok;
  QPushButton* btn_Cancel;

 private:
  struct Row {
    int number = 0;
    std::string name;  // sets: 编号 + "." + 名称
    int group = 0;     // 归口
  };

  void Load(const std::string& exeDir, const std::string& currentSet);
  // Lists the sets of the current system (ClientDataSet_SysAfterScroll).
  void ShowSetsOfSystem(const std::string& currentSet);

  std::vector<Row> systems_;
  std::vector<Row> sets_;
  std::vector<const Row*> shownSets_;
};

}  // namespace tools::compare
