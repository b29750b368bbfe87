// The table writer as it was before the layer wrote its own blocks, through pxlib's
// record and blob calls; kept for the tests, which compare the layer's files with it
// byte for byte.

#include "platform/paradox/tests/PxlibReferenceWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <memory>
#include <mutex>

#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/tests/PxLib.h"
#include "platform/text/Gbk.h"

namespace platform::paradox_test {

namespace {

constexpr int kCodePage = 936;
constexpr size_t kBlobBlock = 4096;

// One pxlib document whose errors are collected instead of printed.
class PxDocument {
 public:
  explicit PxDocument(const std::string& what) : what_(what) {
    static std::once_flag booted;
    std::call_once(booted, [] { PX_boot(); });
    doc_ = PX_new3(&PxDocument::Collect, nullptr, nullptr, nullptr, this);
    if (!doc_) RaiseParadoxError(kDbiWriteFailed, what_ + ": pxlib could not start a document");
  }
  ~PxDocument() {
    if (doc_) {
      if (open_) PX_close(doc_);
      PX_delete(doc_);
    }
  }
  PxDocument(const PxDocument&) = delete;
  PxDocument& operator=(const PxDocument&) = delete;

  pxdoc_t* Get() const { return doc_; }
  void SetOpen() { open_ = true; }
  void Close() {
    if (open_) PX_close(doc_);
    open_ = false;
  }
  // Raises the write error with what pxlib said when `ok` is false.
  void Check(bool ok, const char* step) const {
    if (ok) return;
    RaiseParadoxError(kDbiWriteFailed, what_ + ": " + step + " failed" + (messages_.empty() ? "" : ": " + messages_));
  }

 private:
  static void Collect(pxdoc_t*, int type, const char* message, void* self) {
    auto* document = static_cast<PxDocument*>(self);
    if (type == PX_Warning) return;
    if (!document->messages_.empty()) document->messages_ += "; ";
    document->messages_ += message ? message : "unknown error";
  }

  std::string what_;
  pxdoc_t* doc_ = nullptr;
  bool open_ = false;
  std::string messages_;
};

struct FileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

std::string ReadWholeStream(FILE* file) {
  std::fflush(file);
  std::fseek(file, 0, SEEK_END);
  const long size = std::ftell(file);
  std::string bytes(size > 0 ? static_cast<size_t>(size) : 0, '\0');
  std::fseek(file, 0, SEEK_SET);
  if (!bytes.empty() && std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
  return bytes;
}

// pxlib takes field arrays allocated with its own allocator and frees them itself.
pxfield_t* PxFields(pxdoc_t* doc, const std::vector<ParadoxField>& fields, size_t count) {
  auto* array = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * count, "fields"));
  for (size_t i = 0; i < count; ++i) {
    const ParadoxField& field = fields[i];
    array[i].px_fname = PX_strdup(doc, field.Name.c_str());
    array[i].px_ftype = static_cast<char>(field.Type);
    array[i].px_flen = ParadoxFieldBytes(field);
    array[i].px_fdc = field.Type == ParadoxType::BCD ? field.Size : 0;
  }
  return array;
}

// A temporary file that pxlib writes the blob file into by name.
class TempBlobFile {
 public:
  TempBlobFile() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir && *dir ? dir : "/tmp") + "/paradox-blob-XXXXXX";
    const int fd = mkstemp(path_.data());
    if (fd < 0) RaiseParadoxError(kDbiWriteFailed, "no temporary file for a blob file");
    close(fd);
  }
  ~TempBlobFile() { unlink(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// Takes the values as valid: the compared tables hold only what the layer's own
// writer accepts.
class RecordEncoder {
 public:
  RecordEncoder(pxdoc_t* doc, const ParadoxSchema& schema, const std::string& tableName)
      : doc_(doc), schema_(schema), tableName_(tableName) {}

  std::string Encode(const ParadoxRow& row) const {
    std::string record(static_cast<size_t>(schema_.RecordSize()), '\0');
    char* at = record.data();
    for (size_t i = 0; i < schema_.Fields.size(); ++i) {
      const ParadoxField& field = schema_.Fields[i];
      if (i < row.size() && row[i]) Put(field, at, *row[i]);
      at += ParadoxFieldBytes(field);
    }
    return record;
  }

 private:
  void Put(const ParadoxField& field, char* at, const std::string& value) const {
    const int bytes = ParadoxFieldBytes(field);
    switch (field.Type) {
      case ParadoxType::Alpha: {
        std::string text(value.substr(0, GbkCutLength(value, static_cast<size_t>(field.Size))));
        text.resize(strnlen(text.c_str(), text.size()));
        if (!text.empty()) PX_put_data_alpha(doc_, at, bytes, text.data());
        return;
      }
      case ParadoxType::Short: PX_put_data_short(doc_, at, bytes, static_cast<short>(std::stol(value))); return;
      case ParadoxType::Long:
      case ParadoxType::AutoInc: PX_put_data_long(doc_, at, bytes, static_cast<int>(std::stol(value))); return;
      case ParadoxType::Number: PX_put_data_double(doc_, at, bytes, std::stod(value)); return;
      case ParadoxType::BCD: {
        std::string text;
        NormalizeParadoxBcd(value, field.Size, text);
        PX_put_data_bcd(doc_, at, field.Size, text.data());
        return;
      }
      case ParadoxType::Memo:
      case ParadoxType::Blob:
        if (value.empty()) return;
        if (PX_put_data_blob(doc_, at, bytes, const_cast<char*>(value.data()), static_cast<int>(value.size())) < 0)
          RaiseParadoxError(kDbiWriteFailed, tableName_ + ": a blob of field " + field.Name + " could not be stored");
        return;
    }
  }

  pxdoc_t* doc_;
  const ParadoxSchema& schema_;
  const std::string& tableName_;
};

// Sorts the records by the bytes of their key fields and refuses a key met twice.
void SortByKey(std::vector<std::string>& records, const ParadoxSchema& schema, const std::string& tableName) {
  const size_t keySize = static_cast<size_t>(schema.KeySize());
  if (keySize == 0) return;
  const auto keyLess = [keySize](const std::string& a, const std::string& b) {
    return std::memcmp(a.data(), b.data(), keySize) < 0;
  };
  std::stable_sort(records.begin(), records.end(), keyLess);
  for (size_t i = 1; i < records.size(); ++i)
    if (std::memcmp(records[i - 1].data(), records[i].data(), keySize) == 0)
      RaiseParadoxError(kDbiKeyViolation, tableName + ": Key violation");
}

// Room for the data file: the header and, at worst, a block of up to twice a record
// per record.
size_t DataFileCapacity(const ParadoxSchema& schema, size_t records) {
  const size_t recordSize = static_cast<size_t>(schema.RecordSize());
  return 0x18000 + (records + 1) * (2 * recordSize + 2048);
}

void StoreAutoIncCounter(std::string& db, uint32_t counter) {
  if (db.size() < 0x4D) return;
  for (int i = 0; i < 4; ++i) db[0x49 + static_cast<size_t>(i)] = static_cast<char>((counter >> (8 * i)) & 0xFF);
}

// pxlib leaves in a header what its memory held: the addresses of its own buffers
// (at 0x16, 0x30 and after the field descriptors), the byte at 0x55 and the room
// after the sort order's name up to the first block. They would make the files of
// one table differ from run to run, so the layer sets them to 0.
void ClearProcessBytes(std::string& file, size_t descriptorsAt, size_t fieldCount) {
  const auto clear = [&file](size_t from, size_t count) {
    for (size_t i = from; i < from + count && i < file.size(); ++i) file[i] = '\0';
  };
  clear(0x16, 8);
  clear(0x30, 8);
  clear(0x55, 1);
  clear(descriptorsAt + 2 * fieldCount, 4 + 4 * fieldCount);
  // Past the table name (261 bytes in a Paradox 7 header), the field names, the
  // field numbers and the sort order's name.
  const size_t headerSize = file.size() < 4 ? 0 : static_cast<unsigned char>(file[2]) | (size_t{static_cast<unsigned char>(file[3])} << 8);
  size_t at = descriptorsAt + 2 * fieldCount + 4 + 4 * fieldCount + 261;
  for (size_t name = 0; name < fieldCount + 1 && at < headerSize; ++name) {
    if (name == fieldCount) at += 2 * fieldCount;  // the field numbers, before the sort order's name
    while (at < headerSize && file[at] != '\0') ++at;
    ++at;
  }
  if (at < headerSize && headerSize <= file.size()) clear(at, headerSize - at);
}

void PadBlobFile(std::string& mb) {
  if (mb.size() % kBlobBlock != 0) mb.resize((mb.size() / kBlobBlock + 1) * kBlobBlock, '\0');
}

// pxlib writes the index with a data file's header: file type 0 and the field
// descriptors at 0x78, where an index has type 1 and the short header (descriptors at
// 0x58), as pxlib's own reader expects. Moves them into place. The data file's
// encryption word (0x25) says FF00FF00, "the encryption is in the data header"; an
// index has no data header, so the word itself says whether the index is encrypted:
// 0, not. (Left as FF00FF00, a reader takes as the key whatever stands where a data
// header would be; pxlib's own reader then takes its own stack's bytes and cannot
// read the index.)
constexpr size_t kEncryptionWord = 0x25;

void FixPrimaryIndexHeader(std::string& px, size_t keyFields, const std::string& tableName) {
  if (px.size() < 0x78) RaiseParadoxError(kDbiWriteFailed, tableName + ".PX: pxlib wrote no header");
  const size_t headerSize = static_cast<unsigned char>(px[2]) | (size_t{static_cast<unsigned char>(px[3])} << 8);
  if (headerSize < 0x78 || headerSize > px.size())
    RaiseParadoxError(kDbiWriteFailed, tableName + ".PX: pxlib wrote a damaged header");
  px[4] = 1;
  std::fill(px.begin() + kEncryptionWord, px.begin() + kEncryptionWord + 4, '\0');
  const std::string descriptors = px.substr(0x78, headerSize - 0x78);
  px.replace(0x58, descriptors.size(), descriptors);
  std::fill(px.begin() + static_cast<std::ptrdiff_t>(0x58 + descriptors.size()),
            px.begin() + static_cast<std::ptrdiff_t>(headerSize), '\0');
  ClearProcessBytes(px, 0x58, keyFields);
}

std::string BuildPrimaryIndex(PxDocument& data, const ParadoxSchema& schema, const std::string& tableName) {
  PxDocument index(tableName + ".PX");
  FilePtr file(std::tmpfile());
  if (!file) RaiseParadoxError(kDbiWriteFailed, tableName + ".PX: no temporary file");
  const auto count = static_cast<size_t>(schema.KeyFieldCount);
  pxfield_t* fields = PxFields(index.Get(), schema.Fields, count);
  index.Check(PX_create_fp(index.Get(), fields, static_cast<int>(count), file.get(), pxfFileTypPrimIndex) == 0,
              "creating the primary index");
  index.SetOpen();
  PX_set_value(index.Get(), "numprimkeys", static_cast<float>(count));
  PX_set_value(index.Get(), "codepage", kCodePage);
  index.Check(PX_write_primary_index(data.Get(), index.Get()) == 0, "writing the primary index");
  index.Close();
  std::string px = ReadWholeStream(file.get());
  FixPrimaryIndexHeader(px, count, tableName);
  return px;
}

}  // namespace

ParadoxFileSet BuildParadoxFilesThroughPxlib(const ParadoxTableData& table, const std::string& tableName) {
  const ParadoxSchema& schema = table.Schema;
  CheckParadoxSchema(schema, tableName);
  ParadoxFileSet files;
  PxDocument data(tableName + ".DB");
  const size_t capacity = DataFileCapacity(schema, table.Rows.size());
  std::unique_ptr<char, decltype(&std::free)> buffer(static_cast<char*>(std::malloc(capacity)), &std::free);
  if (!buffer) RaiseParadoxError(kDbiWriteFailed, tableName + ".DB: out of memory");
  FilePtr stream(fmemopen(buffer.get(), capacity, "w+"));
  if (!stream) RaiseParadoxError(kDbiWriteFailed, tableName + ".DB: no memory stream");
  pxfield_t* fields = PxFields(data.Get(), schema.Fields, schema.Fields.size());
  const int type = schema.KeyFieldCount > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB;
  data.Check(PX_create_fp(data.Get(), fields, static_cast<int>(schema.Fields.size()), stream.get(), type) == 0,
             "creating the data file");
  data.SetOpen();
  PX_set_value(data.Get(), "numprimkeys", static_cast<float>(schema.KeyFieldCount));
  PX_set_value(data.Get(), "codepage", kCodePage);
  PX_set_tablename(data.Get(), tableName.c_str());
  std::unique_ptr<TempBlobFile> blobFile;
  if (schema.HasBlobs()) {
    blobFile = std::make_unique<TempBlobFile>();
    data.Check(PX_set_blob_file(data.Get(), blobFile->Path().c_str()) == 0, "creating the blob file");
  }
  const RecordEncoder encoder(data.Get(), schema, tableName);
  std::vector<std::string> records;
  records.reserve(table.Rows.size());
  for (const ParadoxRow& row : table.Rows) records.push_back(encoder.Encode(row));
  SortByKey(records, schema, tableName);
  for (size_t i = 0; i < records.size(); ++i)
    data.Check(PX_put_recordn(data.Get(), records[i].data(), static_cast<int>(i)) >= 0, "storing a record");
  if (schema.KeyFieldCount > 0) files.Px = BuildPrimaryIndex(data, schema, tableName);
  data.Close();
  files.Db = ReadWholeStream(stream.get());
  if (files.Db.size() + 1 >= capacity) RaiseParadoxError(kDbiWriteFailed, tableName + ".DB: the table outgrew its buffer");
  StoreAutoIncCounter(files.Db, table.AutoIncCounter);
  ClearProcessBytes(files.Db, 0x78, schema.Fields.size());
  if (blobFile) {
    FilePtr mb(std::fopen(blobFile->Path().c_str(), "rb"));
    if (!mb) RaiseParadoxError(kDbiWriteFailed, tableName + ".MB: the blob file cannot be read back");
    files.Mb = ReadWholeStream(mb.get());
    PadBlobFile(files.Mb);
  }
  return files;
}

}  // namespace platform::paradox_test
