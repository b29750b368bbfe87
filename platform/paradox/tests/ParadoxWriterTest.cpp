// The layer's own writer against pxlib: for layouts with every field type, blob
// values around every placement boundary, tables of many blocks and primary indexes
// of one and two levels, the files equal pxlib's byte for byte (all but the update
// time), and what they hold reads back field by field through the layer's reader and
// through pxlib's.

#include <algorithm>
#include <charconv>
#include <map>
#include <random>

#include <gtest/gtest.h>

#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/ParadoxReader.h"
#include "platform/paradox/ParadoxWriter.h"
#include "platform/paradox/tests/ParadoxTestTables.h"
#include "platform/paradox/tests/PxLib.h"
#include "platform/paradox/tests/PxlibReferenceWriter.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

namespace platform {
namespace {

using paradox_test::RandomBytes;
using paradox_test::RandomGbkText;
using paradox_test::WithoutUpdateTime;

// Blob sizes around each placement boundary: the leader, one 16-byte unit, the
// largest shared value (2048), a value filling its own block (4087 with its 9-byte
// header) and many blocks; runs of small values fill shared blocks past their 64
// entries.
constexpr size_t kBlobSizes[] = {0,    1,    3,    4,    5,    15,   16,   17,   2047, 2048, 2049, 1,    2,
                                 4086, 4087, 4088, 4089, 4096, 8183, 8184, 1,    1,    1,    2,    1,    70000,
                                 33,   100,  1,    1,    6,    1,    1,    240,  1,    1,    1,    1,    1};

// The value a reader gives back for a written BCD text of `places` places.
std::string BcdAsRead(const std::string& written, int places) {
  std::string normalized;
  EXPECT_TRUE(NormalizeParadoxBcd(written, places, normalized)) << written;
  const size_t dot = normalized.find('.');
  std::string fraction = normalized.substr(dot + 1);
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  return normalized.substr(0, dot) + (fraction.empty() ? "" : "." + fraction);
}

// Rows of canonical values (as the layer's reader gives them back) for any layout;
// the key fields, spelled from the row number, are unique.
class RowMaker {
 public:
  RowMaker(const ParadoxSchema& schema, unsigned seed) : schema_(schema), random_(seed) {}

  ParadoxRow Make(int n) {
    ParadoxRow row;
    for (size_t i = 0; i < schema_.Fields.size(); ++i) {
      const bool key = static_cast<int>(i) < schema_.KeyFieldCount;
      row.push_back(key ? KeyValue(i, n) : Value(schema_.Fields[i], n));
    }
    return row;
  }

 private:
  // A key field holds the row number: whole in a wide field, otherwise one base-26
  // digit of it per field, the last key field the lowest.
  ParadoxCell KeyValue(size_t i, int n) const {
    const ParadoxField& field = schema_.Fields[i];
    if (field.Type != ParadoxType::Alpha) return std::to_string(n * 7 - 100);
    if (field.Size >= 7) return "K" + std::to_string(1000000 + n).substr(1);
    int digit = n;
    for (size_t k = i + 1; k < static_cast<size_t>(schema_.KeyFieldCount); ++k) digit /= 26;
    return std::string(1, static_cast<char>('A' + digit % 26));
  }

  ParadoxCell Value(const ParadoxField& field, int n) {
    if (!IsParadoxBlobType(field.Type) && random_() % 8 == 0) return std::nullopt;
    switch (field.Type) {
      case ParadoxType::Alpha: {
        std::string text = RandomGbkText(random_, random_() % (static_cast<size_t>(field.Size) + 4));
        text.resize(GbkCutLength(text, static_cast<size_t>(field.Size)));
        return text.empty() ? ParadoxCell() : text;
      }
      case ParadoxType::Short: return std::to_string(static_cast<int>(random_() % 65535) - 32767);
      case ParadoxType::Long:
      case ParadoxType::AutoInc: return std::to_string(static_cast<int32_t>(random_() | 1u));
      case ParadoxType::Number: {
        char text[32];
        const double value = static_cast<double>(static_cast<int32_t>(random_())) / 64.0;
        return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
      }
      case ParadoxType::BCD: {
        std::string text = (random_() % 2 ? "-" : "") + std::to_string(random_() % 100000);
        if (field.Size > 0) {
          text += ".";
          for (int d = 0; d < field.Size; ++d) text += static_cast<char>('0' + random_() % 10);
        }
        return BcdAsRead(text, field.Size);
      }
      case ParadoxType::Memo:
      case ParadoxType::Blob: {
        const size_t size = kBlobSizes[static_cast<size_t>(n) % std::size(kBlobSizes)];
        return size == 0 ? ParadoxCell() : RandomBytes(random_, size);
      }
    }
    return std::nullopt;
  }

  const ParadoxSchema& schema_;
  std::mt19937 random_;
};

struct WriterCase {
  const char* Name;
  ParadoxSchema Schema;
  int Rows;
};

ParadoxField Alpha(const std::string& name, int size) { return {name, ParadoxType::Alpha, size}; }

// A layout of `count` one-byte texts with long names, the first `keys` of them the
// key: its header passes 0x800 bytes.
ParadoxSchema ManyFields(int count, int keys) {
  ParadoxSchema schema;
  for (int i = 0; i < count; ++i) schema.Fields.push_back(Alpha("A_RATHER_LONG_NAME_" + std::to_string(100 + i), 1));
  schema.KeyFieldCount = keys;
  return schema;
}

std::vector<WriterCase> WriterCases() {
  const std::vector<ParadoxField> everyType = {
      Alpha("NAME", 8),         {"NO", ParadoxType::Long, 0},     {"AUTO", ParadoxType::AutoInc, 0},
      {"AMOUNT", ParadoxType::BCD, 2}, {"RATE", ParadoxType::Number, 0}, {"SHORT", ParadoxType::Short, 0},
      {"NOTE", ParadoxType::Memo, 4},  {"DATA", ParadoxType::Blob, 0},   {"WHOLE", ParadoxType::BCD, 0},
      Alpha("TEXT", 40)};
  std::vector<WriterCase> cases;
  cases.push_back({"every type, many blocks", {everyType, 1}, 3000});
  cases.push_back({"every type, no key", {everyType, 0}, 700});
  cases.push_back({"every type, empty", {everyType, 1}, 0});
  cases.push_back({"one record", {everyType, 1}, 1});
  // Index entries of 30 bytes (68 a block) over data blocks of 24 records: more than
  // 68 data blocks need a second index level.
  cases.push_back({"two index levels", {{Alpha("CODE", 24), Alpha("TEXT", 100)}, 1}, 14000});
  cases.push_back(
      {"a key of two fields", {{Alpha("CODE", 10), {"XH", ParadoxType::Long, 0}, {"M", ParadoxType::Memo, 0}}, 2}, 900});
  for (const int count : {50, 52, 54, 56, 58}) {
    cases.push_back({"long header", ManyFields(count, 3), 200});
  }
  cases.push_back({"long index header", ManyFields(56, 50), 100});
  return cases;
}

ParadoxTableData MakeTable(const WriterCase& c) {
  ParadoxTableData table;
  table.Schema = c.Schema;
  table.AutoIncCounter = static_cast<uint32_t>(c.Rows * 3);
  RowMaker maker(table.Schema, static_cast<unsigned>(c.Rows) * 131u + static_cast<unsigned>(c.Schema.Fields.size()));
  for (int n = 0; n < c.Rows; ++n) table.Rows.push_back(maker.Make(n));
  // In an order other than the key's, so the writer sorts them.
  std::shuffle(table.Rows.begin(), table.Rows.end(), std::mt19937(static_cast<unsigned>(c.Rows)));
  return table;
}

// Where two files first differ, for the failure message.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return "sizes " + std::to_string(a.size()) + "/" + std::to_string(b.size()) + ", first difference at 0x" +
         [](size_t n) {
           char text[20];
           return std::string(text, std::to_chars(text, text + sizeof text, n, 16).ptr);
         }(at);
}

TEST(ParadoxWriter, FilesEqualPxlibsByteForByte) {
  for (const WriterCase& c : WriterCases()) {
    SCOPED_TRACE(std::string(c.Name) + ", " + std::to_string(c.Schema.Fields.size()) + " fields");
    const ParadoxTableData table = MakeTable(c);
    const ParadoxFileSet ours = BuildParadoxFiles(table, "T");
    const ParadoxFileSet pxlib = paradox_test::BuildParadoxFilesThroughPxlib(table, "T");
    EXPECT_TRUE(WithoutUpdateTime(ours.Db) == WithoutUpdateTime(pxlib.Db))
        << ".DB " << FirstDifference(ours.Db, pxlib.Db);
    EXPECT_TRUE(ours.Px == pxlib.Px) << ".PX " << FirstDifference(ours.Px, pxlib.Px);
    EXPECT_TRUE(ours.Mb == pxlib.Mb) << ".MB " << FirstDifference(ours.Mb, pxlib.Mb);
    if (std::string(c.Name) == "two index levels") {
      EXPECT_EQ(ours.Px.at(0x20), 2) << "index levels";
    }
  }
}

// pxlib's reading of a blob file. (The installed pxlib overruns its stack in
// PX_set_blob_file when it lists the blocks of a blob file of whole blocks, so the
// file is handed to its blob reader open.)
class PxlibBlobFile {
 public:
  PxlibBlobFile(pxdoc_t* doc, const std::string& path) : doc_(doc) {
    file_ = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (!file_) return;
    stream_.type = pxfIOFile;
    stream_.mode = pxfFileRead;
    stream_.s.fp = file_;
    blob_ = PX_new_blob(doc);
    blob_->mb_stream = &stream_;
    blob_->mb_head = &head_;
    blob_->read = [](pxblob_t*, pxstream_t* s, size_t n, void* buffer) { return std::fread(buffer, 1, n, s->s.fp); };
    blob_->seek = [](pxblob_t*, pxstream_t* s, long offset, int whence) { return std::fseek(s->s.fp, offset, whence); };
    blob_->tell = [](pxblob_t*, pxstream_t* s) { return std::ftell(s->s.fp); };
  }
  ~PxlibBlobFile() {
    if (blob_) {
      doc_->px_blob = nullptr;
      doc_->free(doc_, blob_);
    }
    if (file_) std::fclose(file_);
  }
  PxlibBlobFile(const PxlibBlobFile&) = delete;
  PxlibBlobFile& operator=(const PxlibBlobFile&) = delete;

 private:
  pxdoc_t* doc_;
  FILE* file_ = nullptr;
  pxstream_t stream_{};
  mbhead_t head_{};
  pxblob_t* blob_ = nullptr;
};

// The fields of every record of an open table, as text in the layer's forms (nulls
// as none).
void ReadRecords(pxdoc_t* doc, const ParadoxSchema& schema, std::vector<ParadoxRow>& rows) {
  std::vector<char> record(static_cast<size_t>(PX_get_recordsize(doc)));
  for (int n = 0; n < PX_get_num_records(doc) && PX_get_record(doc, n, record.data()); ++n) {
    ParadoxRow row;
    char* at = record.data();
    for (const ParadoxField& field : schema.Fields) {
      const int bytes = ParadoxFieldBytes(field);
      ParadoxCell cell;
      char* value = nullptr;
      long number = 0;
      short shortNumber = 0;
      double real = 0;
      int modification = 0;
      int size = 0;
      switch (field.Type) {
        case ParadoxType::Alpha:
          if (PX_get_data_alpha(doc, at, bytes, &value) > 0) cell = std::string(value);
          break;
        case ParadoxType::Short:
          // pxlib gives a null (all bytes zero) as the lowest value.
          if (PX_get_data_short(doc, at, bytes, &shortNumber) > 0 && shortNumber != INT16_MIN)
            cell = std::to_string(shortNumber);
          break;
        case ParadoxType::Long:
        case ParadoxType::AutoInc:
          if (PX_get_data_long(doc, at, bytes, &number) > 0 && number != INT32_MIN) cell = std::to_string(number);
          break;
        case ParadoxType::Number:
          if (PX_get_data_double(doc, at, bytes, &real) > 0) {
            char text[32];
            cell = std::string(text, std::to_chars(text, text + sizeof text, real).ptr);
          }
          break;
        case ParadoxType::BCD:
          if (PX_get_data_bcd(doc, reinterpret_cast<unsigned char*>(at), field.Size, &value) > 0)
            cell = BcdAsRead(value, field.Size);
          break;
        case ParadoxType::Memo:
        case ParadoxType::Blob:
          if (PX_get_data_blob(doc, at, bytes, &modification, &size, &value) > 0 && size > 0)
            cell = std::string(value, static_cast<size_t>(size));
          break;
      }
      if (value) doc->free(doc, value);
      row.push_back(cell);
      at += bytes;
    }
    rows.push_back(row);
  }
}

// Every field of every row through pxlib.
std::vector<ParadoxRow> ReadThroughPxlib(const std::string& db, const std::string& mb, const ParadoxSchema& schema) {
  const auto fail = [](pxdoc_t*, int, const char* message, void*) { ADD_FAILURE() << "pxlib: " << message; };
  pxdoc_t* doc = PX_new2(fail, nullptr, nullptr, nullptr);
  std::vector<ParadoxRow> rows;
  if (PX_open_file(doc, db.c_str()) < 0) {
    ADD_FAILURE() << "pxlib cannot open " << db;
    PX_delete(doc);
    return rows;
  }
  {
    PxlibBlobFile blobs(doc, mb);
    ReadRecords(doc, schema, rows);
  }
  PX_close(doc);
  PX_delete(doc);
  return rows;
}

TEST(ParadoxWriter, EveryFieldReadsBackThroughBothReaders) {
  for (const WriterCase& c : WriterCases()) {
    if (c.Schema.Fields.size() > 20) continue;  // the long headers hold nothing the others do not
    SCOPED_TRACE(c.Name);
    const ParadoxTableData table = MakeTable(c);
    const ParadoxFileSet files = BuildParadoxFiles(table, "T");
    TempTestFolder folder;
    folder.WriteText("T.DB", files.Db);
    if (!files.Mb.empty()) folder.WriteText("T.MB", files.Mb);
    const std::string_view mb(files.Mb);
    const ParadoxTableData read = ReadParadoxTable(files.Db, files.Mb.empty() ? nullptr : &mb, "T.DB", "T.MB");
    EXPECT_EQ(read.AutoIncCounter, table.AutoIncCounter);
    ASSERT_EQ(read.Rows.size(), table.Rows.size());
    // The layer's reader gives each written row once (keyed tables in key order).
    std::multimap<std::string, ParadoxRow> written;
    for (const ParadoxRow& row : table.Rows) written.emplace(row[0].value_or(""), row);
    for (size_t n = 0; n < read.Rows.size(); ++n) {
      const ParadoxRow& row = read.Rows[n];
      auto [first, last] = written.equal_range(row[0].value_or(""));
      while (first != last && first->second != row) ++first;
      ASSERT_NE(first, last) << "row " << n << " was not written as read";
      written.erase(first);
    }
    // pxlib reads the same fields, blobs included, in the same order.
    const std::vector<ParadoxRow> byPxlib =
        ReadThroughPxlib(folder.Linux("T.DB"), files.Mb.empty() ? "" : folder.Linux("T.MB"), read.Schema);
    ASSERT_EQ(byPxlib.size(), read.Rows.size());
    for (size_t n = 0; n < byPxlib.size(); ++n) {
      for (size_t i = 0; i < read.Schema.Fields.size(); ++i)
        ASSERT_EQ(byPxlib[n][i], read.Rows[n][i]) << "row " << n << ", field " << read.Schema.Fields[i].Name;
    }
  }
}

TEST(ParadoxWriter, AnIndexBeyondTwoLevelsIsRefused) {
  // Keys of 1000 bytes: 16 records a data block and 16 index entries a block, so two
  // levels of the primary index reach 16 * 16 data blocks of 16 records.
  ParadoxTableData table;
  table.Schema.Fields = {Alpha("A", 250), Alpha("B", 250), Alpha("C", 250), Alpha("D", 250)};
  table.Schema.KeyFieldCount = 4;
  for (int n = 0; n < 16 * 16 * 16; ++n) table.Rows.push_back({"K" + std::to_string(100000 + n), "b", "c", "d"});
  const ParadoxFileSet largest = BuildParadoxFiles(table, "BIG");
  EXPECT_TRUE(largest.Px == paradox_test::BuildParadoxFilesThroughPxlib(table, "BIG").Px);
  table.Rows.push_back({"K0", "b", "c", "d"});
  try {
    BuildParadoxFiles(table, "BIG");
    ADD_FAILURE() << "written";
  } catch (const EDBEngineError& error) {
    EXPECT_EQ(error.ErrorCode(), kDbiWriteFailed);
    EXPECT_NE(std::string(error.what()).find("BIG.PX"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace platform
