#pragma once
// What the subsystem list does with its rows, apart from showing them: who may use its
// buttons, which rows a user may tick, switching the current subsystem, and refusing to
// edit or delete the current one. The list's window holds the rows and the tick.

#include <string>

namespace shell {

// A notice of the subsystem dialogs: the text with the title "确认" and an OK button.
void SubsystemNotice(const std::string& gbkText);

struct SubsystemButtonRights {
  bool add = false;
  bool edit = false;
  bool remove = false;
};

// SA: all three; any other login: the sub-rights of its group's menu right "信息子系统".
SubsystemButtonRights SubsystemListRights();

// The number of the current subsystem: the two characters after "TOVU_DAT".
std::string CurrentSubsystemNumber();
// Whether a row's number, blanks trimmed, is the current subsystem's.
bool IsCurrentSubsystemRow(const std::string& ano);

// Whether the login may tick the row: SA always, another login when its group's
// subsystem rights hold the number; otherwise a message names the subsystem.
bool MayTickSubsystem(const std::string& name, const std::string& ano);

// Makes the ticked row the current subsystem: saved in the user's row, then connected.
// When the subsystem does not open, the previous one is saved and connected again, a
// message names the subsystem that would not open, and the answer is false.
bool SwitchSubsystem(const std::string& name, const std::string& ano);

// Whether the row may be edited (or deleted): not the current subsystem, which is
// refused with its message.
bool MayChangeSubsystem(const std::string& ano, bool forDelete);

// Asks, then deletes the subsystem's database file and its row; a file that is missing
// already is no obstacle, a file that cannot be deleted keeps the row. True when the
// row went.
bool DeleteSubsystem(const std::string& name, const std::string& ano);

}  // namespace shell
