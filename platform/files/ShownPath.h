#pragma once
// The form of a path shown to the user. Inside the programs a path keeps its Windows
// form ("\home\u\Backup\TOVU_DAT.BAK", "A:\sbtb5.dat"), which the user never typed on
// this system. A message names a file as the user knows it: with the drive letter
// where a drive setting of the installation maps that drive (the user chose that
// letter), else as the Linux path it stands for ("/home/u/Backup/TOVU_DAT.BAK"), with
// each existing component in the case the file system holds. A drive that no setting
// maps names a folder the user never saw, so its paths are shown as Linux paths too.
//
// Both take and give GBK text, ready to be placed into a message.

#include <string>
#include <string_view>

namespace platform {

// "A:\sbtb5.dat" where drive A is set, else "/media/usb/sbtb5.dat"; "" stays "".
std::string ShownPath(std::string_view winPath);

// As ShownPath, and a drive form is followed by the folder it stands for, for a user
// who may not remember where a drive setting points:
// "A:\sbtb5.dat（/media/usb/sbtb5.dat）".
std::string ShownPathWithFolder(std::string_view winPath);

}  // namespace platform
