#pragma once
// TFrame_Brelon: the cover tab. Its edits show the own cover; leaving any of them saves
// the cover (the row and the statistics program's settings lines).

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <memory>

#include "tools/cover_register/CoverStore.h"

namespace tools {

class TFrame_Brelon : public QWidget {
 public:
  TFrame_Brelon(CoverStore::ConnectionSource connection, std::string exeDir, QWidget* parent = nullptr);

  QLineEdit *edt_Year, *edt_UnitNo, *edt_UnitName, *edt_UnitLeader, *edt_Reporter, *edt_Time, *edt_Tel, *edt_Mobile;
  QLabel *lbl_Title, *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;

  CoverEdits Edits() const;
  void SetEdits(const CoverEdits& edits);
  void LoadCover();
  void SaveCover();
  // The edit of a cover field (for the completeness check's focus).
  QLineEdit* EditOf(CoverEdit edit) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void edt_UnitNameExit(QLineEdit* edit, bool userLeft);
  CoverStore store_;
};

}  // namespace tools
