#pragma once
// Renaming and renumbering one subsystem: what the edit dialog of the subsystem list
// does with the name and number typed. A new number moves the subsystem's database file
// first; when the row is then not written (the user declines, the row is refused or its
// post fails), the file moves back, so file and row always carry the same number. A
// program stopped in between is settled at the next connection the same way
// (SubsystemFileSteps.h). A number another subsystem holds is refused before anything
// moves, so two rows never share one database.

#include <string>

#include "shell/databases/Ut_sysname.h"

namespace shell {

class SysNameEditor {
 public:
  // How the dialog goes on after OK.
  enum class Outcome { StayOpen, CloseOk, CloseCancel };

  SysNameEditor();

  // Loads the row of that name; the dialog shows Row().NAME and Row().ANO.
  void EditSysName(const std::string& name);
  const CSysName& Row() const { return row_; }

  // OK with the texts of the name and number edits, taken without the blanks around
  // them (a name of blanks is the empty name).
  Outcome Ok(const std::string& nameText, const std::string& anoText);

  // Writes the row when it changed and the user agrees: 0 saved, nothing to save or a
  // message shown; -3 the user declined; -2 the row could not be written.
  int SaveSysName(const std::string& nameText, const std::string& anoText);

 private:
  bool NumberHeldByAnother(const std::string& number);
  // For a new number: the rows of both numbers recorded beside their files, just before
  // the row commits.
  void RecordRenumbering();
  void ShowMessage(const char* utf8);

  CSysName row_;
  CSysName saved_;
  CSysName_Rs query_;
  std::string oldName_;
  std::string oldNumber_;
  std::string newNumber_;
  bool written_ = false;
};

}  // namespace shell
