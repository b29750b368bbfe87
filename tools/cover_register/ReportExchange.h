#pragma once
// ReportExchange: 接收 and 上报 of the main window without the window: the file
// dialogs' settings, the receive of a report file into the cover and both registers,
// and the writing of a report file. A receive first checks the whole file, so a file
// that is no report merges nothing; a write says "上报完成！" only when every step
// worked.

#include <string>

#include "platform/access/TADOConnection.h"
#include "platform/dialogs/DialogService.h"
#include "tools/cover_register/RegisterLogic.h"

namespace tools::cover_register {

// The settings of both file dialogs (save: the export's), after making the folders
// C:\TBSB and C:\TBSB\VKQ when they are missing.
platform::FileRequest ReportFileRequest(bool save);

class ReportExchange {
 public:
  // `exeDir`: the program folder (Windows form, trailing "\").
  ReportExchange(std::string exeDir, platform::access::TADOConnection* own, RegisterLogic& lx, RegisterLogic& tx);

  // Asks for a report file and merges it: the cover, then the 离休 and 退休 rows.
  // False when cancelled or refused (the error box has been shown).
  bool Receive();
  // Merges the report file at `path`. A report file of an office still on Windows (a
  // Jet file) is converted into a temporary file first and that is checked and merged
  // as a report file of this suite; the Jet file itself is only read.
  bool ReceiveFile(const std::string& path);
  // Writes a report file at `path` from the blank: the own cover and both registers,
  // made beside `path` (`path` + ".part") and checked before it replaces `path` whole;
  // "上报完成！" when all of it worked, the error box at the first failure, which
  // leaves an earlier file at `path` as it was.
  bool WriteReport(const std::string& path);
  // Asks for the target and writes the report file there.
  bool Export();

 private:
  // Checks and merges the Access file at `path`; messages name `shownName`.
  bool Merge(const std::string& path, const std::string& shownName);

  std::string exeDir_;
  platform::access::TADOConnection* own_;
  RegisterLogic& lx_;
  RegisterLogic& tx_;
};

}  // namespace tools::cover_register
