#pragma once
// A Windows Access (Jet 3 or Jet 4) database read through libmdb, read-only: its user
// tables with their columns, and their rows one at a time. Texts come out as UTF-8:
// a Jet 4 file holds Unicode, a Jet 3 file texts in code page 936 (the offices'
// Windows code page). Every value is checked as it is read: a memo or OLE value whose
// pages are missing, or a table whose rows run out before its own count, raises
// JetReadError instead of coming out short. libmdb trusts the file, so a damaged file
// may still make it fail hard: this runs only in the converting child program.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::jet {

// A reason (GBK) why the file cannot be read whole.
class JetReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Raises JetReadError with the reason given in UTF-8 (the source's texts).
[[noreturn]] void FailJetRead(const std::string& utf8Reason);

enum class JetColumnKind {
  Boolean, Byte, Short, Long, Money, Single, Double, DateTime, Binary, Text, Ole, Memo, Numeric,
  ReplicationId  // a GUID, read as its text "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
};

struct JetColumn {
  std::string name;  // UTF-8
  JetColumnKind kind = JetColumnKind::Text;
  int size = 0;  // Text: characters; Binary: bytes
  int precision = 0, scale = 0;  // Numeric
  bool autoNumber = false;
};

struct JetTable {
  std::string name;  // UTF-8
  std::vector<JetColumn> columns;
  uint32_t rowCount = 0;  // as the table's definition counts them
};

struct JetValue {
  enum Kind : uint8_t { Null, Integer, Real, Text, Bytes } kind = Null;
  int64_t integer = 0;
  double real = 0;
  std::string bytes;  // Text: UTF-8; Bytes: as stored
};

class JetDatabase {
 public:
  // Opens the file at `linuxPath`; raises JetReadError when it is no Jet database or
  // its size is no whole number of its pages.
  explicit JetDatabase(const std::string& linuxPath);
  ~JetDatabase();
  JetDatabase(const JetDatabase&) = delete;
  JetDatabase& operator=(const JetDatabase&) = delete;

  bool IsJet3() const;
  // The user tables in catalog order, their columns in column order. A column of a kind
  // this suite has no place for (attachments, multi-valued fields) raises JetReadError.
  const std::vector<JetTable>& Tables() const { return tables_; }

  // Reads every row of table `index` in order, calling `row` with its values (one per
  // column); returns the number of rows read.
  template <class RowFunction>
  uint32_t ReadRows(size_t index, RowFunction&& row);

 private:
  struct State;
  bool NextRow(size_t index, std::vector<JetValue>& values);
  void StartRows(size_t index);
  void FinishRows();

  std::unique_ptr<State> state_;
  std::vector<JetTable> tables_;
};

template <class RowFunction>
uint32_t JetDatabase::ReadRows(size_t index, RowFunction&& row) {
  StartRows(index);
  std::vector<JetValue> values;
  uint32_t count = 0;
  try {
    while (NextRow(index, values)) {
      ++count;
      row(values);
    }
  } catch (...) {
    FinishRows();
    throw;
  }
  FinishRows();
  return count;
}

}  // namespace platform::jet
