#pragma once
// TRecordsBitmap: a set of record numbers of one table, one bit per record. Filters
// keep the records that pass them in one, cursors move through, count and number the
// records of a filtered set, and a table keeps the records it holds locked. Record n
// is bit (n - 1) mod 32, least significant first, of the 32-bit little-endian word
// (n - 1) div 32 of the buffer.
//
// The set covers records 1 to its record count. Record numbers below 1 are never
// members; a record number above the record count is an engine error (8710), never
// an access outside the buffer. Bits past the record count inside the buffer may be
// set (after SetAll or Invert) and are never counted or found.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/base/ResizeBuffer.h"

namespace korvel {

class TRecordsBitmap {
 public:
  // The buffer grows in steps of this many bytes and never shrinks until freed.
  static constexpr int32_t kBufferBlock = 256;
  // A set emptied and then given at most this many members one by one lists them.
  static constexpr int32_t kListedMembers = 16;

  // The two results of FindNext.
  struct FindResult {
    bool Reached;    // the wanted number of members was reached
    int32_t Passed;  // the number of members passed
  };

  TRecordsBitmap() = default;
  TRecordsBitmap(const TRecordsBitmap&) = delete;
  TRecordsBitmap& operator=(const TRecordsBitmap&) = delete;

  int32_t BufferSize() const { return static_cast<int32_t>(buffer_.size()); }
  int32_t RecordCount() const { return recordCount_; }
  uint32_t BitCapacity() const { return bitCapacity_; }
  int32_t WordCount() const { return wordCount_; }
  // Raised by every change of the set or of its size, so that a place counted in it
  // (a member's rank) can be kept while the set stays as it was.
  uint64_t ChangeCount() const { return changeCount_; }

  // Grows the buffer to `byteCount` rounded up to 256, the new bytes 0; a smaller
  // count leaves it alone. 0 or less frees the buffer, and the set then covers no
  // records, so its counts never name words that are not there.
  void SetBufferSize(int32_t byteCount);
  // Covers records 1 to n; the buffer grows to hold them and never shrinks here. Bits
  // already in the buffer stay, grown bytes are 0, except that a set whose members are
  // listed (ListedMembers) stays listed: its members past n leave it, bits and all. A
  // set whose whole buffer was set (SetAll) stays so while the buffer does not grow.
  // A negative n is an engine error.
  void SetRecordCount(int32_t n);

  // False below 1. Inline: cursors ask it for every record they pass.
  bool HasRecord(int32_t record) const {
    if (record < 1) return false;
    if (record > recordCount_) CheckRecord(record);
    const uint32_t bit = static_cast<uint32_t>(record - 1);
    return (buffer_[bit / 8] & (1u << (bit % 8))) != 0;
  }
  void IncludeRecord(int32_t record);    // nothing below 1
  // Covers one record more and makes it a member: the step of a set that follows
  // records appended at the end. Inline, as a result table takes it for every row;
  // only a step into a word not yet covered grows the set out of line.
  void IncludeNextRecord() {
    const int32_t record = recordCount_ + 1;
    if (static_cast<uint32_t>(record) > bitCapacity_) {
      SetRecordCount(record);
    } else {
      recordCount_ = record;
    }
    // The bit is set outside any list of members.
    ++changeCount_;
    const uint32_t bit = static_cast<uint32_t>(record - 1);
    buffer_[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
  }
  // The same for `count` records at once (none for a count below 1).
  void IncludeNextRecords(int32_t count);
  void ExcludeRecord(int32_t record);    // nothing below 1

  // Members among records 1 to the record count.
  int32_t CountRecords() const;
  // Members among records 1 to n - 1 (0 when n < 2): the place of record n within the
  // set. n may be one past the record count.
  int32_t CountBefore(int32_t n) const;

  // Walks forward from the record after `position` (0: before the first record).
  // Each member passed becomes the position and raises `counter` by 1, until
  // `wanted` members were passed (a wanted count below 1 acts as 1) or the record
  // count is reached.
  FindResult FindNext(int32_t& position, int32_t wanted, int32_t& counter) const;
  // Walks backward from the record before `position` (at most one past the record
  // count); each member passed becomes the position and lowers `counter` by 1. False
  // at once, with nothing changed, when the position is below 2.
  bool FindPrior(int32_t& position, int32_t wanted, int32_t& counter) const;

  // Word by word over this set's words; `other` is a set of the same table that
  // covers at least as many words (an engine error otherwise).
  void AndWith(const TRecordsBitmap& other);
  void OrWith(const TRecordsBitmap& other);
  // Complements every word of the word count.
  void Invert();
  // Every byte of the whole buffer 0, or 255. A cursor empties and fills its sets at
  // every filter switch: a set still emptied (listed) or still filled since it last was
  // is not written over again.
  void ClearAll();
  void SetAll();
  // Grows the buffer to the other's buffer size, takes its record count and copies
  // its whole buffer.
  void Assign(const TRecordsBitmap& other);

  // The members, in the order they were included, when the set was emptied (ClearAll)
  // and has since changed only by IncludeRecord and ExcludeRecord, holding at most
  // kListedMembers members all along: a filter on one key keeps one record of the
  // whole table, which its users then take without passing over every word. False
  // otherwise; any other change ends the list.
  bool ListedMembers(std::span<const int32_t>& members) const {
    if (listedAt_ != changeCount_) return false;
    members = std::span<const int32_t>(listed_.data(), static_cast<size_t>(listedCount_));
    return true;
  }

 private:
  uint32_t Word(int32_t index) const;
  size_t UsedBytes() const { return static_cast<size_t>(wordCount_) * 4; }
  // Raises 8710 unless 1 <= record <= the record count.
  void CheckRecord(int32_t record) const;
  void CheckOtherCovers(const TRecordsBitmap& other) const;
  // Members among records 1 to `last` (at most the record count).
  int32_t CountMembersTo(int32_t last) const;

  ByteBuffer buffer_;
  int32_t recordCount_ = 0;
  uint32_t bitCapacity_ = 0;
  int32_t wordCount_ = 0;
  uint64_t changeCount_ = 0;
  // The listed members, valid while the change count is still listedAt_ (every other
  // change moves the count past it).
  std::array<int32_t, kListedMembers> listed_{};
  int32_t listedCount_ = 0;
  uint64_t listedAt_ = UINT64_MAX;
  // The change count at which every byte of the buffer was last known to be 255.
  uint64_t filledAt_ = UINT64_MAX;
};

}  // namespace korvel
