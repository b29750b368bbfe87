#pragma once
// What a subsystem creation that was stopped can leave in the data folder, and the
// rollback journal that SQLite keeps beside each database file. A journal belongs to
// the file of its name: a journal left beside a name whose file is replaced, moved or
// deleted would be played into whatever file takes that name next and damage it, so
// no database file is ever placed at a name with a journal beside it.
//
// A creation of subsystem nn fills TOVU_DATnn.filling.mdb and copies files through
// <file>.copying and <file>.replaced; none of these is a subsystem's data, so what a
// stopped creation left of them is removed before the next creation of that number,
// when that subsystem is deleted and at the program's next connection. Paths in
// Windows form.

#include <string>

namespace shell {

// The file a subsystem's database is filled in before it takes the subsystem's name:
// stem "TOVU_DAT05" gives "TOVU_DAT05.filling".
std::string FillingStem(const std::string& stem);

// The rollback journal beside a database file: <file>-journal.
std::string JournalFile(const std::string& file);

// Makes the name `file` free of a journal: a journal whose file is gone is deleted; a
// journal beside an existing file is rolled back into it by opening it (a writer that
// was killed left it). False when a journal still stands beside the name (another
// program writes to the file now, or the journal cannot be deleted).
bool SettleJournal(const std::string& file);

// Deletes the database file and then its journal. True when neither remains.
bool RemoveDatabaseFile(const std::string& file);

// Removes what a stopped creation of subsystem `number` left in the data folder
// `dbPath`: its filling file with its journal, the copies beside its files, and a
// journal beside its name whose file is gone. The subsystem's own file stays.
void RemoveCreationLeftovers(const std::string& dbPath, const std::string& number);

// The same for every subsystem number whose leftovers lie in the data folder.
void RemoveAllCreationLeftovers(const std::string& dbPath);

}  // namespace shell
