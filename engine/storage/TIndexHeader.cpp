#include "engine/storage/TIndexHeader.h"

#include <algorithm>
#include <cstring>

#include "engine/base/ByteImage.h"
#include "engine/base/EngineCharClasses.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/IndexKeys.h"
#include "engine/expr/ExpTokenCodes.h"
#include "platform/text/Gbk.h"

namespace korvel {

namespace {

// Descriptor offsets written by the header's own rules.
constexpr int kRootOffset = 86;
constexpr int kFreeHeadOffset = 90;
constexpr int kParameterOffset = 96;

// The definition part of a descriptor (name to field numbers, and no-count), as
// SetIndexDescriptor, SetPrimaryIndex and AddSecondaryIndex write it; the page
// numbers and the other bytes of the slot stay as they are.
void WriteDefinition(uint8_t* slot, const TIndexDescriptor& d) {
  uint8_t defined[kIndexDescriptorSize];
  WriteIndexDescriptor(d, defined);
  std::memcpy(slot, defined, kRootOffset);
  slot[100] = defined[100];
}

bool SameIndexName(std::string_view a, std::string_view b) {
  return platform::GbkSameTextIgnoreAsciiCase(platform::TrimText(a), platform::TrimText(b));
}

}  // namespace

TIndexHeader::TIndexHeader() = default;

void TIndexHeader::SetErrorContext(std::string_view table, std::string_view database) {
  table_ = table;
  database_ = database;
}

void TIndexHeader::Raise(uint16_t code) const {
  RaiseErrorWithContext(code, "", "", database_, table_, "", "", "");
}

void TIndexHeader::InitializeNew() {
  ++descriptorGeneration_;
  image_.fill(0);
  image_[8] = kIndexFileVersion;
  PutI32(image_.data() + 9, 1);
  TIndexDescriptor deleted;
  deleted.Name = "Sys Deleted";
  deleted.KeyLength = kDeletedIndexKeyLength;
  WriteIndexDescriptor(deleted, Descriptor(kDeletedIndex));
  TIndexDescriptor text;
  text.Name = "Sys Text";
  text.KeyLength = kTextIndexKeyLength;
  text.Compression = kCompressFull;
  WriteIndexDescriptor(text, Descriptor(kTextIndex));
  MarkChanged();
}

void TIndexHeader::TakeImage(const uint8_t* bytes) {
  ++descriptorGeneration_;
  std::memcpy(image_.data(), bytes, kIndexPageSize);
  ClearChanged();
}

std::array<int, kMaxSecondaryIndexes + 1> TIndexHeader::PersistentSlotOrder() const {
  // Temporary indexes live in this process alone. Every slot up to the count comes
  // before every slot past it, so the persistent indexes come first, then the parked
  // descriptors.
  std::array<int, kMaxSecondaryIndexes + 1> order{};
  int to = 1;
  for (int from = 1; from <= kMaxSecondaryIndexes; ++from) {
    if (!IsTemporary(from)) order[to++] = from;
  }
  return order;
}

void TIndexHeader::ImageForDisk(uint8_t* out) const {
  std::memcpy(out, image_.data(), kIndexPageSize);
  // Without a temporary index the image is the header's own, as every flush of most
  // tables writes it: no slot moves.
  if (!AnyTemporary()) return;
  const auto order = PersistentSlotOrder();
  for (int to = 1; to <= kMaxSecondaryIndexes; ++to) {
    uint8_t* slot = out + kDescriptorsOffset + kIndexDescriptorSize * to;
    if (order[to] == 0) {
      std::memset(slot, 0, kIndexDescriptorSize);
    } else {
      std::memcpy(slot, Descriptor(order[to]), kIndexDescriptorSize);
    }
  }
  // Only a slot in use counts; a slot past the end counts for no index.
  for (int i = 1; i <= SecondaryCount() && i <= kMaxSecondaryIndexes; ++i) {
    if (IsTemporary(i)) --out[13];
  }
  // The primary and the table's own indexes keep their slots.
  for (int i : {0, kMaxSecondaryIndexes + 1, kMaxSecondaryIndexes + 2}) {
    if (IsTemporary(i)) std::memset(out + kDescriptorsOffset + kIndexDescriptorSize * i, 0, kIndexDescriptorSize);
  }
}

// ---- header fields ----------------------------------------------------------------

int32_t TIndexHeader::ChangeCounter() const { return ChangeCounterOf(image_.data()); }

int32_t TIndexHeader::ChangeCounterOf(const uint8_t* image) { return GetI32(image); }

void TIndexHeader::BumpChangeCounter() { PutI32(image_.data(), ChangeCounter() + 1); }

void TIndexHeader::SetChangeCounter(int32_t counter) { PutI32(image_.data(), counter); }

int32_t TIndexHeader::PageCounter() const { return GetI32(image_.data() + 9); }

void TIndexHeader::SetPageCounter(int32_t counter) {
  if (counter == PageCounter()) return;
  PutI32(image_.data() + 9, counter);
  MarkChanged();
}

int32_t TIndexHeader::RecordCount() const { return GetI32(image_.data() + kRecordCountOffset); }

void TIndexHeader::SetRecordCount(int32_t count) {
  if (count == RecordCount()) return;
  PutI32(image_.data() + kRecordCountOffset, count);
  MarkChanged();
}

void TIndexHeader::SetRecordOrder(bool recordOrder) {
  if (recordOrder) ClearIndexDescriptor(kPrimaryIndex);
  if (RecordOrder() == recordOrder) return;
  image_[kRecordOrderOffset] = recordOrder ? 1 : 0;
  MarkChanged();
}

void TIndexHeader::SetDescriptorInt(int index, int offset, int32_t value) {
  uint8_t* at = Descriptor(index) + offset;
  if (GetI32(at) == value) return;
  PutI32(at, value);
  MarkChanged();
}

int32_t TIndexHeader::RootPage(int index) const { return GetI32(Descriptor(index) + kRootOffset); }
void TIndexHeader::SetRootPage(int index, int32_t page) { SetDescriptorInt(index, kRootOffset, page); }
int32_t TIndexHeader::FreePageHead(int index) const {
  return GetI32(Descriptor(index) + kFreeHeadOffset);
}
void TIndexHeader::SetFreePageHead(int index, int32_t page) {
  SetDescriptorInt(index, kFreeHeadOffset, page);
}
int32_t TIndexHeader::ParameterPage(int index) const {
  return GetI32(Descriptor(index) + kParameterOffset);
}
void TIndexHeader::SetParameterPage(int index, int32_t page) {
  SetDescriptorInt(index, kParameterOffset, page);
}

TPageFormat TIndexHeader::PageFormat(int index) const {
  TIndexDescriptor d = GetIndexDescriptor(index);
  TPageFormat format;
  format.KeyLength = d.KeyLength;
  format.Descending = d.Descending;
  format.Unique = d.Unique;
  format.NoCount = d.NoCount || index == kTextIndex;
  format.Compression = d.Compression;
  return format;
}

// ---- descriptors ------------------------------------------------------------------

TIndexDescriptor TIndexHeader::GetIndexDescriptor(int index) const {
  return ReadIndexDescriptor(Descriptor(index));
}

std::array<uint16_t, kMaxIndexKeyFields> TIndexHeader::GetIndexFieldNumbers(int index) const {
  return GetIndexDescriptor(index).FieldNumbers;
}

bool TIndexHeader::IndexLeadsWith(int index, uint16_t field) const {
  return IndexFieldCount(index) != 0 && GetU16(Descriptor(index) + 54) == field;
}

void TIndexHeader::ClearIndexDescriptor(int index) {
  ++descriptorGeneration_;
  std::memset(Descriptor(index), 0, kIndexDescriptorSize);
}

void TIndexHeader::CheckKeyFieldsNotBlob(const TIndexDescriptor& d, const TIndexFieldCatalog& fields,
                                         std::string_view indexName) const {
  for (int i = 0; i < d.FieldCount && i < kMaxIndexKeyFields; ++i) {
    TIndexFieldInfo field;
    if (fields.FindField(d.FieldNumbers[i], field) && field.Type == edtBlob) {
      RaiseErrorWithContext(KORVEL_SEARCHCOLREQD, "", "", database_, table_, field.Name, indexName,
                            "");
    }
  }
}

void TIndexHeader::SetPrimaryIndex(const TIndexDescriptor& d, const TIndexFieldCatalog& fields) {
  ++descriptorGeneration_;
  if (GetIndexDescriptor(kPrimaryIndex).KeyLength != 0) Raise(KORVEL_PRIMARYKEYREDEFINE);
  if (d.FieldCount > kMaxIndexKeyFields) Raise(KORVEL_INDEXLIMIT);
  if (d.FieldCount == 0) {
    SetRecordOrder(true);
    MarkChanged();
    return;
  }
  SetRecordOrder(false);
  CheckKeyFieldsNotBlob(d, fields, "Primary");
  TIndexDescriptor primary = d;
  primary.Name.clear();
  primary.Unique = true;
  WriteDefinition(Descriptor(kPrimaryIndex), primary);
  MarkChanged();
}

int TIndexHeader::AddSecondaryIndex(const TIndexDescriptor& d, const TIndexFieldCatalog& fields) {
  ++descriptorGeneration_;
  if (SecondaryCount() >= kMaxSecondaryIndexes || d.FieldCount > kMaxIndexKeyFields) {
    Raise(KORVEL_INDEXLIMIT);
  }
  if (d.Name.empty()) Raise(KORVEL_INDEXNAMEREQUIRED);
  if (!IsIdentStartChar(static_cast<unsigned char>(d.Name[0]))) Raise(KORVEL_INVALIDINDEXNAME);
  for (int i = 1; i <= SecondaryCount(); ++i) {
    if (SameIndexName(GetIndexDescriptor(i).Name, d.Name)) Raise(KORVEL_INDEXEXISTS);
  }
  CheckKeyFieldsNotBlob(d, fields, d.Name);
  int slot = SecondaryCount() + 1;
  SetSecondaryCount(static_cast<uint8_t>(slot));
  // The slot's free-page list stays: it may hold the pages of an index removed there.
  // Those are pages of the index file; a temporary index takes its pages from its own
  // file, so it starts without any.
  WriteDefinition(Descriptor(slot), d);
  PutI32(Descriptor(slot) + kRootOffset, 0);
  if (d.Temporary) {
    PutI32(Descriptor(slot) + kFreeHeadOffset, 0);
    PutI32(Descriptor(slot) + kParameterOffset, 0);
  }
  Descriptor(slot)[101] = d.Temporary ? 1 : 0;
  MarkChanged();
  return slot;
}

void TIndexHeader::SetIndexDescriptor(int index, const TIndexDescriptor& d) {
  ++descriptorGeneration_;
  uint8_t* slot = Descriptor(index);
  WriteDefinition(slot, d);
  PutI32(slot + kRootOffset, 0);
  slot[94] = 0;
  slot[101] = d.Temporary ? 1 : 0;
  std::memset(slot + 102, 0, kIndexDescriptorSize - 102);
  MarkChanged();
}

void TIndexHeader::SetTextIndexFields(const TIndexDescriptor& d) {
  ++descriptorGeneration_;
  TIndexDescriptor text = GetIndexDescriptor(kTextIndex);
  text.Name = "Sys Text";
  text.KeyLength = kTextIndexKeyLength;
  text.Compression = kCompressFull;
  text.FieldCount = d.FieldCount;
  text.FieldNumbers = d.FieldNumbers;
  WriteIndexDescriptor(text, Descriptor(kTextIndex));
  MarkChanged();
}

void TIndexHeader::SetIndexNameAndFields(int index, const TIndexDescriptor& d) {
  ++descriptorGeneration_;
  uint8_t defined[kIndexDescriptorSize];
  WriteIndexDescriptor(d, defined);
  uint8_t* slot = Descriptor(index);
  std::memcpy(slot, defined, kMaxIndexNameLength + 1);
  std::memcpy(slot + 54, defined + 54, 2 * kMaxIndexKeyFields);
  MarkChanged();
}

void TIndexHeader::RemoveIndexDescriptor(int index, bool remove) {
  ++descriptorGeneration_;
  if (index == kPrimaryIndex) {
    SetRecordOrder(true);
  } else if (remove && index >= 1 && index <= kMaxSecondaryIndexes) {
    // The removed descriptor is parked just past the new end, with its free-page
    // list, for the next index added there.
    // A temporary index's pages lie in the temporary file, which no later index of
    // the slot may take pages from: it parks nothing, and the descriptor parked past
    // the old end, moved down one, stays parked past the new end.
    const bool temporary = IsTemporary(index);
    uint8_t removed[kIndexDescriptorSize];
    std::memcpy(removed, Descriptor(index), kIndexDescriptorSize);
    for (int i = index; i < kMaxSecondaryIndexes; ++i) {
      std::memcpy(Descriptor(i), Descriptor(i + 1), kIndexDescriptorSize);
    }
    int oldCount = SecondaryCount();
    if (oldCount >= 1 && oldCount <= kMaxSecondaryIndexes) {
      const int parkedAt = temporary ? 0 : oldCount;
      if (!temporary) std::memcpy(Descriptor(oldCount), removed, kIndexDescriptorSize);
      // Slot 30 moved down too (or is the removed temporary index): unless parking
      // took slot 29 or 30, its bytes left there would be a second copy, and a
      // free-page list parked in two slots would be handed out twice.
      if (parkedAt < kMaxSecondaryIndexes - 1) ClearIndexDescriptor(kMaxSecondaryIndexes);
      SetSecondaryCount(static_cast<uint8_t>(oldCount - 1));
    }
  }
  MarkChanged();
}

bool TIndexHeader::IndexNameExists(std::string_view name) const {
  for (int i = 0; i <= SecondaryCount() && i < kIndexSlots; ++i) {
    if (platform::GbkSameTextIgnoreAsciiCase(GetIndexDescriptor(i).Name, name)) return true;
  }
  return false;
}

bool TIndexHeader::AnyTemporary() const {
  for (int i = 0; i < kIndexSlots; ++i)
    if (IsTemporary(i)) return true;
  return false;
}

void TIndexHeader::DropTemporaryDescriptors() {
  ++descriptorGeneration_;
  if (!AnyTemporary()) return;
  uint8_t laidOut[kIndexPageSize];
  ImageForDisk(laidOut);
  // The descriptors and the count only: the record count and the flags after the
  // descriptors stay.
  std::memcpy(image_.data() + kDescriptorsOffset, laidOut + kDescriptorsOffset,
              static_cast<size_t>(kIndexDescriptorSize) * kIndexSlots);
  image_[13] = laidOut[13];
  // The disk image is what it was: temporary descriptors never reach it.
}

void TIndexHeader::ResetPages() {
  image_[8] = kIndexFileVersion;
  PutI32(image_.data() + 9, 1);
  PutI32(image_.data() + kRecordCountOffset, 0);
  for (int i = 0; i < kIndexSlots; ++i) {
    PutI32(Descriptor(i) + kRootOffset, 0);
    PutI32(Descriptor(i) + kFreeHeadOffset, 0);
    PutI32(Descriptor(i) + kParameterOffset, 0);
  }
  MarkChanged();
}

// ---- checking -----------------------------------------------------------------------

void TIndexHeader::CheckVersion() const {
  if (Version() != kIndexFileVersion) Raise(KORVEL_OLDVERSION);
}

bool TIndexHeader::PageNumberValid(int32_t page) const {
  if (PageCounter() == 1) return page == 0;
  return page == 0 || (page >= 1 && page < PageCounter());
}

// The field list of descriptor `index`: ended by the first 0 with nothing after it,
// every field existing and fit for the index, the field part of the key at most 522.
bool TIndexHeader::IndexFieldsValid(int index, const TIndexFieldCatalog& fields) const {
  TIndexDescriptor d = GetIndexDescriptor(index);
  if (d.FieldCount > kMaxIndexKeyFields) return false;
  bool recordOrderPrimary = index == kPrimaryIndex && RecordOrder();
  int keyBytes = 0;
  bool ended = false;
  for (uint16_t number : d.FieldNumbers) {
    if (number == 0) {
      ended = true;
      continue;
    }
    if (ended) return false;
    TIndexFieldInfo field;
    if (!fields.FindField(number, field)) {
      if (recordOrderPrimary) break;
      return false;
    }
    if (index == kTextIndex) {
      bool text = field.Type == edtString ||
                  (field.Type == edtBlob && field.SubType == edsMemo);
      if (!text) return false;
      continue;
    }
    if (field.Type == edtBlob) return false;
    keyBytes += field.KeySize + 1;
  }
  if (index == kTextIndex) return true;
  // The key length is what the fields make: cursors build and compare keys by it.
  if (!recordOrderPrimary && d.KeyLength != keyBytes + (d.Unique ? 0 : kRecordIdentifierKeySize)) return false;
  return keyBytes <= kMaxNewIndexKeyLength && (keyBytes > 0 || recordOrderPrimary);
}

// The fixed lengths of "Sys Deleted" and "Sys Text"; for any other index in use (the
// primary one once it has a length) a length its key fields can make (each field at least two bytes, four more for the
// record identifier of a non-unique index) and the key buffers can hold. A header of
// another version is left to CheckVersion.
void TIndexHeader::CheckKeyLengths() const {
  if (Version() != kIndexFileVersion) return;
  for (int i = 0; i < kIndexSlots; ++i) {
    if (i > SecondaryCount() && i != kDeletedIndex && i != kTextIndex) continue;
    const TIndexDescriptor d = GetIndexDescriptor(i);
    bool possible = d.KeyLength <= kMaxNewIndexKeyLength;
    if (i == kDeletedIndex) {
      possible = d.KeyLength == kDeletedIndexKeyLength;
    } else if (i == kTextIndex) {
      possible = d.KeyLength == kTextIndexKeyLength;
    } else if (i != kPrimaryIndex || d.KeyLength != 0) {
      // A primary index without a key length is not defined yet, or record order.
      possible = possible && d.KeyLength >= 2 + (d.Unique ? 0 : kRecordIdentifierKeySize);
    }
    if (!possible) Raise(KORVEL_HEADERCORRUPT);
  }
}

void TIndexHeader::VerifyHeader(const TIndexFieldCatalog& fields) const {
  CheckVersion();
  // More secondary indexes than a table can have would also run past the descriptors.
  if (SecondaryCount() > kMaxSecondaryIndexes) Raise(KORVEL_HEADERCORRUPT);
  // The header page itself is page 0: a file has at least one page.
  if (PageCounter() < 1) Raise(KORVEL_HEADERCORRUPT);
  auto check = [&](bool valid) {
    if (!valid) Raise(KORVEL_HEADERCORRUPT);
  };
  for (int i = 0; i <= SecondaryCount(); ++i) {
    TIndexDescriptor d = GetIndexDescriptor(i);
    if (i == kPrimaryIndex) {
      check(d.Name.empty());
      check(RecordOrder() || d.Unique);
    } else {
      std::string_view name = platform::TrimText(d.Name);
      check(!name.empty() && IsIdentStartChar(static_cast<unsigned char>(name[0])));
      for (int j = 1; j <= SecondaryCount(); ++j) {
        if (j != i) check(!SameIndexName(GetIndexDescriptor(j).Name, d.Name));
      }
    }
    check(IndexFieldsValid(i, fields));
    check(PageNumberValid(d.RootPage) && PageNumberValid(d.FreePageHead) &&
          PageNumberValid(d.ParameterPage));
  }
  check(IndexFieldsValid(kTextIndex, fields));
  TIndexDescriptor text = GetIndexDescriptor(kTextIndex);
  check(PageNumberValid(text.RootPage) && PageNumberValid(text.FreePageHead) &&
        PageNumberValid(text.ParameterPage));
  // Cursors keep keys in buffers of the longest key an index may have: a descriptor
  // that claims a longer one (the identifier suffix included) is damage.
  for (int i = 0; i < kIndexSlots; ++i) {
    bool inUse = i <= SecondaryCount() || i == kDeletedIndex || i == kTextIndex;
    if (inUse) check(GetIndexDescriptor(i).KeyLength <= kMaxNewIndexKeyLength);
  }
}

}  // namespace korvel
