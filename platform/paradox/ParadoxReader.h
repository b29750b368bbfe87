#pragma once
// The checked reader of Paradox tables. Tables come from other installations and
// other offices, so nothing in a file is trusted: every count, offset, length and blob
// pointer is checked against the sizes of the files before it is used, a block chain
// is followed at most once through each block, and a fault raises EDBEngineError
// (kDbiFileDamaged) naming the file and what is wrong with it. Texts are returned as
// the bytes the file holds (GBK in the suite's tables), never recoded.
//
// The byte layout of the files is in ParadoxFileLayout.h. The reader does not need
// the primary index: the data file's blocks hold the records in key order.

#include <functional>
#include <string>
#include <string_view>

#include "platform/paradox/ParadoxSchema.h"

namespace platform {

// The layout and the records of a table. `blobFile` is the .MB file's bytes (nullptr
// when the table has none); `dbName` and `mbName` name the files in error messages.
ParadoxTableData ReadParadoxTable(std::string_view dataFile, const std::string_view* blobFile,
                                  const std::string& dbName, const std::string& mbName);

// The same, one record at a time: `layout` gets the layout and the counter (no rows)
// once the header is checked, then `each` every record in file order, the row its own
// to keep. Only the row at hand is held. A fault found in a later block raises after
// the rows before it were given.
void ReadParadoxRows(std::string_view dataFile, const std::string_view* blobFile, const std::string& dbName,
                     const std::string& mbName, const std::function<void(const ParadoxTableData&)>& layout,
                     const std::function<void(ParadoxRow&)>& each);

// The layout alone (the header checked as by ReadParadoxTable).
ParadoxSchema ReadParadoxSchema(std::string_view dataFile, const std::string& dbName);

// The BCD text of a record's 17 bytes with `places` decimal places ("-3.5", "0");
// false when the bytes are not a valid BCD value of that many places.
bool DecodeParadoxBcd(const unsigned char* bytes, int places, std::string& text);

}  // namespace platform
