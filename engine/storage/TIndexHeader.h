#pragma once
// TIndexHeader: the header page (page 0) of an index file as the index file keeps it in
// memory, with the rules for defining, adding and removing index descriptors and for
// checking a header read from disk. Byte layout (integers little-endian):
//
//   0     4    change counter: +1 whenever the header is written or touched
//   4     4    reserved
//   8     1    format version, always 5
//   9     4    page counter: the next page appended; pages 1 to counter - 1 exist
//   13    1    number of secondary indexes (temporary ones included in memory)
//   14    33 x 120  index descriptors 0 to 32 (TIndexDescriptor)
//   3974  4    number of records of the table
//   3978  1    1 = the primary index has no key fields (record order)
//   3979  1    header-changed flag of the image in memory, written as it stands
//   3980  116  reserved

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/storage/TIndexDescriptor.h"
#include "engine/storage/TPage.h"

namespace korvel {

constexpr uint8_t kIndexFileVersion = 5;

// What the header's rules need to know of a table field named in an index.
struct TIndexFieldInfo {
  std::string Name;
  uint8_t Type = 0;
  uint8_t SubType = 0;
  int KeySize = 0;  // bytes of its value in a key (without the null byte)
};

// The table's fields, as the data file describes them.
class TIndexFieldCatalog {
 public:
  virtual ~TIndexFieldCatalog() = default;
  // False when the table has no field of that number.
  virtual bool FindField(uint16_t number, TIndexFieldInfo& field) const = 0;
};

class TIndexHeader {
 public:
  TIndexHeader();

  // Error context of every failure.
  void SetErrorContext(std::string_view table, std::string_view database);

  // The image of a new file: version 5, page counter 1, the fixed descriptors 31
  // "Sys Deleted" and 32 "Sys Text", changed.
  void InitializeNew();
  const uint8_t* Image() const { return image_.data(); }
  // Takes an image read from disk; the header-changed flag is cleared.
  void TakeImage(const uint8_t* bytes);
  // The copy written to disk: the persistent secondary descriptors alone, in their
  // order from slot 1 (no gap where a temporary one is), then the descriptors parked
  // past the end, then blank slots; the count is that of the persistent indexes.
  void ImageForDisk(uint8_t* out) const;
  // For each secondary slot 1..30 of that image, the slot whose descriptor it holds
  // (0: blank). Element 0 is unused.
  std::array<int, kMaxSecondaryIndexes + 1> PersistentSlotOrder() const;

  int32_t ChangeCounter() const;
  // The change counter of a header image, read without taking the image.
  static int32_t ChangeCounterOf(const uint8_t* image);
  void BumpChangeCounter();
  void SetChangeCounter(int32_t counter);
  uint8_t Version() const { return image_[8]; }
  int32_t PageCounter() const;
  void SetPageCounter(int32_t counter);
  int32_t LastPageNumber() const { return PageCounter() - 1; }
  uint8_t SecondaryCount() const { return image_[13]; }
  void SetSecondaryCount(uint8_t count) { image_[13] = count; }
  int32_t RecordCount() const;
  void SetRecordCount(int32_t count);
  void IncrementRecordCount() { SetRecordCount(RecordCount() + 1); }
  void DecrementRecordCount() { SetRecordCount(RecordCount() - 1); }
  bool RecordOrder() const { return image_[kRecordOrderOffset] != 0; }
  void SetRecordOrder(bool recordOrder);
  bool Changed() const { return image_[kChangedOffset] != 0; }
  void MarkChanged() { image_[kChangedOffset] = 1; }
  void ClearChanged() { image_[kChangedOffset] = 0; }

  int32_t RootPage(int index) const;
  void SetRootPage(int index, int32_t page);
  int32_t FreePageHead(int index) const;
  void SetFreePageHead(int index, int32_t page);
  int32_t ParameterPage(int index) const;
  void SetParameterPage(int index, int32_t page);
  bool IsTemporary(int index) const { return Descriptor(index)[101] != 0; }
  // The page format of an index's pages ("Sys Text" branches keep no counts).
  TPageFormat PageFormat(int index) const;

  TIndexDescriptor GetIndexDescriptor(int index) const;
  // Counts every change of the descriptors' key definitions in memory (not their page
  // fields), so that the index handles know when to load them again.
  uint32_t DescriptorGeneration() const { return descriptorGeneration_; }
  std::array<uint16_t, kMaxIndexKeyFields> GetIndexFieldNumbers(int index) const;
  // Whether an index has key fields and the first is field `field`, and whether its keys
  // ignore case: what a filter asks of every index when it looks for one on a field,
  // read without building the whole descriptor.
  bool IndexLeadsWith(int index, uint16_t field) const;
  bool IndexIgnoresCase(int index) const { return Descriptor(index)[34] != 0; }
  // The number of key fields, 0 for an index slot in no use: asked of the text index
  // on every statement.
  uint8_t IndexFieldCount(int index) const { return Descriptor(index)[37]; }
  void SetPrimaryIndex(const TIndexDescriptor& descriptor, const TIndexFieldCatalog& fields);
  // Returns the slot the new index took.
  int AddSecondaryIndex(const TIndexDescriptor& descriptor, const TIndexFieldCatalog& fields);
  void SetIndexDescriptor(int index, const TIndexDescriptor& descriptor);
  void SetIndexNameAndFields(int index, const TIndexDescriptor& descriptor);
  // Descriptor 32 takes the key fields of `descriptor` with the fixed name, key
  // length and compression of the full-text index; its pages and parameters stay.
  void SetTextIndexFields(const TIndexDescriptor& descriptor);
  void RemoveIndexDescriptor(int index, bool remove);
  void ClearIndexDescriptor(int index);
  bool IndexNameExists(std::string_view name) const;
  // Takes every temporary descriptor out, laying the others out as the disk image
  // does (PersistentSlotOrder).
  void DropTemporaryDescriptors();
  // Empty's reset: version 5, page counter 1, record count 0, and no pages in any
  // descriptor.
  void ResetPages();

  // A version other than 5 raises 12035.
  void CheckVersion() const;
  // 8961 when a descriptor in use claims a key length that no index can have; run on
  // every header read from disk, since cursors size their key buffers by it.
  void CheckKeyLengths() const;
  // Checks every descriptor in use against the table's fields; 8961 on any failure.
  void VerifyHeader(const TIndexFieldCatalog& fields) const;

 private:
  // Whether any slot holds a temporary index.
  bool AnyTemporary() const;
  static constexpr int kDescriptorsOffset = 14;
  static constexpr int kRecordCountOffset = 3974;
  static constexpr int kRecordOrderOffset = 3978;
  static constexpr int kChangedOffset = 3979;

  uint8_t* Descriptor(int index) { return image_.data() + kDescriptorsOffset + 120 * index; }
  const uint8_t* Descriptor(int index) const {
    return image_.data() + kDescriptorsOffset + 120 * index;
  }
  void SetDescriptorInt(int index, int offset, int32_t value);
  void CheckKeyFieldsNotBlob(const TIndexDescriptor& descriptor, const TIndexFieldCatalog& fields,
                             std::string_view indexName) const;
  bool IndexFieldsValid(int index, const TIndexFieldCatalog& fields) const;
  bool PageNumberValid(int32_t page) const;
  [[noreturn]] void Raise(uint16_t code) const;

  std::array<uint8_t, kIndexPageSize> image_{};
  uint32_t descriptorGeneration_ = 0;
  std::string table_;
  std::string database_;
};

}  // namespace korvel
