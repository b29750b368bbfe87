#include "platform/paradox/ParadoxBlockFiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/ParadoxFileLayout.h"

namespace platform {

namespace layout = paradox_layout;

namespace {

// A Short as a record stores it: big-endian with the sign bit flipped.
void PutRecordShort(char* at, uint32_t value) { layout::StoreBigEndian(at, (value & 0xFFFF) ^ 0x8000u, 2); }

// What the header of one file says beyond its fields.
struct HeaderValues {
  bool PrimaryIndex = false;
  int KeyFields = 0;
  size_t RecordSize = 0;
  size_t Records = 0;
  size_t Blocks = 0;
  uint32_t AutoIncCounter = 0;
  uint16_t IndexRoot = 0;
  uint8_t IndexLevels = 0;
  uint32_t UpdateTime = 0;
  std::string TableName;
};

size_t FieldNameBytes(const ParadoxField* fields, size_t count) {
  size_t bytes = 0;
  for (size_t i = 0; i < count; ++i) bytes += fields[i].Name.size() + 1;
  return bytes;
}

size_t RoundToHeaderUnit(size_t bytes) { return (bytes / layout::kHeaderUnit + 1) * layout::kHeaderUnit; }

std::string WriteHeader(const ParadoxField* fields, size_t count, const HeaderValues& values) {
  const size_t names = FieldNameBytes(fields, count);
  const size_t descriptors =
      values.PrimaryIndex ? layout::kDescriptorsWithoutDataHeader : layout::kDescriptorsWithDataHeader;
  // The bytes up to the sort order's name, and the size the header is given: room
  // for 8-byte pointers, as the format's other writers count.
  const size_t used = descriptors + 8 * count + 4 + layout::kTableNameBytes + names + sizeof layout::kSortOrderName;
  const size_t planned =
      values.PrimaryIndex ? layout::kDescriptorsWithoutDataHeader + 2 * count + 8 + layout::kTableNameBytes + names
                          : descriptors + 12 * count + 8 + layout::kTableNameBytes + names + sizeof layout::kSortOrderName;
  const size_t headerSize = RoundToHeaderUnit(std::max(planned, used));
  const size_t blockKb = layout::BlockSizeKbFor(values.RecordSize);
  std::string header(headerSize, '\0');
  layout::StoreU16(header, layout::kRecordSize, static_cast<uint32_t>(values.RecordSize));
  layout::StoreU16(header, layout::kHeaderSize, static_cast<uint32_t>(headerSize));
  const bool keyed = values.PrimaryIndex || values.KeyFields > 0;
  layout::StoreU8(header, layout::kFileType,
        values.PrimaryIndex ? layout::kPrimaryIndexFile : keyed ? layout::kKeyedDataFile : layout::kDataFileWithoutKey);
  layout::StoreU8(header, layout::kBlockSizeKb, static_cast<uint32_t>(blockKb));
  layout::StoreU32(header, layout::kRecordCount, static_cast<uint32_t>(values.Records));
  const auto blocks = static_cast<uint32_t>(values.Blocks);
  layout::StoreU16(header, layout::kNextBlock, blocks);
  layout::StoreU16(header, layout::kFileBlocks, blocks);
  layout::StoreU16(header, layout::kFirstBlock, blocks > 0 ? 1 : 0);
  layout::StoreU16(header, layout::kLastBlock, blocks);
  layout::StoreU16(header, layout::kMaxBlocks, blocks);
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
  // Counted as in a data file also in the index, which is a data file's header moved.
  layout::StoreU16(header, layout::kUsedHeaderBytes,
         static_cast<uint32_t>(layout::kDescriptorsWithDataHeader + 8 * count + 4 + layout::kTableNameBytes + names + 9));
  layout::StoreU8(header, layout::kHeaderMark, 0x20);
  if (!values.PrimaryIndex) {
    layout::StoreU16(header, layout::kDataHeader, 0x0100 | layout::kVersionParadox7);
    layout::StoreU16(header, layout::kDataHeader + 2, 0x0100 | layout::kVersionParadox7);
    layout::StoreU32(header, layout::kUpdateTime, values.UpdateTime);
    layout::StoreU16(header, layout::kHighFieldId, static_cast<uint32_t>(count + 1));
    layout::StoreU16(header, layout::kHighFieldInfo, static_cast<uint32_t>(0x20 + 6 * count + 4 + layout::kTableNameBytes + names));
    layout::StoreU16(header, layout::kCodePage, layout::kCodePageGbk);
    layout::StoreU8(header, layout::kDataHeaderMarks, 1);
    layout::StoreU8(header, layout::kDataHeaderMarks + 1, 1);
    layout::StoreU16(header, layout::kDataHeaderLength,
           static_cast<uint32_t>(0x18 + 8 * count + 4 + layout::kTableNameBytes + names + 8));
  }
  size_t at = descriptors;
  for (size_t i = 0; i < count; ++i, at += 2) {
    layout::StoreU8(header, at, static_cast<uint32_t>(fields[i].Type));
    layout::StoreU8(header, at + 1,
          static_cast<uint32_t>(fields[i].Type == ParadoxType::BCD ? fields[i].Size : ParadoxFieldBytes(fields[i])));
  }
  at += 4 + 4 * count;  // the pointers
  const size_t nameBytes = std::min(values.TableName.size(), layout::kTableNameBytes - 1);
  std::memcpy(header.data() + at, values.TableName.data(), nameBytes);
  at += layout::kTableNameBytes;
  for (size_t i = 0; i < count; ++i) {
    std::memcpy(header.data() + at, fields[i].Name.data(), fields[i].Name.size());
    at += fields[i].Name.size() + 1;
  }
  for (size_t i = 0; i < count; ++i, at += 2) layout::StoreU16(header, at, static_cast<uint32_t>(i + 1));
  std::memcpy(header.data() + at, layout::kSortOrderName, sizeof layout::kSortOrderName);
  return header;
}

size_t BlockSize(size_t recordSize) { return layout::BlockSizeKbFor(recordSize) * 1024; }
size_t RecordsPerBlock(size_t recordSize) { return (BlockSize(recordSize) - layout::kBlockHeaderBytes) / recordSize; }

size_t BlocksFor(size_t records, size_t recordSize) {
  const size_t perBlock = RecordsPerBlock(recordSize);
  return (records + perBlock - 1) / perBlock;
}

// Appends `records` to `file` as its blocks first..: each full but the last, chained
// in file order.
void AppendBlocks(std::string& file, std::string_view records, size_t recordSize, size_t firstBlock,
                  size_t totalBlocks) {
  const size_t blockSize = BlockSize(recordSize);
  const size_t perBlock = RecordsPerBlock(recordSize);
  const size_t count = records.size() / recordSize;
  for (size_t done = 0, block = firstBlock; done < count; done += perBlock, ++block) {
    const size_t inBlock = std::min(perBlock, count - done);
    const size_t at = file.size();
    file.resize(at + blockSize, '\0');
    layout::StoreU16(file, at, block < totalBlocks ? static_cast<uint32_t>(block + 1) : 0);
    layout::StoreU16(file, at + 2, static_cast<uint32_t>(block - 1));
    layout::StoreU16(file, at + 4, static_cast<uint32_t>((inBlock - 1) * recordSize));
    std::memcpy(file.data() + at + layout::kBlockHeaderBytes, records.data() + done * recordSize, inBlock * recordSize);
  }
}

constexpr size_t kMaxBlocks = 0xFFFF;

}  // namespace

std::string WriteParadoxDataFile(const ParadoxSchema& schema, const std::string& tableName, std::string_view records,
                                 uint32_t autoIncCounter, uint32_t updateTime) {
  const auto recordSize = static_cast<size_t>(schema.RecordSize());
  HeaderValues values;
  values.KeyFields = schema.KeyFieldCount;
  values.RecordSize = recordSize;
  values.Records = records.size() / recordSize;
  values.Blocks = BlocksFor(values.Records, recordSize);
  values.AutoIncCounter = autoIncCounter;
  values.UpdateTime = updateTime;
  values.TableName = tableName;
  if (values.Blocks > kMaxBlocks)
    RaiseParadoxError(kDbiWriteFailed, tableName + ".DB: " + std::to_string(values.Records) +
                                           " records need more blocks than a table can number");
  std::string file = WriteHeader(schema.Fields.data(), schema.Fields.size(), values);
  file.reserve(file.size() + values.Blocks * BlockSize(recordSize));
  AppendBlocks(file, records, recordSize, 1, values.Blocks);
  return file;
}

std::string WriteParadoxPrimaryIndex(const ParadoxSchema& schema, const std::string& tableName,
                                     std::string_view records) {
  const auto recordSize = static_cast<size_t>(schema.RecordSize());
  const auto keySize = static_cast<size_t>(schema.KeySize());
  const size_t entrySize = keySize + layout::kIndexEntryTail;
  const size_t count = records.size() / recordSize;
  const size_t dataPerBlock = RecordsPerBlock(recordSize);
  const size_t dataBlocks = BlocksFor(count, recordSize);
  const size_t entriesPerBlock = RecordsPerBlock(entrySize);
  // The entries: one per data block, led by one per index block below when they
  // need more than one block.
  const size_t upper = dataBlocks > entriesPerBlock ? (dataBlocks + entriesPerBlock - 1) / entriesPerBlock : 0;
  if (upper > entriesPerBlock)
    RaiseParadoxError(kDbiWriteFailed, tableName + ".PX: " + std::to_string(count) +
                                           " records need more than two levels of the primary index");
  const auto entry = [&](std::string& entries, size_t firstRecord, size_t block, size_t under) {
    const size_t at = entries.size();
    entries.resize(at + entrySize);
    std::memcpy(entries.data() + at, records.data() + firstRecord * recordSize, keySize);
    PutRecordShort(entries.data() + at + keySize, static_cast<uint32_t>(block));
    PutRecordShort(entries.data() + at + keySize + 2, static_cast<uint32_t>(under));
    PutRecordShort(entries.data() + at + keySize + 4, 0);
  };
  std::string upperEntries, lowerEntries;
  for (size_t group = 0; group < upper; ++group) {
    const size_t firstRecord = group * entriesPerBlock * dataPerBlock;
    entry(upperEntries, firstRecord, group + 2, std::min(count, firstRecord + entriesPerBlock * dataPerBlock) - firstRecord);
  }
  for (size_t block = 0; block < dataBlocks; ++block) {
    const size_t firstRecord = block * dataPerBlock;
    entry(lowerEntries, firstRecord, block + 1, std::min(count, firstRecord + dataPerBlock) - firstRecord);
  }
  HeaderValues values;
  values.PrimaryIndex = true;
  values.KeyFields = schema.KeyFieldCount;
  values.RecordSize = entrySize;
  values.Records = upper + dataBlocks;
  values.Blocks = (upper > 0 ? 1 : 0) + BlocksFor(dataBlocks, entrySize);
  values.AutoIncCounter = 1;
  if (values.Records > 0) {
    values.IndexRoot = 1;
    values.IndexLevels = upper > 0 ? 2 : 1;
  }
  std::string file = WriteHeader(schema.Fields.data(), static_cast<size_t>(schema.KeyFieldCount), values);
  AppendBlocks(file, upperEntries, entrySize, 1, values.Blocks);
  AppendBlocks(file, lowerEntries, entrySize, upper > 0 ? 2 : 1, values.Blocks);
  return file;
}

}  // namespace platform
