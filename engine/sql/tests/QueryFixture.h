#pragma once
// SQL execution tests: a started engine, a database on a fresh folder (also the
// session's private folder, where result tables go), tables made and filled by the
// test, and statements run on them with their results read back as texts.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineBcd.h"
#include "engine/base/EngineRelease.h"
#include "engine/sql/TQueryStatement.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/tests/CursorFixture.h"
#include "platform/tests/TempTestFolder.h"

namespace korvel::test {

// One cell of a test row: NULL, a whole number, a float or a text.
using Cell = std::variant<std::monostate, int64_t, double, std::string>;
using Row = std::vector<Cell>;

inline TFieldDescriptor TypedField(const char* name, uint8_t type, uint8_t size = 0) {
  TFieldDescriptor field;
  field.Name = name;
  field.FieldType = type;
  field.Size = size;
  return field;
}

// The text of a stored value as the tests compare it.
inline std::string CellText(const TFieldDescriptor& field, bool isNull, const uint8_t* value) {
  if (isNull) return "NULL";
  char buffer[64];
  switch (field.FieldType) {
    case edtString: return std::string(reinterpret_cast<const char*>(value), strnlen(reinterpret_cast<const char*>(value), field.PhysicalSize));
    case edtSmallInt: { int16_t v; std::memcpy(&v, value, 2); return std::to_string(v); }
    case edtWord: { uint16_t v; std::memcpy(&v, value, 2); return std::to_string(v); }
    case edtBoolean: { uint16_t v; std::memcpy(&v, value, 2); return v ? "true" : "false"; }
    case edtInteger: case edtDate: case edtTime: { int32_t v; std::memcpy(&v, value, 4); return std::to_string(v); }
    case edtLargeInt: { int64_t v; std::memcpy(&v, value, 8); return std::to_string(v); }
    case edtFloat: case edtTimeStamp: {
      double v; std::memcpy(&v, value, 8);
      std::snprintf(buffer, sizeof buffer, "%.6g", v);
      return buffer;
    }
    case edtBCD: {
      std::snprintf(buffer, sizeof buffer, "%.6g", static_cast<double>(BCDToCurrency(value)) / 10000);
      return buffer;
    }
    default: return "?";
  }
}

class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeEngine();
    session = CreateSession();
    session->SetPrivateDir(folder.Win(""));
    directory = session->OpenDirectory("Test", folder.Win(""), false);
  }
  void TearDown() override {
    statement.reset();
    FreeSession(session);
    FinalizeEngine();
    SetEngineRelease(EngineRelease::R312);
  }

  // Makes a table with the fields and, for each entry of `indexes`, a secondary index
  // over those field numbers; the primary index keeps record order.
  void MakeTable(const std::string& name, std::vector<TFieldDescriptor> fields,
                 const std::vector<std::vector<uint16_t>>& indexes = {}) {
    TTableDefinition definition;
    definition.Fields = LayFields(std::move(fields));
    definition.PrimaryIndex = TIndexDescriptor();
    int n = 0;
    for (const auto& numbers : indexes) {
      definition.SecondaryIndexes.push_back(
          IndexOn(definition.Fields, ("ix" + std::to_string(++n)).c_str(), numbers, false));
    }
    TDataTable* table = nullptr;
    ASSERT_EQ(directory->CreateTable(name, false, false, definition, table), 0);
    ASSERT_EQ(directory->CloseTable(table, false, true, false), 0);
  }

  void Insert(const std::string& name, const std::vector<Row>& rows) {
    TDataCursor cursor(*directory);
    cursor.SetTableName(name);
    cursor.Open();
    std::vector<uint8_t> record(cursor.RecordBufferSize());
    for (const Row& row : rows) {
      cursor.InitRecord(record.data());
      for (size_t i = 0; i < row.size(); ++i) {
        const TFieldDescriptor& field = cursor.GetFieldDesc(static_cast<int>(i + 1));
        uint8_t bytes[300] = {};
        const Cell& cell = row[i];
        if (std::holds_alternative<std::monostate>(cell)) continue;
        if (const auto* number = std::get_if<int64_t>(&cell)) {
          if (field.FieldType == edtFloat) {
            const double v = static_cast<double>(*number);
            std::memcpy(bytes, &v, 8);
          } else if (field.FieldType == edtLargeInt) {
            std::memcpy(bytes, number, 8);
          } else if (field.FieldType == edtSmallInt) {
            const auto v = static_cast<int16_t>(*number);
            std::memcpy(bytes, &v, 2);
          } else {
            const auto v = static_cast<int32_t>(*number);
            std::memcpy(bytes, &v, 4);
          }
        } else if (const auto* real = std::get_if<double>(&cell)) {
          std::memcpy(bytes, real, 8);
        } else {
          const std::string& text = std::get<std::string>(cell);
          std::memcpy(bytes, text.data(), std::min<size_t>(text.size(), 250));
        }
        cursor.SetFieldData(static_cast<int>(i + 1), record.data(), false, false, bytes);
      }
      cursor.AppendRecord(record.data(), false);
    }
    cursor.Close();
  }

  // Prepares and runs `text`; the result cursor (nullptr for other statements).
  TDataCursor* Run(const std::string& text, bool live = false, int32_t maxRows = -1) {
    statement = std::make_unique<TQueryStatement>(*directory);
    statement->RequestLive = live ? 1 : 0;
    statement->SetMaxRowCount(maxRows);
    statement->Prepare(text);
    TDataCursor* cursor = nullptr;
    statement->Execute(cursor);
    return cursor;
  }

  // The visible columns' names of a result.
  static std::vector<std::string> ColumnNames(TDataCursor& cursor) {
    std::vector<std::string> names;
    for (int i = 1; i <= cursor.GetFieldCount(); ++i) {
      if (cursor.GetFieldDesc(i).Hidden == 0) names.push_back(cursor.GetFieldDesc(i).Name);
    }
    return names;
  }

  // Every record of the cursor as "v1|v2|...", in cursor order.
  static std::vector<std::string> Rows(TDataCursor& cursor) {
    std::vector<std::string> rows;
    std::vector<uint8_t> record(cursor.RecordBufferSize());
    cursor.SetToBegin();
    while (cursor.GetNextRecord(record.data()) == 0) {
      std::string line;
      for (int i = 1; i <= cursor.GetFieldCount(); ++i) {
        const TFieldDescriptor& field = cursor.GetFieldDesc(i);
        if (field.Hidden != 0) continue;
        uint8_t value[300] = {};
        bool isNull = false;
        cursor.GetFieldData(i, record.data(), isNull, value);
        if (!line.empty() || i > 1) line += "|";
        line += CellText(field, isNull, value);
      }
      rows.push_back(line);
    }
    return rows;
  }

  std::vector<std::string> Query(const std::string& text, bool live = false, int32_t maxRows = -1) {
    TDataCursor* cursor = Run(text, live, maxRows);
    EXPECT_NE(cursor, nullptr) << text;
    return cursor == nullptr ? std::vector<std::string>{} : Rows(*cursor);
  }

  // The message of the SQL error that preparing or running `text` raises, "" for none.
  std::string ErrorOf(const std::string& text, bool live = false) {
    try {
      Run(text, live);
      return "";
    } catch (const EKORVELEngineError& e) {
      return e.ErrorMessage;
    }
  }

  platform::TempTestFolder folder;
  TDataSession* session = nullptr;
  TDataDirectory* directory = nullptr;
  std::unique_ptr<TQueryStatement> statement;
};

}  // namespace korvel::test
