#pragma once
// What the folder-name dialog of a backup decides: the name of the backup's folder
// below the kind's base folder, typed by the user, or another folder picked whole with
// the folder browser. A typed name stays one folder inside its base folder: a name
// holding "\", "/", ":", ".." or a control character is refused with a message, and so
// is one longer than the list of named backups holds. A picked folder is a full path,
// shown as the user knows it, and is taken as it stands (also after editing it).

#include <string>

#include "platform/files/ShownPathText.h"

namespace shell {

// The characters a named backup's name may have: what the list of named backups holds
// (BackupRcd.bckpDate).
constexpr int kBackupNameCharacters = 15;

// The message refusing a typed name longer than the list of named backups holds, or ""
// when the name fits (GBK).
std::string LongBackupNameRefusal(const std::string& name);

// Whether a typed name is one folder name (GBK): no separator, drive colon, ".." or
// control character. The empty name is one (the base folder itself).
bool IsPlainFolderName(const std::string& name);

class DateFolderChoice {
 public:
  DateFolderChoice() = default;
  DateFolderChoice(std::string folderName, std::string baseFolder)
      : FolderName(std::move(folderName)), BaseFolder(std::move(baseFolder)) {}

  // The browse button: asks for a folder ("请选择备份文件目录", no root, nothing
  // preselected). The picked folder's full path as the edit then shows it, or the
  // empty text when the user cancelled (nothing changes).
  std::string SelectFolder();

  // OK with the edit's text: a typed name loses the blanks around it and is refused
  // (false, after the message) when nothing is left, it is not a plain folder name or it
  // is too long for the list of named backups; otherwise FolderName := the text, and
  // after browsing BaseFolder := the folder the text names (the picked one while the
  // text is left as shown).
  bool Accept(const std::string& text);

  std::string FolderName;
  std::string BaseFolder;
  bool FolderSelected = false;

 private:
  platform::ShownPathText picked_;
};

}  // namespace shell
