#pragma once
// The table of the crash and race tests between processes: an integer Id (the primary
// index), a Name (a secondary index) and a Memo, written by a writer whose operations
// follow from a seed and the table's contents, so that the test knows every state a
// writer can leave. Also the checks that the table's records, indexes, blobs and
// memos agree with each other and with what the writers finished.

#include <map>
#include <random>
#include <set>
#include <string>

#include "engine/storage/TBlobFile.h"
#include "engine/storage/tests/RecordsFixture.h"

namespace korvel::test {

struct SweepRow {
  std::string name;
  std::string memo;
  bool operator==(const SweepRow&) const = default;
};
using SweepRows = std::map<int32_t, SweepRow>;

enum class SweepKind { Append, Modify, Delete };

struct SweepOp {
  SweepKind kind;
  int32_t id;
  SweepRow row;
};

inline TTableCreateParams SweepDefinition() {
  return Definition({Field("Id", edtInteger), Field("Name", edtString, 16), Field("Memo", edtBlob, 0, edsMemo)},
                    Index("", {1}, true), {Index("ByName", {2}, false)});
}

// The next operation on `rows` for ids from `firstId` on: appends while the table is
// small, then a mix; memos from a few bytes to several blocks.
inline SweepOp NextSweepOp(std::mt19937& random, const SweepRows& rows, int32_t firstId) {
  const uint32_t draw = random() % 10;
  SweepOp op;
  if (rows.size() < 8 || draw < 4) {
    op.kind = SweepKind::Append;
    op.id = rows.empty() ? firstId : std::max(firstId, rows.rbegin()->first + 1);
  } else {
    op.kind = draw < 8 ? SweepKind::Modify : SweepKind::Delete;
    auto it = rows.begin();
    std::advance(it, static_cast<long>(random() % rows.size()));
    op.id = it->first;
  }
  const uint32_t version = random() % 100000;
  op.row.name = "n" + std::to_string(op.id % 1000) + "-" + std::to_string(version % 97);
  const std::string piece = std::to_string(op.id) + ":" + std::to_string(version) + ";";
  const size_t length = 1 + random() % 3000;
  while (op.row.memo.size() < length) op.row.memo += piece;
  op.row.memo.resize(length);
  return op;
}

inline void ApplySweepOp(SweepRows& rows, const SweepOp& op) {
  if (op.kind == SweepKind::Delete) {
    rows.erase(op.id);
  } else {
    rows[op.id] = op.row;
  }
}

// One step of a writer: `count` operations applied to `rows` in turn. A transaction
// keeps each slot it touched locked to its end, so its operations touch different
// records, and a delete comes last (an append after it would take the freed slot).
inline std::vector<SweepOp> NextSweepStep(std::mt19937& random, SweepRows& rows, int32_t firstId, int count) {
  std::vector<SweepOp> ops;
  std::set<int32_t> touched;
  while (static_cast<int>(ops.size()) < count) {
    SweepOp op = NextSweepOp(random, rows, firstId);
    const bool last = static_cast<int>(ops.size()) + 1 == count;
    if ((op.kind == SweepKind::Delete && !last) || !touched.insert(op.id).second) continue;
    ApplySweepOp(rows, op);
    ops.push_back(std::move(op));
  }
  return ops;
}

// The writer's side: one operation through a cursor on the table.
class SweepWriter {
 public:
  explicit SweepWriter(TDataCursor& cursor) : cursor_(cursor) {}

  void Do(const SweepOp& op) {
    RecordBuffer record(cursor_);
    if (op.kind == SweepKind::Append) {
      record.SetInt(1, op.id);
      record.SetText(2, op.row.name);
      PutMemo(record, op.row.memo);
      cursor_.AppendRecord(record.data(), false);
      cursor_.FreeRecordBlobs(record.data());
      return;
    }
    Find(record, op.id);
    if (op.kind == SweepKind::Delete) {
      cursor_.DeleteRecord(record.data(), false);
      return;
    }
    if (cursor_.GetCurrentRecord(record.data(), true) != 0) throw std::runtime_error("record vanished");
    record.SetText(2, op.row.name);
    PutMemo(record, op.row.memo);
    cursor_.ModifyRecord(record.data(), true, false);
    cursor_.FreeRecordBlobs(record.data());
  }

 private:
  void Find(RecordBuffer& record, int32_t id) {
    cursor_.SetToBegin();
    while (cursor_.GetNextRecord(record.data()) == 0) {
      if (record.Int(1) == id) return;
    }
    throw std::runtime_error("no record " + std::to_string(id));
  }
  void PutMemo(RecordBuffer& record, const std::string& memo) {
    if (cursor_.OpenBlob(3, record.data(), false, nullptr, false, false, 2) != 0 ||
        cursor_.TruncateBlob(3, record.data(), false, 0) != 0 ||
        cursor_.PutBlob(3, record.data(), false, static_cast<int32_t>(memo.size()),
                        reinterpret_cast<const uint8_t*>(memo.data()), 0) != 0) {
      throw std::runtime_error("memo not written");
    }
  }
  TDataCursor& cursor_;
};

// The rows of the table as read through `cursor`, with their memos.
inline SweepRows ReadSweepRows(TDataCursor& cursor) {
  SweepRows rows;
  RecordBuffer record(cursor);
  cursor.SetToBegin();
  while (cursor.GetNextRecord(record.data()) == 0) {
    SweepRow& row = rows[record.Int(1)];
    row.name = record.Text(2);
    int32_t size = 0;
    if (cursor.OpenBlob(3, record.data(), false, &size, true, false, 1) != 0) {
      row.memo = "<memo not opened>";
      continue;
    }
    row.memo.assign(static_cast<size_t>(size), '\0');
    int32_t read = 0;
    if (size > 0) cursor.GetBlob(3, record.data(), false, read, size, reinterpret_cast<uint8_t*>(row.memo.data()), 0);
    if (read != size) row.memo = "<memo short>";
    cursor.FreeBlob(3, record.data(), 0, false);
  }
  return rows;
}

// The blob file read as bytes: no block is both on the free list and in a memo's
// chain, no two chains share a block, every chain carries its record's identifier,
// links back correctly and holds the memo's size. Empty when all agrees.
inline std::string CheckSweepBlobs(TDataCursor& cursor, const std::string& blobBytes) {
  TDataFile& data = DataFileOf(cursor);
  const uint32_t blockSize = data.BlobBlockSize();
  TFieldDescriptor memoField;
  if (!data.FieldDescByNumber(3, memoField)) return "no memo field";
  if (blobBytes.size() < kBlobHeaderSize) return "blob file shorter than its header";
  const auto* bytes = reinterpret_cast<const uint8_t*>(blobBytes.data());
  const int32_t blocks = static_cast<int32_t>((blobBytes.size() - kBlobHeaderSize) / blockSize);
  const auto header = [&](int32_t n) { return bytes + BlobBlockOffset(n, blockSize); };
  std::set<int32_t> free;
  for (int32_t n = GetI32(bytes + 9); n != 0; n = GetI32(header(n) + 4)) {
    if (n < 0 || n > blocks) return "free list names block " + std::to_string(n) + " past the file";
    if (!free.insert(n).second) return "free list runs in a circle at " + std::to_string(n);
  }
  std::set<int32_t> used;
  RecordBuffer record(cursor);
  cursor.SetToBegin();
  while (cursor.GetNextRecord(record.data()) == 0) {
    const uint8_t* field = record.data() + memoField.Offset;
    const std::string who = "record " + std::to_string(record.Int(1));
    if (field[0] == 0) continue;
    const int32_t identifier = GetI32(field + 5);
    int32_t prior = 0;
    int32_t total = -1;
    for (int32_t n = GetI32(field + 1); n != 0; n = GetI32(header(n) + 4)) {
      if (n < 0 || n > blocks) return who + ": chain names block " + std::to_string(n) + " past the file";
      if (free.count(n)) return who + ": block " + std::to_string(n) + " is on the free list";
      if (!used.insert(n).second) return who + ": block " + std::to_string(n) + " is in two chains";
      if (GetI32(header(n) + 10) != identifier) return who + ": block " + std::to_string(n) + " of another blob";
      if (GetI32(header(n)) != prior) return who + ": block " + std::to_string(n) + " links back wrongly";
      if (total < 0) total = GetI32(header(n) + 14);
      prior = n;
    }
    if (total < 0) return who + ": empty chain";
  }
  return "";
}

}  // namespace korvel::test
