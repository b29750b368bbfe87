#pragma once
// Filter texts answered both ways, as the filter-text fuzzer and the tests that replay
// its saved inputs use them: two tables with the same rows, one without indexes (every
// filter goes record by record) and one with an index on every field (filters go
// through the indexes where the optimiser can), for a table without a language and one
// with. A filter must raise the same error on both (an engine error, or the
// conversion or arithmetic error of a constant), or show the same rows.
//
// An input's first byte holds the options: bit 0 release 3.24 (else 3.12), bit 1 the
// table with a language, bit 2 the case-insensitive option, bit 3 no partial compares;
// the rest is the filter text.

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineRelease.h"
#include "engine/base/FieldTypes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TTableCreateParams.h"
#include "engine/storage/fuzz/DamagedTableReplay.h"
#include "platform/text/Gbk.h"

namespace korvel::fuzz {

inline constexpr int kFilterI = 1, kFilterF = 2, kFilterS = 3;
inline constexpr size_t kMaxFilterText = 256;

// Texts that the locale and the bytes tell apart differently: control characters,
// the soft hyphen, accents (0xE9, 0xCD in the locale's code page), case, and GBK
// characters.
inline std::vector<std::string> FilterSampleTexts() {
  return {"",        "a",       "ab",       "abc",     "abd",        "b",         "ba",
          "B",       "A",       "AB",       "zz",      "a\x01" "b",  "ab\x01",    "\x01" "ab",
          "a\xAD" "b", "cafe",  "caf\xE9",  "Ia",      "\xCD" "a",   "i\xCD" "a", "a b",
          "a-b",     platform::Gbk("中"), platform::Gbk("中文"), platform::Gbk("卸")};
}

class TFilterTables {
 public:
  explicit TFilterTables(TEngineFolder& folder) : folder_(folder) {
    for (int language = 0; language < 2; ++language) {
      for (int indexed = 0; indexed < 2; ++indexed) {
        const std::string name = TableName(language, indexed != 0);
        Create(name, language != 0 ? 2052 : 0, indexed != 0);
        cursors_[language][indexed] = Fill(name);
      }
    }
  }

  // Empty when both tables answer alike; else what differs.
  std::string Check(const uint8_t* data, size_t size) {
    if (size == 0) return "";
    const uint8_t options = data[0];
    const EngineRelease previous = CurrentRelease();
    SetEngineRelease((options & 1) != 0 ? EngineRelease::R324 : EngineRelease::R312);
    const int language = (options & 2) != 0 ? 1 : 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), std::min(size - 1, kMaxFilterText));
    // The current date and time are read anew by each evaluation (and each of their
    // calls): such a filter may rightly answer differently a moment later.
    if (platform::GbkUpperAscii(text).find("CURRENT_") != std::string::npos) return "";
    const TAnswer plain = Answer(*cursors_[language][0], text, options);
    const TAnswer indexed = Answer(*cursors_[language][1], text, options);
    SetEngineRelease(previous);
    if (plain.error != indexed.error) {
      return "errors differ: records '" + plain.error + "', indexes '" + indexed.error + "'";
    }
    if (plain.rows != indexed.rows) return "rows differ: records " + Image(plain.rows) + ", indexes " + Image(indexed.rows);
    return "";
  }

 private:
  struct TAnswer {
    std::string error;  // empty when none
    std::set<int32_t> rows;
  };

  static std::string TableName(int language, bool indexed) {
    return std::string(indexed ? "Indexed" : "Plain") + std::to_string(language);
  }

  void Create(const std::string& name, uint16_t language, bool indexed) {
    TTableCreateParams params;
    params.LanguageId = language;
    params.Fields = {SeedField("I", edtInteger), SeedField("F", edtFloat), SeedField("S", edtString, 8)};
    for (size_t i = 0; i < params.Fields.size(); ++i) params.Fields[i].FieldNo = static_cast<uint16_t>(i + 1);
    if (indexed) {
      params.Indexes[1] = SeedIndex("ByI", kFilterI, false, 0);
      params.Indexes[2] = SeedIndex("ByF", kFilterF, false, 0);
      params.Indexes[3] = SeedIndex("ByS", kFilterS, false, 0);
      params.Indexes[4] = SeedIndex("BySCase", kFilterS, false, 0, true);
      params.SecondaryCount = 4;
    }
    TDataCursor creator(folder_.Directory());
    creator.SetTableName(name);
    creator.SetExclusive(true);
    creator.CreateTable(params);
  }

  // The same rows in every table: each text with and without numbers, and nulls.
  std::unique_ptr<TDataCursor> Fill(const std::string& name) {
    auto cursor = std::make_unique<TDataCursor>(folder_.Directory());
    cursor->SetTableName(name);
    cursor->Open();
    std::vector<uint8_t> record(cursor->RecordBufferSize());
    const std::vector<std::string> texts = FilterSampleTexts();
    const double floats[] = {-1.5, 0.0, 0.5, 2.5};
    int row = 0;
    for (const std::string& text : texts) {
      for (int variant = 0; variant < 3; ++variant, ++row) {
        cursor->InitRecord(record.data());
        if (variant != 2) {
          const int32_t i = row % 7 - 3;
          uint8_t bytes[8];
          std::memcpy(bytes, &i, 4);
          cursor->SetFieldData(kFilterI, record.data(), false, false, bytes);
          std::memcpy(bytes, &floats[row % 4], 8);
          cursor->SetFieldData(kFilterF, record.data(), false, false, bytes);
        }
        if (variant != 1) {
          cursor->SetFieldData(kFilterS, record.data(), false, false, reinterpret_cast<const uint8_t*>(text.c_str()));
        }
        cursor->AppendRecord(record.data(), false);
      }
    }
    return cursor;
  }

  static TAnswer Answer(TDataCursor& cursor, const std::string& text, uint8_t options) {
    TAnswer answer;
    TFilter* filter = nullptr;
    try {
      filter = cursor.AddFilter(text, {.NoPartialCompare = (options & 8) != 0, .CaseInsensitive = (options & 4) != 0});
      cursor.ActivateFilter(filter);
      cursor.SetToBegin();
      while (cursor.GetNextRecord(nullptr) == 0) {
        answer.rows.insert(cursor.GetPhysicalRecordNo());
        if (answer.rows.size() > 10000) break;
      }
      if (cursor.GetRecordCount() != static_cast<int32_t>(answer.rows.size())) answer.rows.insert(-1);
    } catch (const EKORVELEngineError& e) {
      answer.error = "engine error " + std::to_string(e.ErrorCode);  // its text names the table
      answer.rows.clear();
    } catch (const std::exception& e) {
      answer.error = e.what();
      answer.rows.clear();
    }
    try {
      if (filter != nullptr) cursor.DropFilter(filter);
    } catch (const EKORVELEngineError& e) {
      if (answer.error.empty()) answer.error = "engine error " + std::to_string(e.ErrorCode);
    }
    return answer;
  }

  static std::string Image(const std::set<int32_t>& rows) {
    std::string image;
    for (int32_t row : rows) image += (image.empty() ? "" : " ") + std::to_string(row);
    return "{" + image + "}";
  }

  TEngineFolder& folder_;
  std::unique_ptr<TDataCursor> cursors_[2][2];
};

}  // namespace korvel::fuzz
