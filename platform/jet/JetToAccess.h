#pragma once
// The conversion of a Windows Access (Jet) database into an Access file of this suite:
// every user table with the same name, columns and rows, each column of the type the
// Access layer gives the Jet type (a text column of its width, a memo, numbers, dates,
// binary and OLE values as blobs, an autonumber as an identity column that keeps the
// numbers it had and goes on after the highest). Texts are stored in GBK.
//
// The new file is written beside the target and renamed to it only when whole and
// checked (its integrity check passes, every table holds as many rows as the Jet
// table counts), so the target is the whole conversion or untouched.

#include <string>
#include <vector>

namespace platform::jet {

struct JetConversionOutcome {
  // Warnings (GBK) that did not stop the conversion: characters GBK cannot hold,
  // stored as "?", counted per column.
  std::vector<std::string> notes;
};

// Converts the Jet file at `sourcePath` into a new Access file at `targetPath` (Linux
// paths). Raises JetReadError with the reason (GBK) when the source cannot be read
// whole, a table or column has no place in the suite's files, or a text is longer
// than its column; the target is then left as it was.
JetConversionOutcome ConvertJetDatabase(const std::string& sourcePath, const std::string& targetPath);

}  // namespace platform::jet
