#pragma once
// Ttbqh: the switch form ("套表切换"): the systems of the catalogue and the sets of the
// chosen one, opened with the current system and set selected. OK makes the chosen
// set current (the main window does it with the two selected items).

#include <QDialog>

#include <string>

#include "stats/TbCatalogue.h"

class QListWidget;
class QPushButton;

namespace stats {

class TmainData;

class Ttbqh : public QDialog {
 public:
  explicit Ttbqh(TmainData& main, QWidget* parent = nullptr);

  QListWidget* ListBox1 = nullptr;  // systems
  QListWidget* ListBox2 = nullptr;  // sets
  QPushButton* BitBtn1 = nullptr;   // &Y.确定
  QPushButton* BitBtn2 = nullptr;   // &N.取消

  // The catalogue's lists; the maintenance form shares its system numbers.
  TbCatalogue catalogue;

  void ListBox1Click();
  // The selected items; empty when a list holds none.
  std::string SystemItem() const;
  std::string SetItem() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  ListChoice systems_, sets_;
};

}  // namespace stats
