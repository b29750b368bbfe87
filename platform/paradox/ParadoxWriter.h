#pragma once
// Building the files of a Paradox table through pxlib. pxlib writes what other
// installations read, but it neither sorts nor checks keys, keeps no auto-increment
// counter and leaves the blob file's last block short, so this layer adds those: the
// records are sorted by the bytes of their key fields and a repeated key refused, the
// counter goes into the header, the blob file is padded to whole 4 KB blocks, and the
// primary index gets an index's own header (pxlib writes it with a data file's). The
// data file is built in memory (pxlib's record placement rereads the file for every
// record, so a file on disk would make a large table slow to write).
//
// Headers are Paradox 7 with code page 936 and pxlib's sort order.

#include <string>

#include "platform/paradox/ParadoxSchema.h"

namespace platform {

struct ParadoxFileSet {
  std::string Db;
  std::string Mb;  // empty when the layout has no blob field
  std::string Px;  // empty when the layout has no key
};

// The bytes of the table's files. A repeated key raises EDBEngineError
// kDbiKeyViolation, a value that does not fit its field kDbiInvalidRequest, a failure
// of pxlib kDbiWriteFailed with pxlib's message. Texts longer than their field are cut
// on a character boundary; blobs are kept byte for byte.
ParadoxFileSet BuildParadoxFiles(const ParadoxTableData& table, const std::string& tableName);

// The layout checks of Create Table: 1..255 fields, sizes in the format's ranges, key
// fields leading and not blobs, no name twice. Raises kDbiInvalidRequest.
void CheckParadoxSchema(const ParadoxSchema& schema, const std::string& tableName);

// The text of a BCD value with `places` decimal places as pxlib takes it: sign,
// digits, a decimal point (also for 0 places: pxlib places the digits by it) and
// exactly `places` digits, rounded half away from zero; false when `text` is no
// number or its whole part does not fit the 32 digits.
bool NormalizeParadoxBcd(const std::string& text, int places, std::string& normalized);

}  // namespace platform
