#pragma once
// TSortOutput: the rows a table sort writes back, made from the records taken in sorted
// order. Each row takes the next slot and record identifier (1, 2, 3 ...). Plain sorts
// keep every record; distinct sorts keep the first of records with equal sort fields;
// grouping folds them into the first one through the group callback, then finishes and
// filters each group row once all its records are in. The row limit stops the output
// before a record would start the row after the last one to keep, so that the last
// group kept has all its records.
//
// Rows collect in a buffer of a fixed number of rows. The buffer goes to the writer,
// enciphered when the table is, only just before a record is appended to it when full,
// and at the end: the last group row stays in plain bytes until it is complete, and can
// be taken back when the filter drops it.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/storage/TTableSortOptions.h"

namespace korvel {

class TDataFile;

class TSortOutput {
 public:
  // Writes `count` consecutive enciphered rows after the ones written before.
  using TWriter = std::function<void(const uint8_t* rows, int32_t count)>;

  TSortOutput(const TDataFile& file, const TTableSortOptions& options, int32_t bufferRows, TWriter writer);

  // Applies the output rule to the next record in sorted order: its plain image, which
  // the group callback may change, and its sort key; false when the row limit ends the
  // output (the record is not used).
  bool Take(uint8_t* row, const uint8_t* key);
  // Finishes the last group and writes what the buffer holds; the rows output.
  int32_t Finish();
  int32_t Rows() const { return rows_; }

 private:
  bool LimitReached() const { return options_.RowLimit >= 0 && rows_ >= options_.RowLimit; }
  bool SameAsPrevious(const uint8_t* key) const;
  void RememberKey(const uint8_t* key);
  void StartGroup(const uint8_t* row);
  // Finishes the group row and takes it back when the filter drops it.
  void CloseGroup();
  void Append(const uint8_t* row);
  uint8_t* Row(int32_t index) { return buffer_.data() + static_cast<size_t>(index) * recordSize_; }
  void WriteBuffer();

  const TDataFile& file_;
  const TTableSortOptions& options_;
  TWriter writer_;
  int32_t recordSize_;
  int32_t bufferRows_;
  std::vector<uint8_t> buffer_;
  // The record that starts a group, as the group step changes it.
  std::vector<uint8_t> startRow_;
  int32_t buffered_ = 0;
  int32_t rows_ = 0;
  // The sort key of the last record taken by a grouping or distinct sort.
  std::vector<uint8_t> previousKey_;
  bool tookAny_ = false;
  // The row of the last group (in the buffer), nullptr before the first; open while
  // records may still be added to it.
  uint8_t* groupRow_ = nullptr;
  bool groupOpen_ = false;
};

}  // namespace korvel
