// Blobs of record buffers: opening a blob field into a TBlobBuffer of the cursor,
// reading, writing, truncating and sizing it there, freeing it, and at post time
// writing the changed blobs and putting their chains into the record.
//
// While a blob is open its field holds the negated handle of its entry in the
// cursor's open-blob list, with the null flag set exactly when the blob is not
// empty; the u32 after the field's value is the blob identifier of the stored chain.

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/ByteImage.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/EngineRelease.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TBlobFile.h"

namespace korvel {
namespace {

constexpr size_t kMaxOpenBlobs = 128;
constexpr int kBlobIdentifierOffset = 5;  // after the null flag and the u32 value

}  // namespace

int32_t TDataCursor::BlobReference(const TFieldDescriptor& field, const uint8_t* buffer) {
  // The lowest number (from a damaged record) has no negation: it stands for a handle
  // no blob has.
  const int32_t reference = GetI32(buffer + field.Offset + 1);
  return reference == INT32_MIN ? -INT32_MAX : reference;
}

TBlobFile& TDataCursor::TBlobSide::BlobFile() {
  TBlobFile* file = cursor_.table_ == nullptr ? nullptr : cursor_.table_->BlobFile().BlockFile();
  if (file == nullptr) cursor_.Raise(KORVEL_NOTINITIALIZED);
  return *file;
}

uint32_t TDataCursor::StoredBlobIdentifier(const TFieldDescriptor& field, const uint8_t* buffer) const {
  return GetU32(buffer + field.Offset + kBlobIdentifierOffset);
}

const TFieldDescriptor* TDataCursor::BlobFieldDesc(int field, bool tableNumbering,
                                                   std::optional<TFieldDescriptor>& scratch) const {
  if (tableNumbering) return &scratch.emplace(GetTableFieldDesc(field));
  return &GetFieldDesc(field);
}

int32_t TDataCursor::CheckedBlob(int field, uint8_t* buffer, bool tableNumbering, TBlobBuffer*& blob,
                                 const TFieldDescriptor*& descriptor, std::optional<TFieldDescriptor>& scratch) const {
  descriptor = BlobFieldDesc(field, tableNumbering, scratch);
  if (descriptor->FieldType != edtBlob) return KORVEL_NOTABLOB;
  const int32_t reference = BlobReference(*descriptor, buffer);
  blob = reference < 0 ? openBlobs_.Find(-reference) : nullptr;
  return blob == nullptr ? KORVEL_INVALIDBLOBHANDLE : 0;
}

void TDataCursor::SetBlobNullFlag(const TFieldDescriptor& field, uint8_t* buffer, const TBlobBuffer& blob) const {
  buffer[field.Offset] = blob.Size() > 0 ? 1 : 0;
}

bool TDataCursor::IsTextIndexField(uint16_t fieldNo) const {
  // Most tables have no text index: their blobs are opened without reading its descriptor.
  if (!HasTextIndex()) return false;
  const TIndexDescriptor text = GetIndexDesc(kTextIndex);
  for (int i = 0; i < text.FieldCount && i < kMaxIndexKeyFields; ++i) {
    if (text.FieldNumbers[static_cast<size_t>(i)] == fieldNo) return true;
  }
  return false;
}

bool TDataCursor::MemoFieldModified(const TFieldDescriptor& field, const uint8_t* record) const {
  const int32_t reference = BlobReference(field, record);
  const TBlobBuffer* blob = reference < 0 ? openBlobs_.Find(-reference) : nullptr;
  return blob != nullptr && blob->Modified();
}

// The blob open in the buffer gives what an edit made of the value; a stored chain is
// read into a buffer of its own, outside the open-blob list.
std::optional<std::string> TDataCursor::MemoFieldText(const TFieldDescriptor& field, const uint8_t* record) {
  const int32_t reference = BlobReference(field, record);
  if (reference < 0) {
    const TBlobBuffer* blob = openBlobs_.Find(-reference);
    if (blob == nullptr) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(blob->Data()), static_cast<size_t>(blob->Size()));
  }
  if (reference == 0 || record[field.Offset] == 0) return std::nullopt;
  TBlobBuffer stored(blobSide_);
  stored.SetFirstBlock(reference);
  stored.SetBlobIdentifier(static_cast<int32_t>(StoredBlobIdentifier(field, record)));
  stored.Load();
  return std::string(reinterpret_cast<const char*>(stored.Data()), static_cast<size_t>(stored.Size()));
}

bool TDataCursor::IsOpenBlob(int32_t reference) const { return openBlobs_.Find(reference) != nullptr; }

int32_t TDataCursor::OpenBlob(int field, uint8_t* buffer, bool openedOnServer, int32_t* size, bool freeAfterPost,
                              bool tableNumbering, uint8_t openMode) {
  if (IsRelease324() && size != nullptr) *size = 0;
  if (IsRemote() && !LocalBlobBuffers()) {
    return SendOpenBlob(field, buffer, size, freeAfterPost, tableNumbering, openMode);
  }
  if (IsRemote()) return OpenBlobBuffer(field, buffer, openedOnServer, size, freeAfterPost, tableNumbering, openMode, {});
  PrepareRead();
  int32_t result = 0;
  try {
    result = OpenBlobBuffer(field, buffer, openedOnServer, size, freeAfterPost, tableNumbering, openMode, {});
  } catch (...) {
    UnlockRead();
    throw;
  }
  UnlockRead();
  return result;
}

// The value goes from its chain into the caller's bytes without a buffer of the list:
// freeing a blob opened from a stored chain writes the chain's first block and
// identifier back into the field, which is what is written here.
bool TDataCursor::ReadStoredBlob(int field, uint8_t* buffer, const std::function<uint8_t*(int32_t size)>& room,
                                 int32_t& size) {
  if (IsRemote() || openBlobs_.Count() >= kMaxOpenBlobs) return false;
  const TFieldDescriptor& descriptor = GetFieldDesc(field);
  if (descriptor.FieldType != edtBlob) return false;
  const int32_t reference = BlobReference(descriptor, buffer);
  if (reference < 0) return false;
  const uint32_t identifier = StoredBlobIdentifier(descriptor, buffer);
  PrepareRead();
  try {
    size = TBlobBuffer::LoadStored(blobSide_, reference, static_cast<int32_t>(identifier), room);
  } catch (...) {
    UnlockRead();
    throw;
  }
  UnlockRead();
  uint8_t first[4];
  PutI32(first, reference);
  WriteFieldValue(descriptor, buffer, false, true, first);
  PutU32(buffer + descriptor.Offset + kBlobIdentifierOffset, identifier);
  return true;
}

// Opens the field's blob into a buffer of the open-blob list, or counts one more open
// of the buffer already open. A local cursor loads the stored chain; a remote one asks
// the server to open it, unless the server opened it already and sent its data (a
// cloned record's blob, `serverData`).
int32_t TDataCursor::OpenBlobBuffer(int field, uint8_t* buffer, bool openedOnServer, int32_t* size,
                                    bool freeAfterPost, bool tableNumbering, uint8_t openMode,
                                    std::string_view serverData) {
  std::optional<TFieldDescriptor> scratch;
  const TFieldDescriptor& descriptor = *BlobFieldDesc(field, tableNumbering, scratch);
  if (descriptor.FieldType != edtBlob) return KORVEL_NOTABLOB;
  const int32_t reference = BlobReference(descriptor, buffer);
  // A blob the server opened is named by the server's handle, not by one of the list.
  const bool fromServer = IsRemote() && openedOnServer;
  if (TBlobBuffer* open = reference < 0 && !fromServer ? openBlobs_.Find(-reference) : nullptr) {
    open->RaiseOpenCount();
    if (!IsRelease324()) {
      open->SetFreeAfterPost(freeAfterPost);
    } else {
      if (openMode == 2) open->SetFreeAfterPost(freeAfterPost);
      if (size != nullptr) *size = open->Size();
    }
    return 0;
  }
  if (reference < 0 && !fromServer) return KORVEL_INVALIDBLOBOFFSET;
  if (openBlobs_.Count() >= kMaxOpenBlobs) return KORVEL_OPENBLOBLIMIT;
  std::unique_ptr<TBlobBuffer> blob = openBlobs_.TakeSpare();
  if (!blob) blob = std::make_unique<TBlobBuffer>(blobSide_);
  blob->SetFieldNumber(static_cast<uint16_t>(field));
  blob->SetFirstBlock(std::max(reference, 0));
  blob->SetOpenMode(openMode);
  blob->SetFreeAfterPost(freeAfterPost);
  blob->SetBlobIdentifier(static_cast<int32_t>(StoredBlobIdentifier(descriptor, buffer)));
  blob->SetRecordSlot(GetI32(buffer + kRecordOffLink));
  if (fromServer) {
    blob->SetRemoteHandle(-reference);
    TakeServerBlobData(*blob, serverData);
  } else if (IsRemote()) {
    if (const int32_t code = SendOpenBlobBuffer(field, buffer, tableNumbering, *blob); code != 0) return code;
  } else if (reference != 0) {
    blob->Load();
  }
  blob->RaiseOpenCount();
  if (!IsRemote() && IsTextIndexField(descriptor.FieldNo)) blob->KeepLoadedCopy();
  const int32_t blobSize = blob->Size();
  const int32_t handle = openBlobs_.Add(std::move(blob));
  uint8_t value[4];
  PutI32(value, -handle);
  WriteFieldValue(descriptor, buffer, blobSize == 0, true, value);
  if (size != nullptr) *size = blobSize;
  return 0;
}

int32_t TDataCursor::FreeBlob(int field, uint8_t* buffer, uint8_t serverOption, bool tableNumbering) {
  if (IsRemote() && !LocalBlobBuffers()) return SendFreeBlob(field, buffer, serverOption, tableNumbering);
  TBlobBuffer* blob = nullptr;
  std::optional<TFieldDescriptor> scratch;
  const TFieldDescriptor* found = nullptr;
  if (const int32_t code = CheckedBlob(field, buffer, tableNumbering, blob, found, scratch); code != 0) return code;
  const TFieldDescriptor& descriptor = *found;
  blob->LowerOpenCount();
  if (blob->OpenCount() > 0) return 0;
  const int32_t handle = -BlobReference(descriptor, buffer);
  // The server frees its blob first; a refusal keeps the buffer open.
  if (IsRemote()) {
    if (const int32_t code = SendFreeBlobBuffer(field, buffer, serverOption, tableNumbering); code != 0) {
      blob->RaiseOpenCount();
      return code;
    }
  }
  // The field returns to the blob's chain: the one it was opened from, or the one a
  // post has written since, together with that chain's identifier, so that the
  // buffer can open the blob again.
  uint8_t value[4];
  PutI32(value, blob->FirstBlock());
  WriteFieldValue(descriptor, buffer, false, true, value);
  PutU32(buffer + descriptor.Offset + kBlobIdentifierOffset, static_cast<uint32_t>(blob->BlobIdentifier()));
  openBlobs_.Remove(handle);
  return 0;
}

int32_t TDataCursor::GetBlob(int field, uint8_t* buffer, bool tableNumbering, int32_t& countRead, int32_t count,
                             uint8_t* destination, int32_t offset) {
  if (IsRelease324()) countRead = 0;
  if (IsRemote() && !LocalBlobBuffers()) {
    return SendGetBlob(field, buffer, tableNumbering, countRead, count, destination, offset);
  }
  TBlobBuffer* blob = nullptr;
  std::optional<TFieldDescriptor> scratch;
  const TFieldDescriptor* found = nullptr;
  if (const int32_t code = CheckedBlob(field, buffer, tableNumbering, blob, found, scratch); code != 0) return code;
  const int64_t size = blob->Size();
  offset = std::max(offset, 0);
  count = std::max(count, 0);
  if (int64_t{offset} + count > size) {
    countRead = offset >= size ? 0 : static_cast<int32_t>(size - offset);
    if (countRead > 0) std::memcpy(destination, blob->Data() + offset, static_cast<size_t>(countRead));
    return KORVEL_ENDOFBLOB;
  }
  if (count > 0) std::memcpy(destination, blob->Data() + offset, static_cast<size_t>(count));
  countRead = count;
  return 0;
}

int32_t TDataCursor::PutBlob(int field, uint8_t* buffer, bool tableNumbering, int32_t count, const uint8_t* source,
                             int32_t offset) {
  if (IsRemote() && !LocalBlobBuffers()) return SendPutBlob(field, buffer, tableNumbering, count, source, offset);
  TBlobBuffer* blob = nullptr;
  std::optional<TFieldDescriptor> scratch;
  const TFieldDescriptor* found = nullptr;
  if (const int32_t code = CheckedBlob(field, buffer, tableNumbering, blob, found, scratch); code != 0) return code;
  const TFieldDescriptor& descriptor = *found;
  offset = std::max(offset, 0);
  count = std::max(count, 0);
  // A blob's size is a 32-bit count: an end beyond it cannot be stored.
  if (int64_t{offset} + count > std::numeric_limits<int32_t>::max()) return KORVEL_INVALIDBLOBOFFSET;
  blob->Write(offset, source, count);
  SetBlobNullFlag(descriptor, buffer, *blob);
  return 0;
}

int32_t TDataCursor::TruncateBlob(int field, uint8_t* buffer, bool tableNumbering, int32_t newSize) {
  if (IsRemote() && !LocalBlobBuffers()) return SendTruncateBlob(field, buffer, tableNumbering, newSize);
  TBlobBuffer* blob = nullptr;
  std::optional<TFieldDescriptor> scratch;
  const TFieldDescriptor* found = nullptr;
  if (const int32_t code = CheckedBlob(field, buffer, tableNumbering, blob, found, scratch); code != 0) return code;
  const TFieldDescriptor& descriptor = *found;
  if (newSize != blob->Size()) blob->SetSize(newSize);
  SetBlobNullFlag(descriptor, buffer, *blob);
  return 0;
}

int32_t TDataCursor::ReplaceBlob(int field, uint8_t* buffer, bool tableNumbering, int32_t count,
                                 const uint8_t* source, bool& truncated) {
  truncated = false;
  if (IsRemote() && !LocalBlobBuffers()) {
    if (const int32_t code = SendTruncateBlob(field, buffer, tableNumbering, 0); code != 0) return code;
    truncated = true;
    return count > 0 ? SendPutBlob(field, buffer, tableNumbering, count, source, 0) : 0;
  }
  TBlobBuffer* blob = nullptr;
  std::optional<TFieldDescriptor> scratch;
  const TFieldDescriptor* found = nullptr;
  if (const int32_t code = CheckedBlob(field, buffer, tableNumbering, blob, found, scratch); code != 0) return code;
  truncated = true;
  if (blob->Size() != 0) blob->SetSize(0);
  if (count > 0) blob->Write(0, source, count);
  SetBlobNullFlag(*found, buffer, *blob);
  return 0;
}

int32_t TDataCursor::GetBlobSize(int field, uint8_t* buffer, bool tableNumbering, int32_t& size) {
  if (IsRelease324()) size = 0;
  if (IsRemote() && !LocalBlobBuffers()) return SendGetBlobSize(field, buffer, tableNumbering, size);
  TBlobBuffer* blob = nullptr;
  std::optional<TFieldDescriptor> scratch;
  const TFieldDescriptor* found = nullptr;
  if (const int32_t code = CheckedBlob(field, buffer, tableNumbering, blob, found, scratch); code != 0) return code;
  size = blob->Size();
  return 0;
}

void TDataCursor::FreeRecordBlobs(uint8_t* buffer) {
  for (int n = 1; n <= fieldCount_; ++n) {
    const TFieldDescriptor& field = GetFieldDesc(n);
    if (field.FieldType != edtBlob || field.Computed != 0) continue;
    // An open blob that is empty has its null flag clear; it is freed all the same.
    const int32_t reference = BlobReference(field, buffer);
    // The blobs an older server keeps open are known only to the server.
    const bool serverKeeps = IsRemote() && !LocalBlobBuffers();
    if (reference >= 0 || (!serverKeeps && !IsOpenBlob(-reference))) continue;
    CheckResult(FreeBlob(n, buffer, 1, false));
  }
}

void TDataCursor::FreeAllBlobs(bool all, bool localOnly) {
  if (IsRemote() && !localOnly) SendFreeAllBlobs(all);
  for (size_t i = openBlobs_.Count(); i-- > 0;) {
    if (all || openBlobs_.At(i).FreeAfterPost()) openBlobs_.Remove(openBlobs_.HandleAt(i));
  }
}

void TDataCursor::RenumberModifiedBlobs(uint8_t* record, bool tableNumbering) {
  static_cast<void>(tableNumbering);  // the record's open fields are found by their references
  // The modified blobs take their identifiers in the list's order; then each blob field
  // of the record that refers to one of them takes its identifier (one pass over the
  // fields, not one per blob: a record may have many blob fields).
  bool renumbered = false;
  for (size_t i = 0; i < openBlobs_.Count(); ++i) {
    TBlobBuffer& blob = openBlobs_.At(i);
    if (!blob.Modified()) continue;
    blob.SetBlobIdentifier(static_cast<int32_t>(DataFile().NextBlobIdentifier()));
    renumbered = true;
  }
  if (!renumbered) return;
  for (const TFieldDescriptor& field : DataFile().Descriptors()) {
    if (field.FieldType != edtBlob) continue;
    const int32_t reference = BlobReference(field, record);
    const TBlobBuffer* blob = reference < 0 ? openBlobs_.Find(-reference) : nullptr;
    if (blob == nullptr || !blob->Modified()) continue;
    PutU32(record + field.Offset + kBlobIdentifierOffset, static_cast<uint32_t>(blob->BlobIdentifier()));
  }
}

bool TDataCursor::WriteModifiedBlobs() {
  std::vector<TBlobBuffer*> modified;
  for (size_t i = 0; i < openBlobs_.Count(); ++i) {
    if (openBlobs_.At(i).Modified()) modified.push_back(&openBlobs_.At(i));
  }
  for (TBlobBuffer* blob : modified) {
    if (blob->RecordSlot() != modified.front()->RecordSlot()) Raise(KORVEL_MEMOCORRUPT);
  }
  for (TBlobBuffer* blob : modified) {
    if (blob->Size() == 0) {
      if (blob->FirstBlock() != 0) blob->FreeBlocks();
      blob->SetModified(false);
    } else {
      blob->Save();
    }
  }
  return !modified.empty();
}

void TDataCursor::WriteBlobHandles(uint8_t* record, bool tableNumbering) {
  static_cast<void>(tableNumbering);
  for (const TFieldDescriptor& field : DataFile().Descriptors()) {
    if (field.FieldType != edtBlob) continue;
    const int32_t reference = BlobReference(field, record);
    const TBlobBuffer* blob = reference < 0 ? openBlobs_.Find(-reference) : nullptr;
    if (blob == nullptr) continue;
    PutI32(record + field.Offset + 1, blob->FirstBlock());
    record[field.Offset] = blob->FirstBlock() != 0 ? 1 : 0;
  }
}

void TDataCursor::ClearRecordBlobs(uint8_t* record) {
  const int count = DataFile().FieldCount();
  for (int n = 1; n <= count; ++n) {
    if (GetTableFieldDesc(n).FieldType != edtBlob) continue;
    CheckResult(OpenBlob(n, record, false, nullptr, true, true, 2));
    CheckResult(TruncateBlob(n, record, true, 0));
  }
}

// The record's blobs that the cursor has open hold what an edit of the record made of
// them. A delete of the record frees its chains: the changes of those blobs are kept
// out of the delete's post (set aside, and put back when the delete fails), and the
// blobs are freed with the record, so that nothing refers to the freed blocks.
std::vector<int32_t> TDataCursor::SetAsideBlobChanges(int32_t slot) {
  std::vector<int32_t> changed;
  for (size_t i = 0; i < openBlobs_.Count(); ++i) {
    TBlobBuffer& blob = openBlobs_.At(i);
    if (blob.RecordSlot() != slot || !blob.Modified()) continue;
    blob.SetModified(false);
    changed.push_back(openBlobs_.HandleAt(i));
  }
  return changed;
}

void TDataCursor::RestoreBlobChanges(const std::vector<int32_t>& changed) {
  for (int32_t handle : changed) {
    if (TBlobBuffer* blob = openBlobs_.Find(handle)) blob->SetModified(true);
  }
}

void TDataCursor::FreeOpenBlobsOfRecord(int32_t slot) {
  for (size_t i = openBlobs_.Count(); i-- > 0;) {
    if (openBlobs_.At(i).RecordSlot() == slot) openBlobs_.Remove(openBlobs_.HandleAt(i));
  }
}

// Frees the blobs opened on `record`, whose blob fields hold their negated handles.
void TDataCursor::FreeBlobsOpenedOn(const uint8_t* record) {
  for (const TFieldDescriptor& field : DataFile().Descriptors()) {
    if (field.FieldType != edtBlob) continue;
    if (const int32_t reference = BlobReference(field, record); reference < 0) openBlobs_.Remove(-reference);
  }
}

int32_t TDataCursor::BlobBlockCount(int32_t bytes) const {
  const int32_t perBlock = static_cast<int32_t>(DataFile().BlobBlockSize()) - 18;
  return perBlock <= 0 ? 0 : (bytes + perBlock - 1) / perBlock;
}

}  // namespace korvel
