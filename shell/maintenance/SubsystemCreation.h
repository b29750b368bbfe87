#pragma once
// Creating a subsystem from the subsystem list: the checks of the new-subsystem dialog
// and the creation itself. A new subsystem is a row of TOVU_SysName and a database
// file, a copy of Template.mdb filled from a template subsystem (or the empty template
// TOVU_Template.mdb). Whatever goes wrong, no half-made database file stays behind, the
// shell's template connection is back on TOVU_TEMPLATE.mdb and the waiting panel hides.

#include <cstdint>
#include <string>

namespace shell {

// The number the dialog proposes: the highest ANO + 1, 1 for an empty table.
std::string ProposedSubsystemNumber();

// The choices of the dialog when OK is pressed.
struct NewSubsystemInput {
  std::string name;              // as typed
  std::string number;            // as typed
  bool defaultTemplate = true;   // "默认模板" checked
  bool subsystemTemplate = true; // "引用已有子系统模板" chosen (else "空模板")
  std::string pickedTemplate;    // NAME picked in the list of subsystems
};

// Where the dialog's OK check ends.
enum class NewSubsystemCheck { Accepted, FocusName, FocusNumber, StayOpen };

// The checks of OK, each failure with its message. Name and number are taken without
// the blanks around them, here and by CreateSubsystem: a name of blanks is no name.
NewSubsystemCheck CheckNewSubsystem(const NewSubsystemInput& input);

// The waiting panel of the subsystem list.
class WaitingPanel {
 public:
  virtual ~WaitingPanel() = default;
  virtual void Show(const std::string& text) = 0;
  virtual void Hide() = 0;
  // While the template tables are copied: the rows copied of all to copy, first before
  // any row and then after each one.
  virtual void ShowRows(int64_t copied, int64_t total) {}
};

// Appends the row (name, number, SC "0", USED 0) with bound values; a failure shows
// "向数据库中增加一条记录失败！" and answers false.
bool AppendSysNameRow(const std::string& name, const std::string& number);

// Registers and makes the subsystem of an accepted input. True when it is complete; a
// failure has shown its message, except an error of the template copy, which reaches
// the caller after the clean-up.
bool CreateSubsystem(const NewSubsystemInput& input, WaitingPanel& panel);

}  // namespace shell
