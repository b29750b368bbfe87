#pragma once
// Test helpers for Jet files: the fixtures copied into the test data, damaged
// variants made from them (a column's definition changed in place), and the rows
// mdb-export gives for a table, to hold a converted file against.

#include <mdbtools.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/tests/CommandOutput.h"

namespace platform::jet::tests {

inline std::string Fixture(const std::string& name) { return std::string(JET_FIXTURE_DIR) + "/" + name; }

inline std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Changes, in the copy at `path`, the definition of the first column of `table` that
// `pick` accepts (given its type): `change` edits the column's entry bytes in the
// table's definition page. False when no column was picked.
inline bool PatchColumn(const std::string& path, const std::string& table, const std::function<bool(int type)>& pick,
                        const std::function<void(unsigned char* entry, const MdbFormatConstants& format)>& change) {
  MdbHandle* mdb = mdb_open(path.c_str(), MDB_NOFLAGS);
  if (mdb == nullptr) return false;
  mdb_read_catalog(mdb, MDB_TABLE);
  MdbCatalogEntry* entry = mdb_get_catalogentry_by_name(mdb, table.c_str());
  MdbTableDef* definition = entry ? mdb_read_table(entry) : nullptr;
  bool picked = false;
  std::string bytes = FileBytes(path);
  if (definition != nullptr) {
    const MdbFormatConstants format = *mdb->fmt;
    const size_t first = entry->table_pg * format.pg_size + format.tab_cols_start_offset +
                         definition->num_real_idxs * format.tab_ridx_entry_size;
    for (unsigned i = 0; i < definition->num_cols && !picked; ++i) {
      auto* at = reinterpret_cast<unsigned char*>(bytes.data() + first + i * format.tab_col_entry_size);
      if (!pick(at[0])) continue;
      change(at, format);
      picked = true;
    }
    mdb_free_tabledef(definition);
  }
  mdb_close(mdb);
  if (picked) WriteBytes(path, bytes);
  return picked;
}

// The fields of a CSV text as mdb-export writes it (fields in double quotes may hold
// commas, line breaks and doubled quotes).
inline std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, any = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      row.push_back(std::move(field));
      field.clear();
      any = true;
    } else if (c == '\n') {
      row.push_back(std::move(field));
      field.clear();
      rows.push_back(std::move(row));
      row.clear();
      any = false;
    } else {
      field += c;
      any = true;
    }
  }
  if (any) {
    row.push_back(std::move(field));
    rows.push_back(std::move(row));
  }
  return rows;
}

inline std::string ExportEnvironment() { return "MDB_JET3_CHARSET=CP936 MDBICONV=UTF-8 "; }

inline std::vector<std::string> ExportTables(const std::string& jetPath) {
  std::vector<std::string> tables;
  const std::string out = platform::tests::CommandOutput(ExportEnvironment() + "mdb-tables -1 '" + jetPath + "'");
  size_t start = 0;
  while (start < out.size()) {
    const size_t end = out.find('\n', start);
    if (end > start) tables.push_back(out.substr(start, end - start));
    start = end == std::string::npos ? out.size() : end + 1;
  }
  return tables;
}

inline std::vector<std::vector<std::string>> ExportRows(const std::string& jetPath, const std::string& table) {
  return ParseCsv(platform::tests::CommandOutput(ExportEnvironment() + "mdb-export -H -b hex -T '%Y-%m-%d %H:%M:%S' '" +
                                                 jetPath + "' '" + table + "'"));
}

}  // namespace platform::jet::tests
