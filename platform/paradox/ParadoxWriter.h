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

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/paradox/ParadoxBlobFile.h"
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
// The rows of `table` encoded as records, its layout checked first (as above).
ParadoxRecords EncodeParadoxRows(const ParadoxTableData& table, const std::string& tableName);

class ParadoxDataFile;

// The files of a table made from its encoded records: the checks done, the blob file
// and the primary index laid out in memory, and the data file made as it is written
// (a large table is not held a second time as its data file). The records must stay
// as they are while this lives. Raises as BuildParadoxFiles.
class ParadoxTableFiles {
 public:
  explicit ParadoxTableFiles(const ParadoxRecords& records);
  ~ParadoxTableFiles();
  ParadoxTableFiles(const ParadoxTableFiles&) = delete;
  ParadoxTableFiles& operator=(const ParadoxTableFiles&) = delete;

  const std::string& BlobFile() const { return mb_; }      // empty when the layout has no blob field
  const std::string& PrimaryIndex() const { return px_; }  // empty when the layout has no key
  // The data file's bytes in order to `write`, in pieces; false when a write fails.
  bool WriteDataFile(const std::function<bool(std::string_view)>& write) const;
  std::string DataFileBytes() const;

 private:
  // The n-th record in file order, its blob pointers set.
  void FillRecord(size_t n, char* record) const;

  const ParadoxRecords& records_;
  std::vector<size_t> order_;      // the record at each place in the file
  std::vector<size_t> firstBlob_;  // per record, its first entry in blobs_
  std::vector<std::pair<const ParadoxRecords::WaitingBlob*, ParadoxBlobFile::Placed>> blobs_;
  std::unique_ptr<ParadoxDataFile> db_;
  std::string mb_, px_;
};

// The layout checks of Create Table: 1..255 fields, sizes in the format's ranges, key
// fields leading and not blobs, no name twice. Raises kDbiInvalidRequest.
void CheckParadoxSchema(const ParadoxSchema& schema, const std::string& tableName);

}  // namespace platform
