#pragma once
// TBlock: one cached block of a blob file: its number, dirty flag, pin count, the
// fields of its 18-byte block header and its B - 18 data bytes. The data bytes lie
// right after the object, in the same allocation: making a block and freeing it is
// one call to the heap each (a table's close frees its whole block cache).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace korvel {

class TBlobFile;

// A block as a reader that copies a value out takes it: its chain fields and its data
// part, from a cached block or from the bytes a read brought. It holds nothing: it is
// good until the next call on the file that gave it.
struct TBlockView {
  int32_t next = 0;
  uint16_t usedBytes = 0;
  int32_t identifier = 0;
  int32_t totalSize = 0;
  const uint8_t* data = nullptr;  // the B - 18 data bytes

  // As TBlock::ReadData from offset 0, for a count of at most B - 18.
  int32_t ReadData(int32_t count, uint8_t* destination) const {
    const int32_t copied = std::min<int32_t>(count, usedBytes);
    if (copied > 0) std::memcpy(destination, data, static_cast<size_t>(copied));
    return std::max(copied, 0);
  }
};

class TBlock {
 public:
  // A cleared block whose data part holds the file's B - 18 bytes; it keeps that size,
  // so the file's block size must not change while it has block objects.
  static std::unique_ptr<TBlock> Make(TBlobFile& file);
  TBlock(const TBlock&) = delete;
  TBlock& operator=(const TBlock&) = delete;
  // Frees the object with its data bytes (`delete` on a block made by Make).
  static void operator delete(void* block) { ::operator delete(block); }

  int32_t Number() const { return number_; }
  void SetNumber(int32_t number) { number_ = number; }
  bool Dirty() const { return dirty_; }
  int16_t PinCount() const { return pins_; }
  void Pin() { ++pins_; }
  void Unpin() {
    if (pins_ > 0) --pins_;
  }

  int32_t Prior() const { return prior_; }
  int32_t Next() const { return next_; }
  uint16_t UsedBytes() const { return usedBytes_; }
  int32_t Identifier() const { return identifier_; }
  int32_t TotalSize() const { return totalSize_; }
  // Each setter makes the block dirty when the value changes.
  void SetPrior(int32_t value);
  void SetNext(int32_t value);
  void SetIdentifier(int32_t value);
  void SetTotalSize(int32_t value);

  // Copies at most `count` of the used bytes from `offset`; returns how many it copied.
  // A count or range beyond B - 18 raises 10029.
  int32_t ReadData(int32_t offset, int32_t count, uint8_t* destination) const;
  // Copies `count` bytes in at `offset`; the used bytes become offset + count; dirty.
  void WriteData(int32_t offset, int32_t count, const uint8_t* source);
  const uint8_t* Data() const { return DataBytes(); }
  TBlockView View() const { return {next_, usedBytes_, identifier_, totalSize_, DataBytes()}; }

  // Header and data zero, clean. Pins stay.
  void Clear();
  void ClearPins() { pins_ = 0; }
  // Takes a whole block (header and data) from the file's bytes, deciphering both
  // parts for an encrypted table; clean afterwards.
  void LoadFrom(const uint8_t* blockBytes);
  // Puts the whole block, header rebuilt from the fields, enciphered as on loading.
  // The block stays dirty until the caller has written it (MarkClean).
  void SaveTo(uint8_t* blockBytes) const;
  void MarkClean() { dirty_ = false; }
  // The block differs from what its file holds (taken back from a transaction's spill).
  void MarkDirty() { dirty_ = true; }

 private:
  TBlock(TBlobFile& file, uint32_t dataBytes);
  uint8_t* DataBytes() { return reinterpret_cast<uint8_t*>(this + 1); }
  const uint8_t* DataBytes() const { return reinterpret_cast<const uint8_t*>(this + 1); }
  void CheckDataRange(int64_t offset, int64_t count) const;
  template <typename T>
  void SetField(T& field, T value) {
    if (field == value) return;
    field = value;
    dirty_ = true;
  }

  TBlobFile& file_;
  int32_t number_ = 0;
  bool dirty_ = false;
  int16_t pins_ = 0;
  int32_t prior_ = 0;
  int32_t next_ = 0;
  uint16_t usedBytes_ = 0;
  int32_t identifier_ = 0;
  int32_t totalSize_ = 0;
  const uint32_t dataBytes_;  // how many follow the object
};

// Holds one pin of a block and gives it back when it goes out of scope, so that a
// failure in the middle of a chain walk leaves no block pinned.
class TBlockPin {
 public:
  TBlockPin() = default;
  explicit TBlockPin(TBlock* block) : block_(block) {}
  TBlockPin(const TBlockPin&) = delete;
  TBlockPin& operator=(const TBlockPin&) = delete;
  ~TBlockPin() { reset(); }

  void reset(TBlock* block = nullptr) {
    if (block_ != nullptr) block_->Unpin();
    block_ = block;
  }
  // Hands the pin over to the caller.
  TBlock* release() {
    TBlock* block = block_;
    block_ = nullptr;
    return block;
  }
  TBlock* get() const { return block_; }
  TBlock* operator->() const { return block_; }
  explicit operator bool() const { return block_ != nullptr; }

 private:
  TBlock* block_ = nullptr;
};

}  // namespace korvel
