#pragma once
// Tlist6: the print selection ("报表打印"): the unit and sub-table lists of Tlist and,
// below them, the print settings: paper, copies, where the page number goes, the
// first page number, the left margins of front and back pages and the printer's
// resolution. The settings stay in the form while the program runs and serve every
// print, also those started from the preview and from the entry form's queries.

#include <string>

#include "stats/PrintLayout.h"
#include "stats/forms/Tlist.h"

class QComboBox;
class QLineEdit;
class QWidget;

namespace stats {

class Tlist6 : public Tlist {
 public:
  Tlist6(TmainData& main, Tdhk& dhk, QWidget* parent = nullptr);

  QWidget* Panel3 = nullptr;
  QComboBox* ComboBox1 = nullptr;     // 纸张
  QLineEdit* LabeledEdit1 = nullptr;  // 打印份数
  QComboBox* ComboBox2 = nullptr;     // 页码打印
  QLineEdit* LabeledEdit2 = nullptr;  // 起始页码
  QLineEdit* LabeledEdit3 = nullptr;  // 正面左距
  QLineEdit* LabeledEdit4 = nullptr;  // 反面左距
  QLineEdit* LabeledEdit5 = nullptr;  // 打印机DPI

  // The resolution the form was last closed with: 0 until then, or when the edit held
  // no number above 0.
  int PrinterDpi = 0;

  // The settings as the controls hold them.
  PrintFormValues Values() const;
  // Writes both margin edits (a run that prints with narrow margins).
  void SetMargins(const std::string& frontLeft, const std::string& backLeft);
  // The paper chosen: both margins follow the paper's width.
  void ComboBox1Change(int index);
  // The printer's horizontal resolution in dots per inch.
  static int PrinterResolution();

  // The unit list's click shows nothing here.
  void CheckListBox1Click(QListWidgetItem* item) override;
  // Settings that are no numbers (or none a printer takes) are refused with a message
  // naming the field, and the form stays open on it.
  void Button1Click() override;

 protected:
  void FormShow() override;
  void done(int result) override;

 private:
  int paperWidth_;  // the width of the paper chosen before, the base of the rescaling
};

}  // namespace stats
