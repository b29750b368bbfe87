#pragma once
// Record editing tests: the cursor tests' fixture with tables made through
// TDataCursor::CreateTable, typed record buffers, and a checker that every index
// agrees with the data file.

#include <cstring>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/ByteImage.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/FieldKeys.h"
#include "engine/base/IndexKeys.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TOpenTableBlobFile.h"
#include "engine/storage/TOpenTableDataFile.h"
#include "engine/storage/TTableCreateParams.h"
#include "engine/storage/TTableRestructureParams.h"
#include "engine/storage/tests/CursorFixture.h"

namespace korvel::test {

inline TFieldDescriptor Field(const char* name, uint8_t type, uint8_t size = 0, uint8_t subType = 0) {
  TFieldDescriptor field;
  field.Name = name;
  field.FieldType = type;
  field.SubType = subType;
  field.Size = size;
  return field;
}

inline TIndexDescriptor Index(const char* name, std::vector<uint16_t> numbers, bool unique) {
  TIndexDescriptor index;
  index.Name = name;
  index.Unique = unique;
  index.FieldCount = static_cast<uint8_t>(numbers.size());
  for (size_t i = 0; i < numbers.size() && i < index.FieldNumbers.size(); ++i) index.FieldNumbers[i] = numbers[i];
  return index;
}

// Fields numbered by their position; the primary index and the secondary ones given.
inline TTableCreateParams Definition(std::vector<TFieldDescriptor> fields, TIndexDescriptor primary = {},
                                     std::vector<TIndexDescriptor> secondary = {}) {
  TTableCreateParams params;
  for (size_t i = 0; i < fields.size(); ++i) fields[i].FieldNo = static_cast<uint16_t>(i + 1);
  params.Fields = std::move(fields);
  params.Indexes[0] = primary;
  params.SecondaryCount = static_cast<uint8_t>(secondary.size());
  for (size_t i = 0; i < secondary.size(); ++i) params.Indexes[i + 1] = secondary[i];
  return params;
}

// Index 32 holds exactly one key (field, word, identifier) for each distinct word that
// is not a stop word of each text-indexed field of each live record, pointing at the
// record's slot. Empty when all agrees.
inline std::string CheckTextIndexConsistency(TDataCursor& cursor, const std::vector<std::vector<uint8_t>>& records) {
  const TIndexDescriptor text = cursor.GetIndexDesc(kTextIndex);
  if (text.FieldCount == 0) return "";
  std::multiset<std::pair<std::vector<uint8_t>, int32_t>> expected, found;
  const TLanguageStringList& stopWords = cursor.GetStopWords();
  for (size_t slot = 1; slot < records.size(); ++slot) {
    const std::vector<uint8_t>& record = records[slot];
    if (record[0] != 0) continue;
    std::vector<uint8_t> buffer(cursor.RecordBufferSize(), 0);
    std::memcpy(buffer.data(), record.data(), std::min(buffer.size(), record.size()));
    for (int k = 0; k < text.FieldCount; ++k) {
      const TFieldDescriptor field = cursor.FindTableFieldDescByNumber(text.FieldNumbers[static_cast<size_t>(k)]);
      std::string value;
      if (field.FieldType == edtBlob) {
        value = cursor.MemoFieldText(field, buffer.data()).value_or("");
      } else if (buffer[field.Offset] != 0) {
        const auto* bytes = reinterpret_cast<const char*>(buffer.data() + field.Offset + 1);
        value.assign(bytes, strnlen(bytes, field.PhysicalSize));
      }
      TLanguageStringList words;
      cursor.ExtractWords(value, false, words);
      for (int w = 0; w < words.Count(); ++w) {
        int at = 0;
        if (stopWords.Find(words.Strings(w), at)) continue;
        std::vector<uint8_t> key = TDataCursor::TextIndexKey(field.FieldNo, words.Strings(w),
                                                             GetU32(record.data() + kRecordOffIdentifier));
        key.resize(kTextIndexKeyLength);
        expected.insert({key, static_cast<int32_t>(slot)});
      }
    }
  }
  cursor.SetIndexNumber(kTextIndex);
  cursor.SetToBegin();
  while (cursor.GetNextRecord(nullptr) == 0) {
    std::vector<uint8_t> key = cursor.GetCurrentKey();
    key.resize(kTextIndexKeyLength);
    found.insert({key, cursor.GetPhysicalRecordNo()});
    if (found.size() > expected.size() + 1) break;
  }
  if (found == expected) return "";
  return "index 32 has " + std::to_string(found.size()) + " entries, the records give " +
         std::to_string(expected.size()) + " (or they differ)";
}

// Every live record has its key in every index and nothing else is there; the
// deleted-slot index holds every slot under its deleted flag and record id; the
// record count is the number of live slots. Empty when all agrees.
inline std::string CheckIndexConsistency(TDataDirectory& directory, const std::string& table) {
  TDataCursor cursor(directory);
  cursor.SetTableName(table);
  cursor.Open();
  TDataFile& data = DataFileOf(cursor);
  // Taken once: fetching the slot after the last makes it a new slot.
  const int32_t slots = data.NextNewSlot() - 1;
  std::vector<std::vector<uint8_t>> records(static_cast<size_t>(slots) + 1);
  int32_t live = 0;
  for (int32_t slot = 1; slot <= slots; ++slot) {
    TRecord* record = nullptr;
    while (!data.GetRecord(nullptr, slot, record, TReadDirection::Forward, false, false)) {
    }
    records[static_cast<size_t>(slot)].assign(record->Data.begin(), record->Data.begin() + data.RecordSize());
    live += record->Deleted() ? 0 : 1;
    data.ReleaseRecord(record);
  }
  if (cursor.GetTableRecordCount() != live) {
    return "record count " + std::to_string(cursor.GetTableRecordCount()) + ", live " + std::to_string(live);
  }
  std::vector<int> indexes;
  for (int i = cursor.PrimaryIndexIsRecordOrder() ? 1 : 0; i <= cursor.GetSecondaryIndexCount(); ++i) {
    indexes.push_back(i);
  }
  indexes.push_back(kDeletedIndex);
  std::vector<uint8_t> built(kKeyBufferSize, 0);
  for (int index : indexes) {
    cursor.SetIndexNumber(static_cast<uint8_t>(index));
    const int32_t expected = index == kDeletedIndex ? slots : live;
    // Counted from the tree before any entry's record is read: a key of a slot past
    // the data file's end must be reported, not followed. (The deleted-slot index
    // counts only live records this way; its walk checks it.)
    if (index != kDeletedIndex && cursor.GetRecordCount() != expected) {
      return "index " + std::to_string(index) + " counts " + std::to_string(cursor.GetRecordCount()) +
             " entries, expected " + std::to_string(expected);
    }
    cursor.SetToBegin();
    int32_t entries = 0;
    while (cursor.GetNextRecord(nullptr) == 0) {
      const int32_t slot = cursor.GetPhysicalRecordNo();
      const std::string where = "index " + std::to_string(index) + " slot " + std::to_string(slot);
      if (slot < 1 || slot > slots) return where + ": no such slot";
      const std::vector<uint8_t>& record = records[static_cast<size_t>(slot)];
      const std::vector<uint8_t> key = cursor.GetCurrentKey();
      std::fill(built.begin(), built.end(), 0);
      if (index == kDeletedIndex) {
        cursor.BuildDeletedKey(record.data(), built.data());
      } else {
        if (record[0] != 0) return where + ": key of a deleted slot";
        cursor.BuildKey(record.data(), built.data());
      }
      if (std::memcmp(built.data(), key.data(), key.size()) != 0) return where + ": key differs from the record";
      if (++entries > slots) return where + ": endless walk";
    }
    if (entries != expected) {
      return "index " + std::to_string(index) + " has " + std::to_string(entries) + " entries, expected " +
             std::to_string(expected);
    }
  }
  return CheckTextIndexConsistency(cursor, records);
}

// The open table's definition as it is, for a restructure to change.
inline TTableRestructureParams CurrentDefinition(TDataCursor& cursor) {
  TTableRestructureParams params;
  TTableCreateParams& definition = params.Definition;
  for (int i = 1; i <= cursor.GetFieldCount(); ++i) definition.Fields.push_back(cursor.GetTableFieldDesc(i));
  definition.SecondaryCount = cursor.GetSecondaryIndexCount();
  for (int i = 0; i <= definition.SecondaryCount; ++i) {
    definition.Indexes[static_cast<size_t>(i)] = cursor.GetIndexDesc(i);
  }
  definition.Indexes[kTextIndex] = cursor.GetIndexDesc(kTextIndex);
  definition.LanguageId = cursor.GetLanguageId();
  definition.SortId = cursor.GetSortId();
  definition.BlobBlockSize = cursor.GetBlobBlockSize();
  return params;
}

// The cursor tests' engine, session and folder, with tables made through the cursor.
class RecordsTest : public CursorTest {
 protected:
  void Create(const std::string& name, const TTableCreateParams& params) {
    TDataCursor creator(*directory);
    creator.SetTableName(name);
    creator.SetExclusive(true);
    creator.CreateTable(params);
  }

  TDataCursor& Open(const std::string& table, bool exclusive = false) { return OpenCursor(table, exclusive); }

  // Makes the table to be created enciphered under `password` when `enciphered`, and
  // gives the session the password so that the test's cursors open it.
  void EncipherIf(bool enciphered, TTableCreateParams& params, const std::string& password) {
    if (!enciphered) return;
    params.Encrypted = true;
    params.Password = password;
    session->AddPassword(password);
  }

  std::string Consistency(const std::string& table) { return CheckIndexConsistency(*directory, table); }
};

// A record buffer of the cursor's size with typed field setters.
struct RecordBuffer {
  explicit RecordBuffer(TDataCursor& c) : cursor(c), bytes(c.RecordBufferSize(), 0) { cursor.InitRecord(data()); }
  uint8_t* data() { return bytes.data(); }
  void SetText(int field, const std::string& text) {
    std::vector<uint8_t> value(text.begin(), text.end());
    value.push_back(0);
    cursor.SetFieldData(field, data(), false, false, value.data());
  }
  void SetInt(int field, int32_t number) {
    uint8_t value[4];
    PutI32(value, number);
    cursor.SetFieldData(field, data(), false, false, value);
  }
  void SetNull(int field) { cursor.SetFieldData(field, data(), false, false, nullptr); }
  // Opens the blob field of the buffer for writing and puts the text in it.
  void PutMemo(int field, const std::string& memo) {
    ASSERT_EQ(cursor.OpenBlob(field, data(), false, nullptr, false, false, 2), 0);
    ASSERT_EQ(cursor.PutBlob(field, data(), false, static_cast<int32_t>(memo.size()),
                             reinterpret_cast<const uint8_t*>(memo.data()), 0),
              0);
  }
  std::string Text(int field) {
    std::vector<uint8_t> value(256, 0);
    bool isNull = false;
    cursor.GetFieldData(field, data(), isNull, value.data());
    return isNull ? "<null>" : std::string(reinterpret_cast<const char*>(value.data()));
  }
  int32_t Int(int field) {
    uint8_t value[8] = {};
    bool isNull = false;
    cursor.GetFieldData(field, data(), isNull, value);
    return isNull ? -999999 : GetI32(value);
  }
  TDataCursor& cursor;
  std::vector<uint8_t> bytes;
};

}  // namespace korvel::test
