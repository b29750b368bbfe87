#pragma once
// Tbbmemo: the remark dialog ("报表说明") of the entry form: the memo shows the
// sub-table's remark; OK hands the edited text back, which the next save stores.

#include <QDialog>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace stats {

class Tbbmemo : public QDialog {
 public:
  explicit Tbbmemo(QWidget* parent = nullptr);

  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* BitBtn1 = nullptr;  // &Y. 确  定
  QPushButton* BitBtn2 = nullptr;  // &N. 取  消

  // Shows `remark` (read-only unless `editable`); true with the new remark after OK.
  bool Edit(std::string& remark, bool editable, int screenWidth);
};

}  // namespace stats
