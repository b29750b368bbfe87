#pragma once
// Building the files of a Paradox table in memory, in whole blocks: the rows are
// encoded into records (blob values longer than their leader into the blob file, in
// the order of the rows), the records sorted by the bytes of their key fields with a
// repeated key refused, and the data file, the primary index and the blob file laid
// out as ParadoxFileLayout.h describes, which is what other installations read (and
// what pxlib writes for the same rows). The auto-increment counter goes into the
// data file's header.
//
// Headers are Paradox 7 with code page 936 and the ANSIINTL sort order.

#include <string>

#include "platform/paradox/ParadoxRecords.h"
#include "platform/paradox/ParadoxSchema.h"

namespace platform {

struct ParadoxFileSet {
  std::string Db;
  std::string Mb;  // empty when the layout has no blob field
  std::string Px;  // empty when the layout has no key
};

// The bytes of the table's files. A repeated key raises EDBEngineError
// kDbiKeyViolation, a value that does not fit its field kDbiInvalidRequest, a table
// larger than its files can number kDbiWriteFailed. Texts longer than their field are cut
// on a character boundary; blobs are kept byte for byte.
ParadoxFileSet BuildParadoxFiles(const ParadoxTableData& table, const std::string& tableName);
// The same from rows already encoded.
ParadoxFileSet BuildParadoxFiles(const ParadoxRecords& records);

// The layout checks of Create Table: 1..255 fields, sizes in the format's ranges, key
// fields leading and not blobs, no name twice. Raises kDbiInvalidRequest.
void CheckParadoxSchema(const ParadoxSchema& schema, const std::string& tableName);

}  // namespace platform
