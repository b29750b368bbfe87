#include "engine/storage/TSortOutput.h"

#include <algorithm>
#include <cstring>

#include "engine/base/ByteImage.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TRecord.h"

namespace korvel {

TSortOutput::TSortOutput(const TDataFile& file, const TTableSortOptions& options, int32_t bufferRows,
                         TWriter writer)
    : file_(file),
      options_(options),
      writer_(std::move(writer)),
      recordSize_(file.RecordSize()),
      bufferRows_(std::max(bufferRows, 1)) {
  buffer_.resize(static_cast<size_t>(bufferRows_) * recordSize_);
}

bool TSortOutput::SameAsPrevious(const uint8_t* key) const {
  return tookAny_ && file_.CompareSortKeys(key, previousKey_.data(), false) == 0;
}

void TSortOutput::RememberKey(const uint8_t* key) {
  previousKey_.assign(key, key + file_.SortKeyLength());
  tookAny_ = true;
}

bool TSortOutput::Take(uint8_t* row, const uint8_t* key) {
  // A plain sort keeps every record: only grouping and distinct sorts look back.
  if (!options_.Grouping && !options_.Distinct) {
    if (LimitReached()) return false;
    Append(row);
    return true;
  }
  const bool same = SameAsPrevious(key);
  // An equal key leaves the one remembered as it compares.
  if (!same) RememberKey(key);
  if (options_.Grouping) {
    if (same) {
      if (options_.Group) options_.Group(options_.Context, 0, row, groupRow_);
      return true;
    }
    if (groupOpen_) CloseGroup();
    if (LimitReached()) return false;
    StartGroup(row);
    return true;
  }
  if (same) return true;
  if (LimitReached()) return false;
  Append(row);
  return true;
}

// The group step that starts a group writes into the new group row: it is given a copy
// of the record, which must stay as it was (a sort that fails later puts the records
// back). The copy is made before the row joins the buffer, where writing the full
// buffer would encipher the previous group row under the step.
void TSortOutput::StartGroup(const uint8_t* row) {
  startRow_.assign(row, row + recordSize_);
  uint8_t* const started = startRow_.data();
  uint8_t* const previous = groupRow_ != nullptr ? groupRow_ : started;
  if (options_.Group) options_.Group(options_.Context, 1, previous, started);
  Append(started);
  groupOpen_ = true;
}

void TSortOutput::CloseGroup() {
  groupOpen_ = false;
  if (options_.Finish) options_.Finish(options_.Context, groupRow_);
  if (options_.Filter && !options_.Filter(options_.Context, groupRow_)) {
    // The row is the last one in the buffer: a full buffer is written only when the
    // next row arrives.
    --buffered_;
    --rows_;
  }
}

// Every row taken is a live record: its slot number and identifier are its place.
void TSortOutput::Append(const uint8_t* row) {
  if (buffered_ == bufferRows_) WriteBuffer();
  const auto number = static_cast<uint32_t>(rows_ + 1);
  groupRow_ = Row(buffered_);
  std::memcpy(groupRow_, row, static_cast<size_t>(recordSize_));
  PutU32(groupRow_ + kRecordOffLink, number);
  PutU32(groupRow_ + kRecordOffIdentifier, number);
  ++buffered_;
  ++rows_;
}

int32_t TSortOutput::Finish() {
  if (groupOpen_) CloseGroup();
  WriteBuffer();
  return rows_;
}

void TSortOutput::WriteBuffer() {
  if (buffered_ == 0) return;
  for (int32_t i = 0; i < buffered_; ++i) file_.EncipherRecord(Row(i));
  writer_(buffer_.data(), buffered_);
  buffered_ = 0;
}

}  // namespace korvel
