#include "engine/storage/TSortOutput.h"

#include <algorithm>
#include <cstring>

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

bool TSortOutput::SameAsPrevious(const TRecord& record) const {
  return tookAny_ && file_.CompareSortKeys(record.SortKey.data(), previousKey_.data(), false) == 0;
}

void TSortOutput::RememberKey(const TRecord& record) {
  previousKey_.assign(record.SortKey.begin(), record.SortKey.begin() + record.SortKeyLength);
  tookAny_ = true;
}

bool TSortOutput::Take(TRecord& record) {
  const bool same = SameAsPrevious(record);
  RememberKey(record);
  if (options_.Grouping) {
    if (same) {
      if (options_.Group) options_.Group(options_.Context, 0, record.Data.data(), groupRow_);
      return true;
    }
    if (groupOpen_) CloseGroup();
    if (LimitReached()) return false;
    StartGroup(record);
    return true;
  }
  if (same && options_.Distinct) return true;
  if (LimitReached()) return false;
  Append(record);
  return true;
}

void TSortOutput::StartGroup(TRecord& record) {
  uint8_t* previous = groupRow_ != nullptr ? groupRow_ : record.Data.data();
  if (options_.Group) options_.Group(options_.Context, 1, previous, record.Data.data());
  Append(record);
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

void TSortOutput::Append(TRecord& record) {
  if (buffered_ == bufferRows_) WriteBuffer();
  const int32_t number = rows_ + 1;
  record.SetSlot(number);
  record.SetIdentifier(static_cast<uint32_t>(number));
  groupRow_ = Row(buffered_);
  std::memcpy(groupRow_, record.Data.data(), static_cast<size_t>(recordSize_));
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
