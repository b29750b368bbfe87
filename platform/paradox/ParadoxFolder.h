#pragma once
// A folder of Paradox tables, the database of TTable and TQuery. A table is the file
// family NAME.DB (data), NAME.PX (primary index, when keyed) and NAME.MB (blobs, when
// the layout has blob fields); names match without regard to ASCII case. A table's
// files are replaced whole: each is written aside and renamed over the old one.
//
// While a TDatabase on the folder runs a transaction, the tables it makes, empties,
// deletes or fills are kept in its staging folder instead, and this class reads them
// from there, so the transaction sees its own work and the folder stays as it was
// until Commit.

#include <functional>
#include <string>

#include "platform/files/WholeFile.h"
#include "platform/paradox/ParadoxSchema.h"
#include "platform/paradox/ParadoxWriter.h"

namespace platform {

class ParadoxFolder {
 public:
  explicit ParadoxFolder(std::string winFolder);

  bool Exists(const std::string& table) const;
  // The layout and the records; kDbiNoSuchTable when the table is not there.
  ParadoxTableData Read(const std::string& table) const;
  // The same, one record at a time (ReadParadoxRows).
  void ReadRows(const std::string& table, const std::function<void(const ParadoxTableData&)>& layout,
                const std::function<void(ParadoxRow&)>& each) const;
  // Makes the table hold exactly `data` (layout and records).
  void Write(const std::string& table, const ParadoxTableData& data) const;
  // The same from records already encoded (their table name is the table's).
  void Write(const ParadoxRecords& records) const;
  // Removes the table's files; kDbiNoSuchTable when it is not there.
  void Delete(const std::string& table) const;

  const std::string& Folder() const { return folder_; }

 private:
  // The folder that holds the table's current files (the staging folder when a
  // transaction changed it); empty when a transaction deleted it.
  std::string Location(const std::string& table) const;

  std::string folder_;
};

// The extensions of a table's file family, data file first.
constexpr const char* kParadoxExtensions[] = {".DB", ".PX", ".MB"};

// Writes the table's files into `winFolder` (an empty part removes that file) and
// removes the other members of the family there. Raises kDbiWriteFailed.
// One file of a family being written: what hands its bytes to the file, in order;
// none when the family has no such file.
using ParadoxFilePart = std::function<bool(const WholeFileSink& write)>;
void WriteParadoxFamily(const std::string& winFolder, const std::string& table, const ParadoxFilePart (&parts)[3]);
// Removes every member of the family from `winFolder`; false when one stays.
bool DeleteParadoxFamily(const std::string& winFolder, const std::string& table);
bool ParadoxFileExists(const std::string& winPath);

}  // namespace platform
