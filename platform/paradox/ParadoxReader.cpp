/*
 * Checks and decodes a table whose files are already in memory. The header is read and validated
 * first and gives the schema and the block sizes; then the chain of data blocks is followed and
 * each record is turned into a row of text cells, with large blob values fetched from the blob
 * file. File offsets go through one bounds-checked accessor, and damage raises kDbiFileDamaged
 * with the name of the file. Rows are handed over as they are decoded, so an error in a later
 * block comes after earlier rows have reached the caller.
 */
#include "platform/paradox/ParadoxReader.h"

#include <charconv>
#include <functional>
#include <cstring>
#include <vector>

#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/ParadoxFileLayout.h"

namespace platform {

namespace {

using namespace paradox_layout;

// The bytes of one file with checked little-endian access: a read past the end
// raises the damaged-file error naming the file.
class CheckedBytes {
 public:
  // Keeps a view and a reference, no copies: both the bytes and the name string must outlive the
  // object.
  CheckedBytes(std::string_view bytes, const std::string& name) : bytes_(bytes), name_(name) {}

  size_t Size() const { return bytes_.size(); }
  const std::string& Name() const { return name_; }
  [[noreturn]] void Fail(const std::string& what) const {
    RaiseParadoxError(kDbiFileDamaged, name_ + ": " + what);
  }
  void Need(size_t offset, size_t length, const char* what) const {
    // The offset is tested first so that the subtraction cannot wrap, as offset + length could.
    // With 100 bytes, offset 98 and length 4 fail because 4 is more than the 2 left; offset 100
    // with length 0 passes.
    if (offset > bytes_.size() || length > bytes_.size() - offset) Fail(std::string(what) + " lies past the end of the file");
  }
  const unsigned char* At(size_t offset, size_t length, const char* what) const {
    Need(offset, length, what);
    return reinterpret_cast<const unsigned char*>(bytes_.data()) + offset;
  }
  uint32_t U8(size_t offset, const char* what) const { return *At(offset, 1, what); }
  uint32_t U16(size_t offset, const char* what) const {
    const unsigned char* p = At(offset, 2, what);
    return p[0] | (uint32_t{p[1]} << 8);
  }
  uint32_t U32(size_t offset, const char* what) const {
    const unsigned char* p = At(offset, 4, what);
    return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
  }
  std::string_view View(size_t offset, size_t length, const char* what) const {
    Need(offset, length, what);
    return bytes_.substr(offset, length);
  }

 private:
  std::string_view bytes_;
  const std::string& name_;
};

// What ReadHeader returns. It checks the schema and the sizes against each other, but RecordCount,
// FileBlocks and FirstBlock are taken as found and are tested by ReadBlocks while it follows the
// chain.
struct DataHeader {
  ParadoxSchema Schema;
  uint32_t RecordSize = 0;
  uint32_t HeaderSize = 0;
  uint32_t BlockSize = 0;
  uint32_t RecordCount = 0;
  uint32_t FileBlocks = 0;
  uint32_t FirstBlock = 0;
  uint32_t AutoInc = 0;
};

bool KnownFieldType(uint32_t type) {
  // The cast may give a value that is no enumerator. It matches no case and falls through to
  // false, and the caller then refuses the field before its type is used.
  switch (static_cast<ParadoxType>(type)) {
    case ParadoxType::Alpha:
    case ParadoxType::Short:
    case ParadoxType::Long:
    case ParadoxType::Number:
    case ParadoxType::Memo:
    case ParadoxType::Blob:
    case ParadoxType::AutoInc:
    case ParadoxType::BCD: return true;
  }
  return false;
}

// The size byte of a descriptor as the field's Size, checked against its type.
bool FieldSizeFits(ParadoxField& field, uint32_t sizeByte) {
  // For a BCD field the byte counts decimal places, not the 17 bytes the value takes. Types of
  // fixed width leave Size alone and only have their byte compared.
  switch (field.Type) {
    case ParadoxType::Alpha:
      field.Size = static_cast<int>(sizeByte);
      return sizeByte >= 1;
    case ParadoxType::Short: return sizeByte == 2;
    case ParadoxType::Long:
    case ParadoxType::AutoInc: return sizeByte == 4;
    case ParadoxType::Number: return sizeByte == 8;
    case ParadoxType::BCD:
      field.Size = static_cast<int>(sizeByte);
      return sizeByte <= kParadoxMaxBcdPlaces;
    case ParadoxType::Memo:
    case ParadoxType::Blob:
      // Size becomes the length of the leader: a size byte of 26 leaves 16 after the 10 bytes of
      // pointer, length and modification number. A smaller byte makes it negative, which the next
      // line refuses.
      field.Size = static_cast<int>(sizeByte) - kParadoxBlobPointerBytes;
      return sizeByte >= kParadoxBlobPointerBytes;
  }
  return false;
}

// Expects `at` on the first name. With "ID" at 500, its zero is at 502 and the next name starts at
// 503.
void ReadFieldNames(const CheckedBytes& file, DataHeader& header, size_t at) {
  for (ParadoxField& field : header.Schema.Fields) {
    size_t end = at;
    while (end < header.HeaderSize && file.U8(end, "a field name") != 0) ++end;
    // Reaching the header's end means no zero byte was found, so the name would run on into the
    // data blocks.
    if (end >= header.HeaderSize) file.Fail("the field names run past the header");
    if (end == at) file.Fail("a field has no name");
    field.Name = std::string(file.View(at, end - at, "a field name"));
    at = end + 1;
  }
}

DataHeader ReadHeader(const CheckedBytes& file) {
  DataHeader header;
  // 0x58 bytes cover the common header, so the fixed fields below can be read before the header
  // size is known to be right.
  if (file.Size() < kDescriptorsWithoutDataHeader) file.Fail("the file is shorter than a table header");
  header.RecordSize = file.U16(kRecordSize, "the record size");
  header.HeaderSize = file.U16(kHeaderSize, "the header size");
  const uint32_t fileType = file.U8(kFileType, "the file type");
  const uint32_t blockKb = file.U8(kBlockSizeKb, "the block size");
  header.RecordCount = file.U32(kRecordCount, "the record count");
  header.FileBlocks = file.U16(kFileBlocks, "the block count");
  header.FirstBlock = file.U16(kFirstBlock, "the first block");
  const uint32_t fieldCount = file.U16(kFieldCount, "the field count");
  const uint32_t keyCount = file.U16(kKeyFieldCount, "the key field count");
  const uint32_t version = file.U8(kFileVersion, "the file version");
  header.AutoInc = file.U32(kAutoIncCounter, "the auto-increment counter");
  if (fileType != kKeyedDataFile && fileType != kDataFileWithoutKey) file.Fail("the file type " + std::to_string(fileType) + " is not a data file");
  if (blockKb != 1 && blockKb != 2 && blockKb != 3 && blockKb != 4 && blockKb != 8 && blockKb != 16 && blockKb != 32)
    file.Fail("the block size " + std::to_string(blockKb) + " KB is not one of the format's");
  header.BlockSize = blockKb * 1024;
  if (fieldCount < 1 || fieldCount > kParadoxMaxFields)
    file.Fail("the header gives " + std::to_string(fieldCount) + " fields (1 to 255 allowed)");
  if (keyCount > fieldCount) file.Fail("more key fields than fields");
  if (header.HeaderSize > file.Size()) file.Fail("the header size lies past the end of the file");
  // Files before version 5 have no data header, so their descriptors start at 0x58 instead of
  // 0x78.
  const size_t descriptors = version >= 5 ? kDescriptorsWithDataHeader : kDescriptorsWithoutDataHeader;
  const size_t tableNameBytes = version >= kVersionParadox7 ? kTableNameBytes : kOldTableNameBytes;
  // Skips the descriptors, the 4-byte pointer, one pointer per field and the table name. A version
  // 0x0C file with 3 fields gives 120 + 6 + 4 + 12 + 261 = 403.
  const size_t namesAt = descriptors + fieldCount * 2 + 4 + fieldCount * 4 + tableNameBytes;
  // Tested before the loop, so a wrong field count is reported as such and not as odd field types
  // read from other bytes.
  if (namesAt >= header.HeaderSize) file.Fail("the field descriptors do not fit in the header");
  header.Schema.KeyFieldCount = static_cast<int>(keyCount);
  uint32_t recordSize = 0;
  for (uint32_t i = 0; i < fieldCount; ++i) {
    ParadoxField field;
    const uint32_t type = file.U8(descriptors + i * 2, "a field descriptor");
    const uint32_t size = file.U8(descriptors + i * 2 + 1, "a field descriptor");
    if (!KnownFieldType(type)) file.Fail("field " + std::to_string(i + 1) + " has the unknown type " + std::to_string(type));
    field.Type = static_cast<ParadoxType>(type);
    if (!FieldSizeFits(field, size)) file.Fail("field " + std::to_string(i + 1) + " has the wrong size " + std::to_string(size));
    if (i < keyCount && IsParadoxBlobType(field.Type)) file.Fail("a blob field is part of the key");
    recordSize += static_cast<uint32_t>(ParadoxFieldBytes(field));
    header.Schema.Fields.push_back(field);
  }
  // Decode steps through a record by the same field sizes, so this match keeps it inside the
  // RecordSize bytes that ReadBlocks has checked.
  if (recordSize != header.RecordSize)
    file.Fail("the record size " + std::to_string(header.RecordSize) + " does not match the fields (" +
              std::to_string(recordSize) + ")");
  // Also makes sure that ReadBlocks computes room for at least one record per block.
  if (header.RecordSize + kBlockHeaderBytes > header.BlockSize) file.Fail("a record does not fit in a block");
  ReadFieldNames(file, header, namesAt);
  return header;
}

// Takes at most 4 bytes; with more, the first ones would be shifted out.
uint32_t BigEndian(const unsigned char* p, int bytes) {
  uint32_t value = 0;
  for (int i = 0; i < bytes; ++i) value = (value << 8) | p[i];
  return value;
}

bool AllZero(const unsigned char* p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i]) return false;
  return true;
}

std::string NumberText(const unsigned char* p) {
  uint64_t bits = 0;
  for (int i = 0; i < 8; ++i) bits = (bits << 8) | p[i];
  // Undoes the sortable form. 1.0 is stored as BFF0000000000000, and clearing the top bit gives
  // 3FF0000000000000. -1.0 is stored as 400FFFFFFFFFFFFF, whose top bit is clear, and inverting
  // every bit gives BFF0000000000000.
  bits = (bits & 0x8000000000000000ull) ? bits & 0x7FFFFFFFFFFFFFFFull : ~bits;
  double value;
  std::memcpy(&value, &bits, 8);
  char text[32];
  // Without a precision to_chars writes the shortest text that reads back as the same double,
  // whatever the locale, and that fits in 32 characters.
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// Reads blob values from the .MB file, checking each pointer.
class BlobFileReader {
 public:
  // Keeps null apart from an empty file, so a missing blob file gets its own message, and only
  // when a value is asked for.
  BlobFileReader(const std::string_view* bytes, const std::string& name)
      : file_(bytes ? *bytes : std::string_view(), name), present_(bytes != nullptr) {}

  std::string Read(uint32_t pointer, uint32_t length) const {
    if (!present_) file_.Fail("the blob file is missing, yet a record points into it");
    // The low byte is the index and the rest the block's offset: 0x103F is entry 63 of the block
    // at 4096.
    const uint32_t index = pointer & 0xFF;
    const size_t block = pointer & 0xFFFFFF00u;
    // Block 0 is the blob file's header and holds no values, so the first usable offset is 4096.
    if (block < kMbBlockSize || block % kMbBlockSize != 0)
      file_.Fail("a blob pointer " + std::to_string(pointer) + " does not name a block");
    if (block >= file_.Size()) file_.Fail("a blob pointer lies past the end of the file");
    const uint32_t type = file_.U8(block, "a blob block");
    if (index == kMbSingleIndex) return ReadSingle(block, type, length);
    return ReadShared(block, type, index, length);
  }

 private:
  std::string ReadSingle(size_t block, uint32_t type, uint32_t length) const {
    if (type != kMbSingleBlock) file_.Fail("a blob pointer names a block of type " + std::to_string(type) + ", not a blob block");
    const uint32_t blocks = file_.U16(block + 1, "a blob block header");
    const uint32_t stored = file_.U32(block + 3, "a blob block header");
    if (stored != length) file_.Fail("a blob's length differs between the record and its block");
    // The 9 header bytes count too: a blob of 5000 bytes needs 5009, which fits 2 blocks (8192)
    // but not 1. The sum is made in size_t because the length may be any 32-bit value.
    if (kMbSingleHeader + size_t{length} > size_t{blocks} * kMbBlockSize) file_.Fail("a blob is longer than its blocks");
    return std::string(file_.View(block + kMbSingleHeader, length, "a blob"));
  }

  std::string ReadShared(size_t block, uint32_t type, uint32_t index, uint32_t length) const {
    if (type != kMbSharedBlock) file_.Fail("a blob pointer names a block of type " + std::to_string(type) + ", not a shared block");
    if (index >= kMbSharedEntries) file_.Fail("a blob pointer's index is past the block's table");
    // Entry 63 starts at 12 + 63 * 5 = 327 in the block, and the table ends at 332.
    const size_t entry = block + kMbSharedTableStart + index * kMbSharedEntryBytes;
    const uint32_t start = file_.U8(entry, "a blob entry") * kMbUnit;
    const uint32_t units = file_.U8(entry + 1, "a blob entry");
    const uint32_t rest = file_.U8(entry + 4, "a blob entry");
    // The last unit's bytes: pxlib writes 16 for a full last unit, where 0 is seen too.
    const bool restFits = rest == length % 16 || (length % 16 == 0 && rest == 16);
    // The entry gives the length as units and bytes in the last unit, and both must agree with the
    // record. 40 bytes are 3 units with 8 in the last; 32 bytes are 2 units with 0 or 16.
    if (units != (length + kMbUnit - 1) / kMbUnit || !restFits) file_.Fail("a blob's length differs between the record and its block");
    // Unit 20 starts at 320, inside the entry table, and is refused; unit 21 starts at 336, just
    // past it.
    if (start < kMbSharedTableStart + kMbSharedEntries * kMbSharedEntryBytes || start + length > kMbBlockSize)
      file_.Fail("a blob's bytes lie outside its block");
    return std::string(file_.View(block + start, length, "a blob"));
  }

  CheckedBytes file_;
  bool present_;
};

// Holds references only, so the file, the schema and the blob reader must outlive it.
class RecordDecoder {
 public:
  RecordDecoder(const CheckedBytes& db, const ParadoxSchema& schema, const BlobFileReader& blobs)
      : db_(db), schema_(schema), blobs_(blobs) {}

  // The caller must have checked that a whole record lies at `record`, since nothing is
  // bounds-checked here.
  ParadoxRow Decode(const unsigned char* record) const {
    ParadoxRow row;
    row.reserve(schema_.Fields.size());
    for (const ParadoxField& field : schema_.Fields) {
      const int bytes = ParadoxFieldBytes(field);
      row.push_back(Value(field, record));
      record += bytes;
    }
    return row;
  }

 private:
  ParadoxCell Value(const ParadoxField& field, const unsigned char* p) const {
    const size_t bytes = static_cast<size_t>(ParadoxFieldBytes(field));
    // Comes before the zero test because a blob's null is told by its length alone; its leader may
    // hold anything.
    if (IsParadoxBlobType(field.Type)) return Blob(field, p);
    // Zero is not mistaken for null: a Short 0 is stored as 80 00, and the other numeric types
    // also set the top bit for it.
    if (AllZero(p, bytes)) return std::nullopt;
    switch (field.Type) {
      case ParadoxType::Alpha: {
        // Text that fills the field has no zero after it, so the field's size ends it.
        const void* end = std::memchr(p, 0, bytes);
        const size_t length = end ? static_cast<size_t>(static_cast<const unsigned char*>(end) - p) : bytes;
        if (length == 0) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(p), length);
      }
      // Flipping the sign bit gives the plain two's complement value back: 80 05 becomes 5, and 7F
      // FF becomes FFFF, which is -1.
      case ParadoxType::Short: return std::to_string(static_cast<int16_t>(BigEndian(p, 2) ^ 0x8000u));
      case ParadoxType::Long:
      case ParadoxType::AutoInc: return std::to_string(static_cast<int32_t>(BigEndian(p, 4) ^ 0x80000000u));
      case ParadoxType::Number: {
        std::string text = NumberText(p);
        // to_chars spells infinities and NaNs with an "n", while a finite number has only digits,
        // signs, a point and an "e".
        if (text.find_first_of("ni") != std::string::npos) db_.Fail("field " + field.Name + " holds no finite number");
        return text;
      }
      case ParadoxType::BCD: {
        std::string text;
        if (!DecodeParadoxBcd(p, field.Size, text)) db_.Fail("field " + field.Name + " holds a damaged BCD value");
        return text;
      }
      default: return std::nullopt;
    }
  }

  ParadoxCell Blob(const ParadoxField& field, const unsigned char* p) const {
    const size_t leader = static_cast<size_t>(field.Size);
    const unsigned char* tail = p + leader;
    const uint32_t pointer = tail[0] | (uint32_t{tail[1]} << 8) | (uint32_t{tail[2]} << 16) | (uint32_t{tail[3]} << 24);
    const uint32_t length = tail[4] | (uint32_t{tail[5]} << 8) | (uint32_t{tail[6]} << 16) | (uint32_t{tail[7]} << 24);
    // A blob of length 0 reads as null, whatever its pointer says.
    if (length == 0) return std::nullopt;
    // Pointer 0 means that the value lies in the leader, so it can be no longer than that. The
    // modification number in the last 2 bytes is not read.
    if (pointer == 0) {
      if (length > leader) db_.Fail("field " + field.Name + " claims more bytes than its record holds");
      return std::string(reinterpret_cast<const char*>(p), length);
    }
    return blobs_.Read(pointer, length);
  }

  const CheckedBytes& db_;
  const ParadoxSchema& schema_;
  const BlobFileReader& blobs_;
};

void ReadBlocks(const CheckedBytes& db, const DataHeader& header, const RecordDecoder& decoder,
                const std::function<void(ParadoxRow&)>& each) {
  // A table without records may have no blocks at all; a record count above 0 then contradicts the
  // header.
  if (header.FirstBlock == 0) {
    if (header.RecordCount != 0) db.Fail("the header counts records but names no data block");
    return;
  }
  // A 2 KB block with records of 50 bytes holds (2048 - 6) / 50 = 40.
  const uint32_t perBlock = (header.BlockSize - kBlockHeaderBytes) / header.RecordSize;
  // Block numbers start at 1, so one more element lets them index directly.
  std::vector<bool> visited(header.FileBlocks + 1, false);
  uint64_t total = 0;
  for (uint32_t block = header.FirstBlock; block != 0;) {
    if (block > header.FileBlocks) db.Fail("block " + std::to_string(block) + " is past the file's " +
                                            std::to_string(header.FileBlocks) + " blocks");
    // Without this, a chain that points back would be followed forever when its blocks are empty,
    // since the record total would not grow.
    if (visited[block]) db.Fail("the chain of data blocks comes back to block " + std::to_string(block));
    visited[block] = true;
    // Block 3 of a file with a 2048-byte header and 2 KB blocks starts at 2048 + 2 * 2048 = 6144.
    const size_t at = header.HeaderSize + size_t{block - 1} * header.BlockSize;
    db.Need(at, header.BlockSize, "a data block (the file is cut short)");
    const uint32_t next = db.U16(at, "a block header");
    const auto lastOffset = static_cast<int16_t>(db.U16(at + 4, "a block header"));
    uint32_t count = 0;
    // The offset is that of the last record, so with 50-byte records 0 means one record and 150
    // means four. A negative offset marks an empty block, whose count stays 0 while the chain goes
    // on.
    if (lastOffset >= 0) {
      if (static_cast<uint32_t>(lastOffset) % header.RecordSize != 0) db.Fail("a block's record offset is not a whole record");
      count = static_cast<uint32_t>(lastOffset) / header.RecordSize + 1;
      if (count > perBlock) db.Fail("block " + std::to_string(block) + " claims more records than it can hold");
    }
    total += count;
    // Checked before the block is decoded, so the caller is not handed more rows than the header
    // announces.
    if (total > header.RecordCount)
      db.Fail("the blocks hold more records than the header's " + std::to_string(header.RecordCount));
    const unsigned char* record = db.At(at + kBlockHeaderBytes, size_t{count} * header.RecordSize, "a block's records");
    for (uint32_t i = 0; i < count; ++i) {
      ParadoxRow row = decoder.Decode(record + size_t{i} * header.RecordSize);
      // The row is made anew for each record, so the callee may move it away.
      each(row);
    }
    block = next;
  }
  // Too few records show only at the end of the chain, when the rows found have already been
  // handed out.
  if (total != header.RecordCount)
    db.Fail("the header counts " + std::to_string(header.RecordCount) + " records, the blocks hold " +
            std::to_string(total));
}

}  // namespace

bool DecodeParadoxBcd(const unsigned char* bytes, int places, std::string& text) {
  if (places < 0 || places > kParadoxMaxBcdPlaces) return false;
  const bool positive = (bytes[0] & 0x80) != 0;
  // The places are stored in each value as well as in the field's descriptor, and a mismatch
  // counts as damage.
  if (static_cast<int>(bytes[0] & 0x3F) != places) return false;
  char digits[32];
  for (int i = 0; i < 32; ++i) {
    unsigned char byte = bytes[1 + i / 2];
    // Negative values have their digit bytes inverted, so they are turned back before the digits
    // are split. Byte 0 is not inverted and was read as it is.
    if (!positive) byte = static_cast<unsigned char>(~byte);
    const int digit = i % 2 == 0 ? byte >> 4 : byte & 0x0F;
    if (digit > 9) return false;
    digits[i] = static_cast<char>('0' + digit);
  }
  // Sign, the whole digits without leading zeros (at least one), then the fraction
  // without trailing zeros behind a point when any is left; zero has no sign.
  const int wholeDigits = 32 - places;
  // Take 2 places and digits ending in 12350: there are 30 whole digits, `first` stops at 27 and
  // `end` drops from 32 to 31, so the text is 123.5.
  int first = 0;
  while (first < wholeDigits - 1 && digits[first] == '0') ++first;
  int end = 32;
  while (end > wholeDigits && digits[end - 1] == '0') --end;
  // With 32 places there are no whole digits and `first` names a fraction digit, so that case is
  // settled before digits[first] is looked at.
  const bool zero = end == wholeDigits && (wholeDigits == 0 || (first == wholeDigits - 1 && digits[first] == '0'));
  // The longest text is a sign, "0", a point and 32 digits, 35 characters.
  char out[36];
  size_t length = 0;
  if (!positive && !zero) out[length++] = '-';
  if (wholeDigits == 0) out[length++] = '0';
  for (int i = first; i < wholeDigits; ++i) out[length++] = digits[i];
  if (end > wholeDigits) {
    out[length++] = '.';
    for (int i = wholeDigits; i < end; ++i) out[length++] = digits[i];
  }
  text.assign(out, length);
  return true;
}

// Reads nothing past the header, so `dataFile` may end there, but it must hold the header whole.
// An index file is refused by its type.
ParadoxSchema ReadParadoxSchema(std::string_view dataFile, const std::string& dbName) {
  const CheckedBytes db(dataFile, dbName);
  return ReadHeader(db).Schema;
}

void ReadParadoxRows(std::string_view dataFile, const std::string_view* blobFile, const std::string& dbName,
                     const std::string& mbName, const std::function<void(const ParadoxTableData&)>& layout,
                     const std::function<void(ParadoxRow&)>& each) {
  const CheckedBytes db(dataFile, dbName);
  const DataHeader header = ReadHeader(db);
  ParadoxTableData table;
  table.Schema = header.Schema;
  table.AutoIncCounter = header.AutoInc;
  // Called once, after the header has passed its checks and before the first record, with no rows
  // in the table.
  layout(table);
  const BlobFileReader blobs(blobFile, mbName);
  const RecordDecoder decoder(db, header.Schema, blobs);
  ReadBlocks(db, header, decoder, each);
}

ParadoxTableData ReadParadoxTable(std::string_view dataFile, const std::string_view* blobFile,
                                  const std::string& dbName, const std::string& mbName) {
  ParadoxTableData table;
  ReadParadoxRows(
      dataFile, blobFile, dbName, mbName, [&](const ParadoxTableData& layout) { table = layout; },
      [&](ParadoxRow& row) { table.Rows.push_back(std::move(row)); });
  return table;
}

}  // namespace platform
