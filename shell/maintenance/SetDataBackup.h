#pragma once
// The backup of the information sets' data of the current subsystem: one Paradox table
// per set (stan rows of fmode "2", virtual sets left out), named by the set's code and
// laid out from the columns of the set's table; and its restore, which replaces the
// rows of every set whose table the backup holds in one transaction. Set codes reach
// the Access statements only as quoted identifiers.

#include <functional>
#include <string>
#include <vector>

namespace platform {
class TFieldDef;
}

namespace shell {

struct InformationSet {
  std::string code;  // fcode
  std::string type;  // ftype: "M" for a set of several records per person
};

// The information sets of gDatConnection's stan, in the order read.
std::vector<InformationSet> InformationSets();

// The column text of a Paradox table for an Access field: name, one blank, type, ",".
// Text columns get twice the field's characters in bytes (a Chinese character takes
// two); above 255 bytes, and for types without a size of their own, a memo.
std::string ParadoxColumnDef(const platform::TFieldDef& field);

// The number of rows of all information sets.
int CountSetRows();

// Replaces every table of the folder by the sets' tables with their rows, calling
// `progress` with the running row count. The caller runs it in a TDatabase
// transaction; a row that cannot be stored raises.
void WriteSetBackupTables(const std::string& folder, const std::function<void(int rows)>& progress);

// The rows of the sets whose tables the folder holds.
int CountSubSysDataRows(const std::string& folder);

// Replaces the rows of every set whose table the folder holds, in one transaction on
// gDatConnection; FAUTONO is left to the database. Raises, with every set as it was,
// when a table cannot be read or a row cannot be stored.
void RestoreSetTables(const std::string& folder, const std::function<void(int rows)>& progress);

}  // namespace shell
