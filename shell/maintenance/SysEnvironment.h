#pragma once
// The system environment: a few settings of the program (system name, using unit,
// background music, and the hidden folders of the statistics and appointment programs
// and the server name) as the dialog shows and edits them, kept in the global-variant
// object and stored in the table TOVU and in Tovu.ini. The music starts or stops at once
// when the switch is applied.

#include <optional>
#include <string>

namespace shell {

// The characters a text of table TOVU takes (its FKeyValue column); the edits take
// no more.
constexpr size_t kSysEnvTextLength = 255;

// The texts of the dialog's controls (GBK) and its music switch.
struct SysEnvValues {
  std::string SysName;
  std::string UserUnit;
  std::string MusicFile;
  std::string ZurPath;
  std::string RmbPath;
  std::string ServerName;
  bool MusicOn = false;
};

class SysEnvironment {
 public:
  // Reads the global-variant object; the server name as it is now is kept.
  SysEnvironment();

  // What the controls show when the dialog opens.
  const SysEnvValues& Opening() const { return opening_; }

  // Whether the controls say something the global-variant object does not hold: a text
  // that differs once its blanks are trimmed, or another music switch. "应用" is enabled
  // exactly then.
  bool Changed(const SysEnvValues& shown) const;

  // Stores the trimmed texts and the switch in TOVU (system name, using unit) and in
  // Tovu.ini (the others), each place on its own, and takes into the global-variant
  // object what was stored; starts or stops the music as the stored switch says. A
  // text longer than TOVU's values take is refused before anything is written there.
  // Raises std::runtime_error (GBK text) naming what was not stored, after storing
  // the rest. True when the server name changed: the message
  // "服务器地址已更改！请用户重新启动应用程序！" has been shown and the program is to end.
  bool Apply(const SysEnvValues& shown);

  // The hidden folder choices: asks for a folder ("请选择系统路径:") that must hold
  // `programFile` ("WinZUR.EXE", "Pravik.EXE"). The folder when it does; otherwise the
  // message naming the file that is missing, and nothing. Cancelling asks nothing more.
  static std::optional<std::string> ChooseProgramFolder(const std::string& programFile);

 private:
  SysEnvValues opening_;
  std::string serverAtOpening_;
};

}  // namespace shell
