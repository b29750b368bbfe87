#pragma once
// The naming of subsystems and their database files in the data folder: a subsystem
// numbered "07" keeps its data in DbPath\TOVU_DAT07.mdb, and "TOVU_DAT07" is the value
// CSecurity::CurrentSubSys holds while it is current. New databases are copies of the
// data folder's Template.mdb or TOVU_Template.mdb.

#include <string>

namespace shell {

// The number as the row and the file name hold it: "0" put in front of one character.
std::string SubsystemNumber(const std::string& typed);
// "TOVU_DAT" + number.
std::string SubsystemDatabaseName(const std::string& number);
// The data folder's file of that stem: DbPath + "\" + stem + ".mdb".
std::string DataFolderFile(const std::string& stem);

// Copies the data folder's file of the source stem over the file of the target stem.
// The copy is made beside the target and takes its place only when whole, so a failed
// copy leaves a target that was there as it was, and a journal beside the target goes
// with the file it replaced. True when the target is the copy.
bool CopyDatabaseFile(const std::string& sourceStem, const std::string& targetStem);

}  // namespace shell
