/*
 * Decides which folder a backup goes to, from a typed name or a folder picked in the browser.
 * SelectFolder sets FolderSelected, and Accept then follows one of two paths: typed text is
 * trimmed and checked, a picked path is taken as it stands. FolderName and BaseFolder change only
 * in Accept, after the checks have passed.
 */
#include "shell/maintenance/DateFolderChoice.h"

#include <optional>

#include "platform/dialogs/DialogService.h"
#include "platform/errors/RefusalText.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_string.h"

namespace shell {

// Walks the name byte by byte but takes a two-byte character as a unit. "a.b" passes and "a..b" is
// refused.
bool IsPlainFolderName(const std::string& name) {
  for (size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    // A trail byte of a two-byte character may be "\" (0x5C); it is part of the character.
    if (platform::IsGbkPairAt(name, i)) {
      // Together with the loop's own step this passes over both bytes of the pair.
      ++i;
      continue;
    }
    if (byte < 0x20 || byte == 0x7F || byte == '\\' || byte == '/' || byte == ':') return false;
    if (byte == '.' && i + 1 < name.size() && name[i + 1] == '.') return false;
  }
  return true;
}

std::string LongBackupNameRefusal(const std::string& name) {
  // Counts characters, not bytes: 15 Chinese characters take 30 bytes and still fit, and a
  // sixteenth is refused.
  const int characters = GbkCharacterCount(name);
  if (characters <= kBackupNameCharacters) return {};
  return platform::Gbk("备份目录名") + platform::NameInQuotes(name) + platform::Gbk("有 ") + std::to_string(characters) +
         platform::Gbk(" 个字符，备份记录最多容纳 ") + std::to_string(kBackupNameCharacters) +
         platform::Gbk(" 个字符，请重新输入！");
}

std::string DateFolderChoice::SelectFolder() {
  platform::FolderRequest request;
  request.caption = platform::Gbk("请选择备份文件目录");
  const std::optional<std::string> folder = platform::Dialogs().SelectFolder(request);
  if (!folder || folder->empty()) return {};
  // A cancelled browse has returned before this point, so an earlier pick stays in force.
  FolderSelected = true;
  return picked_.Show(*folder);
}

bool DateFolderChoice::Accept(const std::string& typed) {
  // A typed name is taken without the blanks around it; a blank one would name a
  // folder of blanks, or the base folder itself, and list as an invisible backup.
  const std::string text = FolderSelected ? typed : std::string(platform::TrimText(typed));
  if (!FolderSelected && text.empty()) {
    platform::Dialogs().MessageBox(platform::Gbk("备份目录名不能为空，请重新输入！"), platform::Gbk("备份目录名"),
                                   platform::MessageButtons::Ok, platform::MessageIcon::Warning);
    return false;
  }
  // Needs the check for empty text above it, because IsPlainFolderName accepts the empty name.
  if (!FolderSelected && !IsPlainFolderName(text)) {
    platform::Dialogs().MessageBox(platform::Gbk("备份目录名不能含有“\\”、“/”、“:”、“..”或控制字符，请重新输入！"),
                                   platform::Gbk("备份目录名"), platform::MessageButtons::Ok,
                                   platform::MessageIcon::Warning);
    return false;
  }
  const std::string tooLong = FolderSelected ? std::string() : LongBackupNameRefusal(text);
  if (!tooLong.empty()) {
    platform::Dialogs().MessageBox(tooLong, platform::Gbk("备份目录名"), platform::MessageButtons::Ok,
                                   platform::MessageIcon::Warning);
    return false;
  }
  FolderName = text;
  // Turns the shown text back into the folder's real path; for a typed name BaseFolder stays as it
  // was.
  if (FolderSelected) BaseFolder = picked_.Inner(text);
  return true;
}

}  // namespace shell
