#include "shell/databases/SubsystemLeftovers.h"

#include <sqlite3.h>

#include <exception>
#include <set>

#include "platform/access/AccessFile.h"
#include "platform/files/FolderTree.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"

namespace shell {
namespace {

const std::string kStemPrefix = "TOVU_DAT";

bool Exists(const std::string& file) { return platform::WinGetFileAttributes(file) != -1; }

// Deletes the file when it is there; true when it is gone.
bool Gone(const std::string& file) { return !Exists(file) || platform::WinDeleteFile(file) || !Exists(file); }

// The number a data-folder name of a subsystem file, or of something beside one,
// starts with ("TOVU_DAT05.filling.mdb" gives "05"); empty for another name.
std::string NumberOfName(const std::string& name) {
  if (!name.starts_with(kStemPrefix)) return {};
  const size_t end = name.find_first_of(".-", kStemPrefix.size());
  if (end == std::string::npos || end == kStemPrefix.size()) return {};
  return name.substr(kStemPrefix.size(), end - kStemPrefix.size());
}

}  // namespace

std::string FillingStem(const std::string& stem) { return stem + ".filling"; }

std::string JournalFile(const std::string& file) { return file + "-journal"; }

bool SettleJournal(const std::string& file) {
  const std::string journal = JournalFile(file);
  if (!Exists(journal)) return true;
  if (Exists(file)) {
    // Opening reads the schema, which rolls a killed writer's journal back into the
    // file and deletes it; a live writer's journal stays.
    try {
      sqlite3_close(platform::access::OpenAccessFile(platform::WinPathToLinux(file), file,
                                                     platform::access::kBusyTimeoutMs));
    } catch (const std::exception&) {
      return false;
    }
    return !Exists(journal);
  }
  return Gone(journal);
}

bool RemoveDatabaseFile(const std::string& file) { return Gone(file) && Gone(JournalFile(file)); }

void RemoveCreationLeftovers(const std::string& dbPath, const std::string& number) {
  const std::string file = dbPath + "\\" + kStemPrefix + number + ".mdb";
  const std::string filling = dbPath + "\\" + FillingStem(kStemPrefix + number) + ".mdb";
  RemoveDatabaseFile(filling);
  for (const std::string& made : {file, filling})
    for (const char* beside : {".copying", ".replaced"}) Gone(made + beside);
  if (!Exists(file)) Gone(JournalFile(file));
}

void RemoveAllCreationLeftovers(const std::string& dbPath) {
  std::set<std::string> numbers;
  for (const platform::FolderEntry& entry : platform::ListFolderEntries(dbPath)) {
    if (entry.folder) continue;
    const std::string number = NumberOfName(entry.name);
    if (!number.empty() && entry.name != kStemPrefix + number + ".mdb") numbers.insert(number);
  }
  for (const std::string& number : numbers) RemoveCreationLeftovers(dbPath, number);
}

}  // namespace shell
