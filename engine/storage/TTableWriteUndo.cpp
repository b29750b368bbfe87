/*
 * Keeps an undo list in memory and replays it backwards to restore the files. Start arms it; Write
 * and SetLength then save old bytes, pass the call on and move the tracked length, in that order.
 * End drops the list and PutBack replays it; both disarm by clearing next_, after which calls go
 * straight to the file.
 */
#include "engine/storage/TTableWriteUndo.h"

#include <algorithm>

namespace korvel {

void TTableWriteUndo::Start(TTableWriteSink& next, const std::array<TFileHandler*, kJournalFileCount>& files) {
  next_ = &next;
  files_ = files;
  lengthKnown_.fill(false);
  kept_.clear();
}

void TTableWriteUndo::End() {
  next_ = nullptr;
  kept_.clear();
  kept_.shrink_to_fit();
}

void TTableWriteUndo::PutBack() {
  std::vector<TOldBytes> kept;
  // Taking the list out and clearing next_ before the first write leaves the object ended even
  // when a write raises.
  kept.swap(kept_);
  const std::array<bool, kJournalFileCount> changed = lengthKnown_;
  next_ = nullptr;
  // Latest first: a range written twice ends with the bytes from before the first write.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) WriteFileBytes(*files_[it->file], it->offset, it->bytes);
  // Lengths come last because bytes written back can lengthen a file that was cut. A 100-byte file
  // that got 20 bytes at 90 has [90, 100) restored, then goes from 110 back to 100.
  for (int number = 0; number < kJournalFileCount; ++number) {
    if (changed[number]) SetFileLength(*files_[number], startLength_[number]);
  }
}

int TTableWriteUndo::FileNumber(const TFileHandler& file) const {
  for (int number = 0; number < kJournalFileCount; ++number) {
    if (files_[number] == &file && file.Opened) return number;
  }
  return -1;
}

int64_t TTableWriteUndo::LengthNow(int number) {
  if (!lengthKnown_[number]) {
    length_[number] = FileLength(*files_[number]);
    startLength_[number] = length_[number];
    lengthKnown_[number] = true;
  }
  return length_[number];
}

void TTableWriteUndo::KeepOldBytes(int number, int64_t offset, int64_t end) {
  end = std::min(end, LengthNow(number));
  if (end <= offset) return;
  TOldBytes old{number, offset, std::vector<uint8_t>(static_cast<size_t>(end - offset))};
  // Old bytes are read from the file itself, so this must run before next_ gets the write.
  old.bytes.resize(static_cast<size_t>(ReadFileBytes(*files_[number], offset, old.bytes)));
  if (!old.bytes.empty()) kept_.push_back(std::move(old));
}

void TTableWriteUndo::Write(TFileHandler& file, int64_t offset, std::span<const uint8_t> bytes) {
  const int number = Active() ? FileNumber(file) : -1;
  if (number < 0) {
    if (next_) {
      next_->Write(file, offset, bytes);
    } else {
      WriteFileBytes(file, offset, bytes);
    }
    return;
  }
  KeepOldBytes(number, offset, offset + static_cast<int64_t>(bytes.size()));
  next_->Write(file, offset, bytes);
  length_[number] = std::max(length_[number], offset + static_cast<int64_t>(bytes.size()));
}

void TTableWriteUndo::SetLength(TFileHandler& file, int64_t length) {
  const int number = Active() ? FileNumber(file) : -1;
  if (number < 0) {
    SetTableFileLength(next_, file, length);
    return;
  }
  // Growing keeps no bytes, but LengthNow still records the starting length PutBack needs.
  KeepOldBytes(number, length, LengthNow(number));
  next_->SetLength(file, length);
  length_[number] = length;
}

void TTableWriteUndo::Saw(TFileHandler& file, int64_t offset, std::span<const uint8_t> bytes) {
  if (next_) next_->Saw(file, offset, bytes);
}

}  // namespace korvel
