/*
 * Turns encoded records into the three files of a table. EncodeParadoxRows checks the layout and
 * fills a ParadoxRecords; the ParadoxTableFiles constructor then sorts the records by key, stores
 * the waiting blobs and lays out the primary index. The data file comes last and on demand: each
 * record is copied by FillRecord, which adds the places its blobs were given. Sorting and blob
 * storage therefore raise before a byte of the data file is handed out, and the ParadoxRecords
 * must not change in between.
 */
#include "platform/paradox/ParadoxWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/ParadoxBlobFile.h"
#include "platform/paradox/ParadoxBlockFiles.h"
#include "platform/paradox/ParadoxFileLayout.h"
#include "platform/paradox/ParadoxRecords.h"
#include "platform/text/Gbk.h"

namespace platform {

namespace {

// Each record's place in the files: the order of the bytes of its key fields, a key
// met twice refused.
std::vector<size_t> FilePlaces(const ParadoxRecords& records) {
  // Starts with each record at its own number, which is the final answer for a table without a
  // key. With keys C, A, B the sorted order is 1, 2, 0 and the places returned are 2, 0, 1.
  std::vector<size_t> places(records.Count());
  for (size_t i = 0; i < places.size(); ++i) places[i] = i;
  if (records.Schema().KeySize() == 0) return places;
  std::vector<size_t> order = places;
  std::stable_sort(order.begin(), order.end(),
                   [&records](size_t a, size_t b) { return records.Key(a) < records.Key(b); });
  // Sorting puts equal keys side by side, so comparing neighbours finds every repeat.
  for (size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && records.Key(order[i - 1]) == records.Key(order[i]))
      RaiseParadoxError(kDbiKeyViolation, records.TableName() + ": Key violation");
    places[order[i]] = i;
  }
  return places;
}

// Room for the blob file of the table: its values' blocks and units, and shared blocks
// enough for the room left unused at their ends.
size_t BlobFileEstimate(const ParadoxRecords& records) {
  size_t bytes = paradox_layout::kMbBlockSize, sharedValues = 0;
  for (const ParadoxRecords::WaitingBlob& blob : records.WaitingBlobs()) {
    const size_t size = blob.Bytes.size();
    if (size > paradox_layout::kMbSharedMaxBytes) {
      // Adding the block size less one before dividing rounds the value and its header up to whole
      // blocks.
      bytes += (size + paradox_layout::kMbSingleHeader + paradox_layout::kMbBlockSize - 1) /
               paradox_layout::kMbBlockSize * paradox_layout::kMbBlockSize;
    } else {
      bytes += 2 * size + paradox_layout::kMbUnit;
      ++sharedValues;
    }
  }
  // The extra 1 covers a partly filled shared block; with no shared values it still leaves room
  // for one.
  return bytes + (sharedValues / paradox_layout::kMbSharedEntries + 1) * paradox_layout::kMbBlockSize;
}

// The waiting blobs in the order of their records and fields, the order in which the
// blob file takes them.
std::vector<const ParadoxRecords::WaitingBlob*> BlobsInRecordOrder(const ParadoxRecords& records) {
  // The pointers lead into the records' own list, which must stay unchanged while they are used.
  std::vector<const ParadoxRecords::WaitingBlob*> blobs;
  blobs.reserve(records.WaitingBlobs().size());
  for (const ParadoxRecords::WaitingBlob& blob : records.WaitingBlobs()) blobs.push_back(&blob);
  const auto before = [](const ParadoxRecords::WaitingBlob* a, const ParadoxRecords::WaitingBlob* b) {
    return a->Record != b->Record ? a->Record < b->Record : a->Field < b->Field;
  };
  // Blobs already in order, as when rows were appended one after another, skip the sort.
  if (!std::is_sorted(blobs.begin(), blobs.end(), before)) std::stable_sort(blobs.begin(), blobs.end(), before);
  return blobs;
}

}  // namespace

// Each refusal raises, so the later checks can rely on the earlier ones. The record length comes
// last, when the sizes it is computed from are known to be in range.
void CheckParadoxSchema(const ParadoxSchema& schema, const std::string& tableName) {
  const auto refuse = [&](const std::string& what) { RaiseParadoxError(kDbiInvalidRequest, tableName + ": " + what); };
  if (schema.Fields.empty() || schema.Fields.size() > static_cast<size_t>(kParadoxMaxFields))
    refuse("a table has 1 to 255 fields");
  if (schema.KeyFieldCount < 0 || schema.KeyFieldCount > static_cast<int>(schema.Fields.size()))
    refuse("the key names fields the table does not have");
  std::set<std::string> names;
  for (size_t i = 0; i < schema.Fields.size(); ++i) {
    const ParadoxField& field = schema.Fields[i];
    if (field.Name.empty() || field.Name.size() > 25) refuse("field names have 1 to 25 bytes");
    // Names are compared with ASCII letters in upper case, so "Id" and "ID" clash. IndexOf ignores
    // case as well and could not tell them apart.
    if (!names.insert(GbkUpperAscii(field.Name)).second) refuse("the field " + field.Name + " is named twice");
    if (static_cast<int>(i) < schema.KeyFieldCount && IsParadoxBlobType(field.Type))
      refuse("a blob field cannot be part of the key");
    bool fits = true;
    switch (field.Type) {
      case ParadoxType::Alpha: fits = field.Size >= 1 && field.Size <= kParadoxMaxAlpha; break;
      case ParadoxType::BCD: fits = field.Size >= 0 && field.Size <= kParadoxMaxBcdPlaces; break;
      case ParadoxType::Memo:
      case ParadoxType::Blob: fits = field.Size >= 0 && field.Size <= kParadoxMaxLeader; break;
      default: break;
    }
    if (!fits) refuse("the size of field " + field.Name + " is out of the format's range");
  }
  if (schema.RecordSize() > 4000) refuse("the record is longer than 4000 bytes");
}

// The layout is checked before any row is encoded, since the records are built from it.
ParadoxRecords EncodeParadoxRows(const ParadoxTableData& table, const std::string& tableName) {
  CheckParadoxSchema(table.Schema, tableName);
  ParadoxRecords records(table.Schema, tableName);
  records.AutoIncCounter = table.AutoIncCounter;
  for (const ParadoxRow& row : table.Rows) records.AppendRow(row);
  return records;
}

ParadoxFileSet BuildParadoxFiles(const ParadoxTableData& table, const std::string& tableName) {
  return BuildParadoxFiles(EncodeParadoxRows(table, tableName));
}

// The blob file and the index are copied into the result, because the object that holds them ends
// with this function.
ParadoxFileSet BuildParadoxFiles(const ParadoxRecords& records) {
  const ParadoxTableFiles files(records);
  return {files.DataFileBytes(), files.BlobFile(), files.PrimaryIndex()};
}

ParadoxTableFiles::ParadoxTableFiles(const ParadoxRecords& records) : records_(records) {
  const ParadoxSchema& schema = records.Schema();
  const std::string& tableName = records.TableName();
  // Checked here as well, because records can reach this constructor without passing through
  // EncodeParadoxRows.
  CheckParadoxSchema(schema, tableName);
  const std::vector<size_t> places = FilePlaces(records);
  order_.resize(places.size());
  // Turns the places round: places gives the position of a record, order_ the record at a
  // position. Places 2, 0, 1 become order 1, 2, 0.
  for (size_t i = 0; i < places.size(); ++i) order_[places[i]] = i;
  // The data file is given the record count now and the records themselves when it is written.
  db_ = std::make_unique<ParadoxDataFile>(schema, tableName, records.Count(), records.AutoIncCounter,
                                          static_cast<uint32_t>(std::time(nullptr)));
  // The blobs in the records' order; each record's first one found by its number.
  const std::vector<const ParadoxRecords::WaitingBlob*> waiting = BlobsInRecordOrder(records);
  // The blobs of record i are entries firstBlob_[i] up to, but not including, firstBlob_[i + 1];
  // the extra last element closes the range of the final record. With four records and blobs in
  // records 1, 1 and 3, the result is 0, 0, 2, 2, 3, so records 0 and 2 have empty ranges.
  firstBlob_.assign(records.Count() + 1, waiting.size());
  // Going backwards lets the lowest entry of a record win.
  for (size_t k = waiting.size(); k-- > 0;) firstBlob_[waiting[k]->Record] = k;
  // A record without blobs takes the start of the next record, which makes its range empty.
  for (size_t i = records.Count(); i-- > 0;) firstBlob_[i] = std::min(firstBlob_[i], firstBlob_[i + 1]);
  if (schema.HasBlobs()) {
    ParadoxBlobFile blobs(BlobFileEstimate(records));
    for (const ParadoxRecords::WaitingBlob* blob : waiting) {
      ParadoxBlobFile::Placed placed;
      if (!blobs.Store(blob->Bytes, placed))
        RaiseParadoxError(kDbiWriteFailed,
                          tableName + ": a blob of field " + schema.Fields[blob->Field].Name + " could not be stored");
      // Entries are added in the order of waiting, so the numbers in firstBlob_ also hold for
      // blobs_.
      blobs_.push_back({blob, placed});
    }
    mb_ = std::move(blobs).TakeBytes();
  }
  if (schema.KeyFieldCount > 0) {
    // The key bytes of a record are the same in the file as before it.
    std::vector<const char*> sorted(records.Count());
    // The index needs the records in file order, the same order in which FillRecord supplies them.
    for (size_t n = 0; n < sorted.size(); ++n) sorted[n] = records.Record(order_[n]);
    px_ = WriteParadoxPrimaryIndex(schema, tableName, sorted);
  }
}

// Defined here because the header only declares ParadoxDataFile, and its unique_ptr needs the
// complete type to delete it.
ParadoxTableFiles::~ParadoxTableFiles() = default;

// Works on a copy, so the source records keep their bytes and the file can be produced more than
// once. The buffer must have room for RecordSize() bytes.
void ParadoxTableFiles::FillRecord(size_t n, char* record) const {
  const size_t i = order_[n];
  std::memcpy(record, records_.Record(i), records_.RecordSize());
  for (size_t k = firstBlob_[i]; k < firstBlob_[i + 1]; ++k) {
    const auto& [blob, placed] = blobs_[k];
    const ParadoxField& field = records_.Schema().Fields[blob->Field];
    // The pointer area follows the leader. For a field at offset 20 with a leader of 10 bytes it
    // starts at 30: the pointer fills bytes 30 to 33 and the modification number bytes 38 and 39,
    // while those between stay as encoded.
    char* pointer = record + records_.FieldOffset(blob->Field) + static_cast<size_t>(field.Size);
    paradox_layout::StoreLittleEndian(pointer, placed.Pointer, 4);
    paradox_layout::StoreLittleEndian(pointer + 8, placed.Modification, 2);
  }
}

// Records are filled one at a time as the data file asks for them, which spares a second copy of a
// large table.
bool ParadoxTableFiles::WriteDataFile(const std::function<bool(std::string_view)>& write) const {
  return db_->Write([this](size_t n, char* record) { FillRecord(n, record); }, write);
}

// Fills records the same way but returns the whole file in memory, so it suits tables small enough
// to be held twice.
std::string ParadoxTableFiles::DataFileBytes() const {
  return db_->Bytes([this](size_t n, char* record) { FillRecord(n, record); });
}

}  // namespace platform
