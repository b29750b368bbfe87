#pragma once
// TFrame_Brelon: the cover tab. Its edits show the own cover; leaving any of them saves
// the cover (the row and the statistics program's settings lines). A text its column
// cannot hold and a date that names no day are refused with a message, and the edit
// takes the focus again; a failed save is told in the program's words. Another window
// taking the focus (a message, another program) is no leave.

#include <QLabel>
#include <QLineEdit>
#include <QWidget>

#include <memory>
#include <optional>

#include "tools/cover_register/CoverStore.h"

namespace tools::cover_register {

class TFrame_Brelon : public QWidget {
 public:
  TFrame_Brelon(CoverStore::ConnectionSource connection, std::string exeDir, QWidget* parent = nullptr);

  QLineEdit *edt_Year, *edt_UnitNo, *edt_UnitName, *edt_UnitLeader, *edt_Reporter, *edt_Time, *edt_Tel, *edt_Mobile;
  QLabel *lbl_Title, *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;

  CoverEdits Edits() const;
  void SetEdits(const CoverEdits& edits);
  void LoadCover();
  // Checks and saves the cover as the edits show it; false when it is not saved so
  // (the user has been told why, once for the same texts).
  bool SaveCover();
  // The edit of a cover field (for the completeness check's focus).
  QLineEdit* EditOf(CoverEdit edit) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void edt_UnitNameExit();
  // Tells `message` unless the same texts were told about already, and gives `edit`
  // the focus again.
  void Refuse(const std::string& message, QLineEdit* edit);

  CoverStore store_;
  std::optional<CoverEdits> told_;  // the texts last refused or failed, told once
};

}  // namespace tools::cover_register
