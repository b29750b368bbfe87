#pragma once
// Cursor tests: a started engine, a fresh folder opened as a database of its own
// session, tables made through the directory, and records put into them and taken out
// through the cursor's record editing.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/FieldKeys.h"
#include "engine/base/IndexKeys.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TIndexFile.h"
#include "engine/storage/TOpenTableDataFile.h"
#include "engine/storage/TOpenTableIndexFile.h"
#include "engine/storage/TTableDefinition.h"
#include "engine/storage/tests/RaisedCode.h"
#include "platform/tests/TempTestFolder.h"

namespace korvel::test {

using korvel::testing::RaisedCode;

// Fields laid out one after another from record offset 9.
inline std::vector<TFieldDescriptor> LayFields(std::vector<TFieldDescriptor> fields) {
  uint16_t offset = 9;
  uint16_t number = 1;
  for (TFieldDescriptor& field : fields) {
    field.FieldNo = number++;
    FieldKeyShape shape = field.KeyShape();
    SetFieldPhysicalSize(shape);
    field.PhysicalSize = shape.physicalSize;
    if (field.IsAutoIncrement()) {
      field.Offset = 5;
      continue;
    }
    field.Offset = offset;
    offset = static_cast<uint16_t>(offset + field.PhysicalSize + 1);
  }
  return fields;
}

inline TFieldDescriptor StringField(const char* name, uint8_t size) {
  TFieldDescriptor field;
  field.Name = name;
  field.FieldType = edtString;
  field.Size = size;
  return field;
}

inline TFieldDescriptor IntegerField(const char* name) {
  TFieldDescriptor field;
  field.Name = name;
  field.FieldType = edtInteger;
  return field;
}

// An index over the given field numbers, its key length computed.
inline TIndexDescriptor IndexOn(const std::vector<TFieldDescriptor>& fields, const char* name,
                                std::vector<uint16_t> numbers, bool unique, bool descending = false) {
  TIndexDescriptor index;
  index.Name = name;
  index.Unique = unique;
  index.Descending = descending;
  index.FieldCount = static_cast<uint8_t>(numbers.size());
  int length = unique ? 0 : kRecordIdentifierKeySize;
  for (size_t i = 0; i < numbers.size(); ++i) {
    index.FieldNumbers[i] = numbers[i];
    length += FieldKeySize(fields[numbers[i] - 1].KeyShape()) + 1;
  }
  index.KeyLength = static_cast<uint16_t>(length);
  return index;
}

inline TDataFile& DataFileOf(TDataCursor& cursor) {
  return dynamic_cast<TOpenTableDataFile&>(cursor.Table()->DataFile()).File();
}

inline TIndexFile& IndexFileOf(TDataCursor& cursor) {
  return dynamic_cast<TOpenTableIndexFile&>(cursor.Table()->IndexFile()).File();
}

// The open table's handle of an index, below the cursor: for tests that damage an
// index on purpose.
inline TIndexHandle& IndexHandleOf(TDataCursor& cursor, uint8_t number) {
  return dynamic_cast<TOpenTableIndexFile&>(cursor.Table()->IndexFile()).Handle(number);
}

// Page requests of a test that holds the table's write lock: nothing changes meanwhile.
class TUnchangedTable : public TIndexFileCursor {
 public:
  bool ResyncIfChanged() override { return false; }
};

// Appends a record with the given field bytes (after the record prefix) and returns
// its slot, which the written record names in its prefix; the cursor stays where it was.
inline int32_t AppendRecord(TDataCursor& cursor, const std::vector<uint8_t>& fields) {
  std::vector<uint8_t> buffer(cursor.RecordBufferSize(), 0);
  cursor.ClearRecordBuffer(buffer.data());
  std::memcpy(buffer.data() + 9, fields.data(), std::min<size_t>(fields.size(), buffer.size() - 9));
  cursor.AppendRecord(buffer.data(), false);
  int32_t slot = 0;
  std::memcpy(&slot, cursor.CurrentRecordData() + 1, 4);
  return slot;
}

// A cursor in record order on the cursor's table, for taking records out by slot.
inline std::unique_ptr<TDataCursor> SlotCursor(TDataCursor& cursor) {
  auto slots = std::make_unique<TDataCursor>(cursor.Directory());
  slots->SetTableName(cursor.TableName());
  slots->SetExclusive(cursor.Exclusive());
  slots->SetExclusiveShare(true);
  slots->Open();
  slots->SetIndexNumber(kRecordOrderIndex);
  return slots;
}

// Deletes the record of a slot through a record-order cursor.
inline void DeleteSlot(TDataCursor& slots, int32_t slot) {
  const std::vector<uint8_t> bookmark = {static_cast<uint8_t>(slot), static_cast<uint8_t>(slot >> 8),
                                         static_cast<uint8_t>(slot >> 16), static_cast<uint8_t>(slot >> 24)};
  ASSERT_TRUE(slots.SetToBookmark(bookmark, false, false));
  slots.DeleteRecord(nullptr, false);
}

// Deletes the record of a slot; the cursor then sees the table without it.
inline void DeleteRecord(TDataCursor& cursor, int32_t slot) {
  std::unique_ptr<TDataCursor> slots = SlotCursor(cursor);
  DeleteSlot(*slots, slot);
  slots->Close();
  cursor.Refresh();
}

// Field bytes of a (string, integer) record: a null-flag byte and the value each.
inline std::vector<uint8_t> NameNumber(const std::string* name, uint8_t nameSize, const int32_t* number) {
  std::vector<uint8_t> bytes(static_cast<size_t>(nameSize) + 2 + 5, 0);
  if (name != nullptr) {
    bytes[0] = 1;
    std::memcpy(&bytes[1], name->data(), std::min<size_t>(name->size(), nameSize));
  }
  if (number != nullptr) {
    bytes[nameSize + 2] = 1;
    std::memcpy(&bytes[nameSize + 3], number, 4);
  }
  return bytes;
}

// The test tables: Name string(10) and Num integer, the primary index on Num.
constexpr uint8_t kNameSize = 10;

inline TTableDefinition PeopleDefinition() {
  TTableDefinition definition;
  definition.Fields = LayFields({StringField("Name", kNameSize), IntegerField("Num")});
  definition.PrimaryIndex = IndexOn(definition.Fields, "", {2}, true);
  return definition;
}

inline std::string NameOf(const TDataCursor& cursor) {
  const char* text = reinterpret_cast<const char*>(cursor.CurrentRecordData() + 10);
  return std::string(text, strnlen(text, kNameSize));
}

inline int32_t NumberOf(const TDataCursor& cursor) {
  int32_t number = 0;
  std::memcpy(&number, cursor.CurrentRecordData() + 9 + kNameSize + 3, 4);
  return number;
}

// Appends a record "n<number>" with that number.
inline int32_t AppendNumbered(TDataCursor& cursor, int32_t number) {
  const std::string name = "n" + std::to_string(number);
  return AppendRecord(cursor, NameNumber(&name, kNameSize, &number));
}

class CursorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeEngine();
    session = CreateSession();
    directory = session->OpenDirectory("Test", folder.Win(""), false);
  }
  void TearDown() override {
    cursors.clear();
    FreeSession(session);
    FinalizeEngine();
  }

  void MakeTable(const std::string& name, const TTableDefinition& definition) {
    TDataTable* table = nullptr;
    ASSERT_EQ(directory->CreateTable(name, false, false, definition, table), 0);
    ASSERT_EQ(directory->CloseTable(table, false, true, false), 0);
  }

  TDataCursor& NewCursor(const std::string& table, bool exclusive = false) {
    cursors.push_back(std::make_unique<TDataCursor>(*directory));
    TDataCursor& cursor = *cursors.back();
    cursor.SetTableName(table);
    cursor.SetExclusive(exclusive);
    return cursor;
  }
  TDataCursor& OpenCursor(const std::string& table, bool exclusive = false) {
    TDataCursor& cursor = NewCursor(table, exclusive);
    cursor.Open();
    return cursor;
  }

  platform::TempTestFolder folder;
  TDataSession* session = nullptr;
  TDataDirectory* directory = nullptr;
  std::vector<std::unique_ptr<TDataCursor>> cursors;
};

}  // namespace korvel::test
