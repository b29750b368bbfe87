/*
 * Lays out a table's data file and its primary index, both as a header followed by equal blocks
 * that are numbered from 1 and chained. The data file's constructor fixes the block counts and the
 * header, and its records are asked for from the caller only while the blocks are written. The
 * index is built from records that must come in the data file's order. Both reckon records per
 * block with the same helpers, which is what makes the block numbers in the index agree with the
 * data file.
 */
#include "platform/paradox/ParadoxBlockFiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/ParadoxFileLayout.h"

namespace platform {

namespace layout = paradox_layout;

namespace {

// What the header of one file says beyond its fields.
struct HeaderValues {
  bool PrimaryIndex = false;
  // For a data file 0 means a table without a key, which also changes the file type written.
  int KeyFields = 0;
  size_t RecordSize = 0;
  size_t Records = 0;
  // Blocks after the header, which is not counted.
  size_t Blocks = 0;
  uint32_t AutoIncCounter = 0;
  // Number of the top index block; it stays 0 for a data file and for an empty index.
  uint16_t IndexRoot = 0;
  uint8_t IndexLevels = 0;
  uint32_t UpdateTime = 0;
  // The index leaves this empty, so the name area in its header stays zero.
  std::string TableName;
};

// One byte more per name for its closing zero: "ID" and "NAME" take 3 + 5 = 8.
size_t FieldNameBytes(const ParadoxField* fields, size_t count) {
  size_t bytes = 0;
  for (size_t i = 0; i < count; ++i) bytes += fields[i].Name.size() + 1;
  return bytes;
}

// Goes to the next unit even from an exact multiple, so the result is larger than what was asked:
// exactly one unit becomes two.
size_t RoundToHeaderUnit(size_t bytes) { return (bytes / layout::kHeaderUnit + 1) * layout::kHeaderUnit; }

// The size a header of these fields is given: room for 8-byte pointers, as the
// format's other writers count, and at least what its layout uses.
size_t HeaderSizeFor(const ParadoxField* fields, size_t count, bool primaryIndex) {
  const size_t names = FieldNameBytes(fields, count);
  const size_t descriptors = primaryIndex ? layout::kDescriptorsWithoutDataHeader : layout::kDescriptorsWithDataHeader;
  // This sum must match what WriteFieldInfo writes. The 8 bytes per field are a 2-byte descriptor,
  // a 4-byte pointer and a 2-byte field number; the 4 is one further pointer. WriteFieldInfo
  // copies names without checking the header's end, so a change there needs the same change here.
  const size_t used = descriptors + 8 * count + 4 + layout::kTableNameBytes + names + sizeof layout::kSortOrderName;
  const size_t planned =
      primaryIndex ? layout::kDescriptorsWithoutDataHeader + 2 * count + 8 + layout::kTableNameBytes + names
                   : descriptors + 12 * count + 8 + layout::kTableNameBytes + names + sizeof layout::kSortOrderName;
  // For a data file the planned size is the larger, by 4 bytes per field and 4 more. For an index
  // it leaves out the field numbers and the sort order name, and there the used size decides.
  return RoundToHeaderUnit(std::max(planned, used));
}

// The header's first 0x58 bytes, which every file has.
void WriteCommonHeader(std::string& header, size_t count, size_t names, const HeaderValues& values) {
  layout::StoreU16(header, layout::kRecordSize, static_cast<uint32_t>(values.RecordSize));
  layout::StoreU16(header, layout::kHeaderSize, static_cast<uint32_t>(header.size()));
  const bool keyed = values.PrimaryIndex || values.KeyFields > 0;
  layout::StoreU8(header, layout::kFileType,
                  values.PrimaryIndex ? layout::kPrimaryIndexFile
                  : keyed             ? layout::kKeyedDataFile
                                      : layout::kDataFileWithoutKey);
  layout::StoreU8(header, layout::kBlockSizeKb, layout::BlockSizeKbFor(values.RecordSize));
  layout::StoreU32(header, layout::kRecordCount, static_cast<uint32_t>(values.Records));
  const auto blocks = static_cast<uint32_t>(values.Blocks);
  // The file is written whole with no spare blocks, so these four numbers coincide.
  for (const size_t at : {layout::kNextBlock, layout::kFileBlocks, layout::kLastBlock, layout::kMaxBlocks})
    layout::StoreU16(header, at, blocks);
  layout::StoreU16(header, layout::kFirstBlock, blocks > 0 ? 1 : 0);
  // Without a key both places keep the zeros the header was created with.
  if (keyed) {
    layout::StoreU16(header, layout::kKeyedMark, 12);
    layout::StoreU16(header, layout::kKeyFieldCount, static_cast<uint32_t>(values.KeyFields));
  }
  layout::StoreU16(header, layout::kIndexRoot, values.IndexRoot);
  layout::StoreU8(header, layout::kIndexLevels, values.IndexLevels);
  layout::StoreU16(header, layout::kFieldCount, static_cast<uint32_t>(count));
  layout::StoreU32(header, layout::kEncryption, values.PrimaryIndex ? 0 : layout::kEncryptionInDataHeader);
  layout::StoreU8(header, layout::kSortOrder, layout::kSortOrderAnsiIntl);
  layout::StoreU8(header, layout::kChangeCounts, 2);
  layout::StoreU8(header, layout::kChangeCounts + 1, 1);
  layout::StoreU8(header, layout::kFileVersion, layout::kVersionParadox7);
  layout::StoreU8(header, layout::kFixedMarks, 0x1F);
  layout::StoreU8(header, layout::kFixedMarks + 1, 0x0F);
  layout::StoreU32(header, layout::kAutoIncCounter, values.AutoIncCounter);
  // Counted as in a data file also in the index, whose header is a data file's moved.
  layout::StoreU16(header, layout::kUsedHeaderBytes,
                   static_cast<uint32_t>(layout::kDescriptorsWithDataHeader + 8 * count + 4 +
                                         layout::kTableNameBytes + names + 9));
  layout::StoreU8(header, layout::kHeaderMark, 0x20);
}

// The data header (0x58..0x77) of a data file.
void WriteDataHeader(std::string& header, size_t count, size_t names, uint32_t updateTime) {
  // The part shared by the two lengths below: the one further pointer, the table name area and the
  // field names.
  const auto sizes = static_cast<uint32_t>(4 + layout::kTableNameBytes + names);
  layout::StoreU16(header, layout::kDataHeader, 0x0100 | layout::kVersionParadox7);
  layout::StoreU16(header, layout::kDataHeader + 2, 0x0100 | layout::kVersionParadox7);
  layout::StoreU32(header, layout::kUpdateTime, updateTime);
  layout::StoreU16(header, layout::kHighFieldId, static_cast<uint32_t>(count + 1));
  // 0x20 is the data header itself and 6 bytes per field are descriptor and pointer, so this
  // length ends where the field numbers begin. The length stored last adds 2 bytes per field for
  // those numbers: with 3 fields the two are 0x32 and 0x38, each plus sizes.
  layout::StoreU16(header, layout::kHighFieldInfo, static_cast<uint32_t>(0x20 + 6 * count) + sizes);
  layout::StoreU16(header, layout::kCodePage, layout::kCodePageGbk);
  layout::StoreU8(header, layout::kDataHeaderMarks, 1);
  layout::StoreU8(header, layout::kDataHeaderMarks + 1, 1);
  layout::StoreU16(header, layout::kDataHeaderLength, static_cast<uint32_t>(0x18 + 8 * count + 8) + sizes);
}

// The field descriptors and what follows them, from `at`.
void WriteFieldInfo(std::string& header, size_t at, const ParadoxField* fields, size_t count,
                    const std::string& tableName) {
  for (size_t i = 0; i < count; ++i, at += 2) {
    layout::StoreU8(header, at, static_cast<uint32_t>(fields[i].Type));
    // A BCD field records its declared Size here, which is not its width in the record; other
    // types record their width in bytes.
    const int size = fields[i].Type == ParadoxType::BCD ? fields[i].Size : ParadoxFieldBytes(fields[i]);
    layout::StoreU8(header, at + 1, static_cast<uint32_t>(size));
  }
  // The pointers are skipped and stay zero.
  at += 4 + 4 * count;  // the pointers
  // A longer name is cut so that at least one zero byte closes it.
  std::memcpy(header.data() + at, tableName.data(), std::min(tableName.size(), layout::kTableNameBytes - 1));
  at += layout::kTableNameBytes;
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(header.data() + at, fields[i].Name.data(), fields[i].Name.size());
    at += fields[i].Name.size() + 1;
  }
  for (size_t i = 0; i < count; ++i, at += 2) layout::StoreU16(header, at, static_cast<uint32_t>(i + 1));
  std::memcpy(header.data() + at, layout::kSortOrderName, sizeof layout::kSortOrderName);
}

std::string WriteHeader(const ParadoxField* fields, size_t count, const HeaderValues& values) {
  const size_t names = FieldNameBytes(fields, count);
  // Created zeroed and at full length: the writers skip places that are to be zero, and the common
  // header stores header.size().
  std::string header(HeaderSizeFor(fields, count, values.PrimaryIndex), '\0');
  WriteCommonHeader(header, count, names, values);
  if (!values.PrimaryIndex) WriteDataHeader(header, count, names, values.UpdateTime);
  const size_t descriptors =
      values.PrimaryIndex ? layout::kDescriptorsWithoutDataHeader : layout::kDescriptorsWithDataHeader;
  WriteFieldInfo(header, descriptors, fields, count, values.TableName);
  return header;
}

size_t BlockSize(size_t recordSize) { return layout::BlockSizeKbFor(recordSize) * 1024; }
// Whole records only, since none runs on into the next block. The record size must not be 0, and a
// block must hold at least one record, or BlocksFor would divide by zero.
size_t RecordsPerBlock(size_t recordSize) { return (BlockSize(recordSize) - layout::kBlockHeaderBytes) / recordSize; }

size_t BlocksFor(size_t records, size_t recordSize) {
  const size_t perBlock = RecordsPerBlock(recordSize);
  // Rounds up: at 20 per block, 41 records need 3 blocks and no records need none.
  return (records + perBlock - 1) / perBlock;
}

// Writes the headers of the blocks first.. that `count` records fill from `at` in
// `file`: each full but the last, chained in file order.
void ChainBlocks(std::string& file, size_t at, size_t count, size_t recordSize, size_t firstBlock, size_t totalBlocks) {
  const size_t perBlock = RecordsPerBlock(recordSize);
  // Only the block headers are written, so `file` must already reach over the blocks.
  for (size_t done = 0, block = firstBlock; done < count; done += perBlock, ++block, at += BlockSize(recordSize)) {
    const size_t inBlock = std::min(perBlock, count - done);
    // Links are block numbers, with 0 for no neighbour: the last block has no next, and block 1
    // gets 0 as its previous.
    layout::StoreU16(file, at, block < totalBlocks ? static_cast<uint32_t>(block + 1) : 0);
    layout::StoreU16(file, at + 2, static_cast<uint32_t>(block - 1));
    // Holds where the last record starts, counted from the first one, not a record count. With
    // 50-byte records at 20 per block, 41 records give 950, 950 and 0.
    layout::StoreU16(file, at + 4, static_cast<uint32_t>((inBlock - 1) * recordSize));
  }
}

// Appends `entries` (index entries of `entrySize` bytes) to `file` as its blocks
// first.. .
void AppendBlocks(std::string& file, const std::string& entries, size_t entrySize, size_t firstBlock,
                  size_t totalBlocks) {
  const size_t blockSize = BlockSize(entrySize);
  const size_t perBlock = RecordsPerBlock(entrySize);
  const size_t count = entries.size() / entrySize;
  const size_t start = file.size();
  // With no entries nothing is added, so the caller may pass an empty upper level.
  file.resize(start + BlocksFor(count, entrySize) * blockSize, '\0');
  ChainBlocks(file, start, count, entrySize, firstBlock, totalBlocks);
  for (size_t done = 0, at = start; done < count; done += perBlock, at += blockSize) {
    const size_t inBlock = std::min(perBlock, count - done);
    std::memcpy(file.data() + at + layout::kBlockHeaderBytes, entries.data() + done * entrySize, inBlock * entrySize);
  }
}

// Block numbers and counts are stored in 16 bits.
constexpr size_t kMaxBlocks = 0xFFFF;

}  // namespace

ParadoxDataFile::ParadoxDataFile(const ParadoxSchema& schema, const std::string& tableName, size_t records,
                                 uint32_t autoIncCounter, uint32_t updateTime) {
  recordSize_ = static_cast<size_t>(schema.RecordSize());
  blockSize_ = BlockSize(recordSize_);
  perBlock_ = RecordsPerBlock(recordSize_);
  HeaderValues values;
  values.KeyFields = schema.KeyFieldCount;
  values.RecordSize = recordSize_;
  values.Records = records;
  values.Blocks = BlocksFor(records, recordSize_);
  values.AutoIncCounter = autoIncCounter;
  values.UpdateTime = updateTime;
  values.TableName = tableName;
  // Checked before WriteHeader, which would store the count in 16 bits.
  if (values.Blocks > kMaxBlocks)
    RaiseParadoxError(kDbiWriteFailed, tableName + ".DB: " + std::to_string(records) +
                                           " records need more blocks than a table can number");
  header_ = WriteHeader(schema.Fields.data(), schema.Fields.size(), values);
  records_ = records;
  blocks_ = values.Blocks;
}

// Calls `fill` once per record in ascending order, with a pointer to that record's zeroed bytes,
// which is valid only during the call because the piece is reused. Stops with false as soon as
// `write` refuses a piece.
bool ParadoxDataFile::Write(const FillRecord& fill, const std::function<bool(std::string_view)>& write) const {
  if (!write(header_)) return false;
  // Blocks are laid out in a piece of about 64 KB, one piece after another.
  const size_t perPiece = std::max<size_t>(1, 65536 / blockSize_);
  std::string piece;
  for (size_t first = 0; first < blocks_; first += perPiece) {
    const size_t count = std::min(perPiece, blocks_ - first);
    const size_t firstRecord = first * perBlock_;
    const size_t records = std::min(records_ - firstRecord, count * perBlock_);
    // Zeroes the whole piece again, so nothing of the previous one remains in bytes that `fill`
    // leaves alone or behind the last record.
    piece.assign(count * blockSize_, '\0');
    // The block number and total are those of the file, not of the piece, so the chain runs on
    // across pieces.
    ChainBlocks(piece, 0, records, recordSize_, first + 1, blocks_);
    for (size_t n = 0; n < records; ++n)
      fill(firstRecord + n, piece.data() + (n / perBlock_) * blockSize_ + layout::kBlockHeaderBytes + (n % perBlock_) * recordSize_);
    if (!write(piece)) return false;
  }
  return true;
}

std::string ParadoxDataFile::Bytes(const FillRecord& fill) const {
  std::string file;
  file.reserve(header_.size() + blocks_ * blockSize_);
  // The result can be ignored, as this writer accepts every piece.
  Write(fill, [&file](std::string_view piece) {
    file.append(piece);
    return true;
  });
  return file;
}

// Each record pointer must lead to at least KeySize() bytes with the key at the front, in the
// order in which the data file holds the records. The order is taken as given, not checked.
std::string WriteParadoxPrimaryIndex(const ParadoxSchema& schema, const std::string& tableName,
                                     const std::vector<const char*>& records) {
  const auto recordSize = static_cast<size_t>(schema.RecordSize());
  const auto keySize = static_cast<size_t>(schema.KeySize());
  const size_t entrySize = keySize + layout::kIndexEntryTail;
  const size_t count = records.size();
  const size_t dataPerBlock = RecordsPerBlock(recordSize);
  const size_t dataBlocks = BlocksFor(count, recordSize);
  const size_t entriesPerBlock = RecordsPerBlock(entrySize);
  // The entries: one per data block, led by one per index block below when they
  // need more than one block.
  const size_t upper = dataBlocks > entriesPerBlock ? (dataBlocks + entriesPerBlock - 1) / entriesPerBlock : 0;
  // The upper level has to fit into the single root block.
  if (upper > entriesPerBlock)
    RaiseParadoxError(kDbiWriteFailed, tableName + ".PX: " + std::to_string(count) +
                                           " records need more than two levels of the primary index");
  // An entry is the key of the first record below it, the number of the block it leads to, the
  // number of records there and a zero.
  const auto entry = [&](std::string& entries, size_t firstRecord, size_t block, size_t under) {
    const size_t at = entries.size();
    entries.resize(at + entrySize);
    std::memcpy(entries.data() + at, records[firstRecord], keySize);
    layout::StoreRecordShort(entries.data() + at + keySize, static_cast<uint32_t>(block));
    layout::StoreRecordShort(entries.data() + at + keySize + 2, static_cast<uint32_t>(under));
    layout::StoreRecordShort(entries.data() + at + keySize + 4, 0);
  };
  std::string upperEntries, lowerEntries;
  for (size_t group = 0; group < upper; ++group) {
    const size_t firstRecord = group * entriesPerBlock * dataPerBlock;
    const size_t under = std::min(count, firstRecord + entriesPerBlock * dataPerBlock) - firstRecord;
    // The root is block 1, so the lower blocks start at 2. With 100 entries per block, 20 records
    // per data block and 4990 records, group 2 starts at record 4000, points to block 4 and covers
    // 990 records.
    entry(upperEntries, firstRecord, group + 2, under);
  }
  for (size_t block = 0; block < dataBlocks; ++block) {
    const size_t firstRecord = block * dataPerBlock;
    entry(lowerEntries, firstRecord, block + 1, std::min(count, firstRecord + dataPerBlock) - firstRecord);
  }
  HeaderValues values;
  values.PrimaryIndex = true;
  values.KeyFields = schema.KeyFieldCount;
  values.RecordSize = entrySize;
  // Entries of both levels count as the index's records: 3 + 250 = 253 in that example, in 1 + 3 =
  // 4 blocks.
  values.Records = upper + dataBlocks;
  values.Blocks = (upper > 0 ? 1 : 0) + BlocksFor(dataBlocks, entrySize);
  values.AutoIncCounter = 1;
  // An empty table gets an index of the header alone, with root and levels left at 0.
  if (values.Records > 0) {
    values.IndexRoot = 1;
    values.IndexLevels = upper > 0 ? 2 : 1;
  }
  // The index describes only the key fields, which are the schema's first ones.
  std::string file = WriteHeader(schema.Fields.data(), static_cast<size_t>(schema.KeyFieldCount), values);
  // The upper level must go first, because its entries already name the lower blocks by their
  // place after it. Both calls pass the file's total, so the chain leads from the root on into the
  // lower blocks.
  AppendBlocks(file, upperEntries, entrySize, 1, values.Blocks);
  AppendBlocks(file, lowerEntries, entrySize, upper > 0 ? 2 : 1, values.Blocks);
  return file;
}

}  // namespace platform
