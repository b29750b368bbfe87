#pragma once
// UpdateProcedure: what "更新" does to the folder of an installation of the 2014
// release the user named, bringing it to the 2015 release:
//  1. the folder is the typed text without one trailing "\";
//  2. a text that names no folder, or
//  3. a folder without both "public" and "data" subfolders stops with a message;
//  then, before anything is changed, what an earlier run left half done is undone or
//  finished, every carried file is checked against its record and the installer's
//  log INSTALL.LOG is read (a damaged file, a missing, unreadable or too large log
//  stop with the error's message box);
//  4.-6. the carried files replace the old ones together (CarriedFileSwap), each file
//  shown in the status; a file that cannot be written stops the update with the old
//  installation whole;
//  8. the folder Tovu2014 at the root of a drive becomes Tovu2015 (a refused rename
//  leaves it where it is), the log written first naming the new folder, so that a
//  run ending between the two renames the folder next time;
//  9. the log names the new release's programs and titles, and the Windows Access (Jet)
//  databases of the data folder are converted by the carried converting program, each
//  original kept as <name>.jet (a file that cannot be converted is reported and left);
//  10. the new shortcuts and the uninstall entry are written, and only then
//  7. the old shortcuts removed;
//  11. the shell is told that file associations changed;
//  12. "更新完成" in the status and the message "完成".

#include <functional>
#include <string>
#include <vector>

#include "updater/CarriedFiles.h"

namespace updater {

// Whether the folder holds a subfolder "public" and one "data" (names without case)
// whose attributes are exactly those of a plain folder.
bool HasPublicAndDataFolders(const std::string& folder);

struct UpdateHooks {
  std::function<void(const std::string&)> status;  // the status bar's text (GBK)
  std::function<void()> processMessages;           // lets the window repaint
  std::function<void()> onFileStep;                // after each step that changes the folder
};

class UpdateProcedure {
 public:
  enum class Result { Completed, Stopped };

  UpdateProcedure(const std::vector<CarriedFile>& files, UpdateHooks hooks);

  // The update of the folder typed by the user (GBK, Windows form); its messages go
  // through the dialog service.
  Result Run(const std::string& typed);

  // The installation folder as the last run left it (the new name after a rename).
  const std::string& Folder() const { return folder_; }

 private:
  void Status(const std::string& text) const;
  // Stops with the message box of an error.
  Result Fail(const std::string& message) const;
  // Steps 8 and 9: the log as read, with the new folder's name when the folder is the
  // standard one and its rename succeeds, and the release's names; false when the log
  // cannot be written.
  bool RenameAndRewriteLog(const class InstallLog& read);
  // The step after 9: the Jet databases of the data folder converted (DataFolderConversion);
  // a file that cannot be converted is reported and left as it was, and the update goes
  // on. Gives the lines the closing message adds: the conversions' warnings.
  std::string ConvertDataFolder() const;
  // Tells the file step when `changed`; returns it.
  bool Told(bool changed) const;

  const std::vector<CarriedFile>& files_;
  UpdateHooks hooks_;
  std::string folder_;
  mutable bool statusShown_ = false;  // the status names a step in progress
};

}  // namespace updater
