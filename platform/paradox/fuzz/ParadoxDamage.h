#pragma once
// Damaged Paradox tables, shared by the fuzz target and the tests that replay its
// saved inputs: a small sound table with every field type the layer writes (a key,
// integers, an auto-increment field, BCD, floats, memo and binary blobs from empty to
// longer than a blob block), and a way to change its files' bytes.
//
// An input is a list of 5-byte changes: byte 0 chooses the file (bit 0: 0 the .DB,
// 1 the .MB) and what to do (bit 1: cut the file at the offset; otherwise write the
// value there), bytes 1..2 the offset and bytes 3..4 the value (little-endian). An
// offset past the file's end is taken modulo its size.

#include <cstdint>
#include <string>
#include <utility>

#include "platform/paradox/EDBEngineError.h"
#include "platform/paradox/ParadoxReader.h"
#include "platform/paradox/ParadoxWriter.h"

namespace platform::paradox_fuzz {

inline ParadoxFileSet MakeSeedTable() {
  ParadoxTableData table;
  table.Schema.Fields = {{"NAME", ParadoxType::Alpha, 8},   {"NO", ParadoxType::Long, 0},
                         {"AUTO", ParadoxType::AutoInc, 0}, {"AMOUNT", ParadoxType::BCD, 2},
                         {"RATE", ParadoxType::Number, 0},  {"SHORT", ParadoxType::Short, 0},
                         {"NOTE", ParadoxType::Memo, 4},    {"DATA", ParadoxType::Blob, 0}};
  table.Schema.KeyFieldCount = 1;
  const size_t memoSizes[] = {4097, 0, 1, 3, 20, 300};
  for (int i = 0; i < 12; ++i) {
    ParadoxRow row;
    row.push_back("R" + std::to_string(10 + i));
    row.push_back(i % 3 ? ParadoxCell(std::to_string(i * 1000 - 5000)) : std::nullopt);
    row.push_back(std::to_string(i + 1));
    row.push_back(i % 4 ? ParadoxCell(std::to_string(i) + ".25") : std::nullopt);
    row.push_back(std::to_string(i) + ".5");
    row.push_back(std::to_string(i - 6));
    const size_t memo = memoSizes[i % 6];
    row.push_back(memo ? ParadoxCell(std::string(memo, static_cast<char>('a' + i))) : std::nullopt);
    row.push_back(std::string(static_cast<size_t>(i * 37 + 1), static_cast<char>(0xFF - i)));
    table.Rows.push_back(row);
  }
  table.AutoIncCounter = 12;
  return BuildParadoxFiles(table, "T");
}

inline std::pair<std::string, std::string> ApplyDamage(const ParadoxFileSet& seed, const uint8_t* data, size_t size) {
  std::string db = seed.Db;
  std::string mb = seed.Mb;
  for (size_t at = 0; at + 5 <= size; at += 5) {
    std::string& file = (data[at] & 1) ? mb : db;
    if (file.empty()) continue;
    const size_t offset = (data[at + 1] | (size_t{data[at + 2]} << 8)) % file.size();
    if (data[at] & 2) {
      file.resize(offset);
      continue;
    }
    file[offset] = static_cast<char>(data[at + 3]);
    if (offset + 1 < file.size()) file[offset + 1] = static_cast<char>(data[at + 4]);
  }
  return {db, mb};
}

// Reads every record of the damaged table; empty when it was read or refused with
// the layer's damaged-file error, otherwise what went wrong.
inline std::string ReadDamaged(const std::string& db, const std::string& mb) {
  try {
    const std::string_view blobs(mb);
    ReadParadoxTable(db, mb.empty() ? nullptr : &blobs, "T.DB", "T.MB");
    return std::string();
  } catch (const EDBEngineError& error) {
    if (error.ErrorCode() == kDbiFileDamaged) return std::string();
    return std::string("unexpected error ") + std::to_string(error.ErrorCode()) + ": " + error.what();
  } catch (const std::exception& error) {
    return std::string("unexpected exception: ") + error.what();
  }
}

}  // namespace platform::paradox_fuzz
