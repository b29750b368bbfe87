// TDataFile: opening, creating and closing the data file, its header and its field
// descriptors.

#include "engine/storage/TDataFile.h"

#include <algorithm>
#include <cstring>

#include "engine/base/EngineDates.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/EngineRelease.h"
#include "engine/base/TableCipher.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TTableWriteSink.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

// Password and description characters are enciphered with the header seed pair.
std::string CipherHeaderText(std::string_view text) {
  // EncipherBlock works in place, so it is given a copy. StoreTableTexts uses this function to
  // make the stored form and HeaderText applies it again to get the text back, so both rely on a
  // second pass undoing the first.
  std::string out(text);
  EncipherBlock(reinterpret_cast<uint8_t*>(out.data()), static_cast<uint32_t>(out.size()), kHeaderSeedPair);
  return out;
}

}  // namespace

TDataFile::TDataFile(TDataFileOwner* owner) : owner_(owner), slab_(this) {
  budget_ = owner_ != nullptr ? owner_->CacheBudget() : nullptr;
  if (budget_) {
    // The caches that share a budget compare how old their objects are when one gives way to
    // another, so their use stamps must come from the same clock.
    cache_.ShareClock(budget_->Clock());
    budget_->Join(*this, &owner_->Session().RecordBufferBytes);
  }
}

// Close does nothing on a file that is not open. The budget is left last, once the records counted
// against it have been dropped.
TDataFile::~TDataFile() {
  Close();
  if (budget_) budget_->Leave(*this);
}

void TDataFile::Raise(uint16_t code) const {
  ErrorContext context;
  if (owner_) {
    context.database = owner_->DatabaseName();
    context.table = owner_->TableName();
  }
  RaiseErrorWithContext(code, context);
}

const TDataSession& TDataFile::Session() const { return owner_->Session(); }

// The smaller of the session's record count and what fits its byte limit: with 1000000 bytes, a
// count of 8192 and records of 300 bytes, 3333 records. Negative options count as zero. Without a
// record size there is nothing to divide by, so the count alone decides.
size_t TDataFile::CacheLimit() const {
  const TDataSession& session = Session();
  size_t count = static_cast<size_t>(std::max(session.RecordBufferCount, 0));
  if (header_.RecordSize == 0) return count;
  return std::min(static_cast<size_t>(std::max(session.RecordBufferBytes, 0)) / header_.RecordSize, count);
}

size_t TDataFile::RecordMemoryBytes() const {
  // A record of the slab also has its place in its block's list of spares.
  return sizeof(TRecord) + TRecord::CapacityFor(header_.RecordSize) + TRecordCache::kEntryBytes + sizeof(TRecord*);
}

void TDataFile::SetCacheLimits() {
  // Records of 300 bytes give 8192 / 300 = 27 per read. A record larger than 8192 bytes gives 0,
  // which is raised to 1 so that a read fetches at least the slot asked for.
  recordsPerRead_ = header_.RecordSize == 0 ? 1 : std::max(kReadAheadBytes / header_.RecordSize, 1);
  cache_.SetCapacity(CacheLimit());
  RecountCache();
}

// The header comes first because its field count sizes the descriptor read, and its record size
// sets the cache limits. A failure after the file was opened closes it again before the error goes
// on, so no half-loaded table stays open. A file already open is not reread.
void TDataFile::Open() {
  if (Opened) return;
  descriptors_.clear();
  try {
    TFileHandler::Open();
    ReadHeader();
    // The count is a 16-bit value taken from the file. Checked here, it keeps the descriptor read
    // to 1024 x 768 = 786432 bytes at most.
    if (header_.FieldCount > kMaxFields) Raise(KORVEL_HEADERCORRUPT);
    ReadDescriptors();
    SetCacheLimits();
  } catch (...) {
    Close();
    throw;
  }
}

// Nothing is written here: changed records, header and descriptors must be flushed by the caller
// beforehand, or the changes are lost.
void TDataFile::Close() {
  if (!Opened) return;
  descriptors_.clear();
  DropCache();
  TFileHandler::Close();
}

// Reads the header's Encrypted flag, which must therefore be set before the call, as CreateTable
// does. The texts are cut to their limits before enciphering. An unencrypted table keeps no
// password, whatever was passed.
void TDataFile::StoreTableTexts(std::string_view password, std::string_view description) {
  password = password.substr(0, kMaxPasswordLength);
  description = description.substr(0, kMaxDescriptionLength);
  if (Encrypted()) {
    header_.Password = CipherHeaderText(password);
    header_.Description = CipherHeaderText(description);
  } else {
    header_.Password.clear();
    header_.Description = std::string(description);
  }
}

std::string TDataFile::HeaderText(const std::string& stored) const {
  return Encrypted() ? CipherHeaderText(stored) : stored;
}

// Builds the header and descriptors in memory and checks the limits before CreateNew, so a refused
// structure creates no file, though the old header and descriptors in memory are replaced by then.
// Both are left marked as changed for WriteHeader and WriteDescriptors.
void TDataFile::CreateTable(uint16_t languageId, uint16_t sortId, uint16_t userMajor, uint16_t userMinor,
                            bool encrypted, std::string_view password, std::string_view description,
                            const std::vector<TFieldDescriptor>& descriptors, uint32_t blobBlockSize) {
  header_ = TDataHeader();
  header_.LanguageId = languageId;
  header_.SortId = sortId;
  header_.UserMajor = userMajor;
  header_.UserMinor = userMinor;
  header_.Encrypted = encrypted ? 1 : 0;
  StoreTableTexts(password, description);
  header_.FieldCount = static_cast<uint16_t>(descriptors.size());
  header_.BlobBlockSize = blobBlockSize;
  descriptors_ = descriptors;
  ++fieldsVersion_;
  int32_t recordSize = kRecordPrefixSize;
  for (const TFieldDescriptor& d : descriptors_) {
    // The counter is raised before the test, so 128 blob fields pass and the 129th raises.
    if (d.FieldType == edtBlob && ++header_.BlobFieldCount > kMaxBlobFields) Raise(KORVEL_BLOBLIMIT);
    // Each stored field takes its physical size and one byte more: fields of 4 and 20 bytes add 5
    // + 21 = 26 to the prefix.
    if (d.IsStored()) recordSize += d.PhysicalSize + 1;
  }
  header_.Version = kDataFormatVersion;
  header_.DeletedHead = 0;
  header_.NextNewSlot = 1;
  header_.LastRecordId = 0;
  // The sum is kept in 32 bits and tested before it is narrowed: 65536 would otherwise become a
  // record size of 0.
  if (recordSize > kMaxRecordSize) Raise(KORVEL_RECTOOBIG);
  header_.RecordSize = static_cast<uint16_t>(recordSize);
  header_.ChangeCounter = 0;
  header_.HeaderDirty = 1;
  descriptorsChanged_ = true;
  CreateNew();
  SetCacheLimits();
}

void TDataFile::CheckVersion() {
  if (header_.Version != kDataFormatVersion) Raise(KORVEL_OLDVERSION);
}

// Replaces the header in memory outright, so changes not yet written are lost. The record size may
// differ afterwards, hence the recount for the budget.
void TDataFile::ReadHeader() {
  uint8_t image[kDataHeaderSize];
  Read(0, image, kDataHeaderSize, false);
  header_ = TDataHeader::LoadFromImage(image);
  header_.HeaderDirty = 0;
  RecountCache();
}

bool TDataFile::HeaderChanged() {
  uint8_t image[kDataHeaderSize];
  Read(0, image, kDataHeaderSize, false);
  return HeaderChangedFrom(image);
}

// Any difference counts, not just a higher counter, since Empty sets it back to 0. Only the header
// is reloaded; on true the caller has to deal with descriptors and cached records itself.
bool TDataFile::HeaderChangedFrom(const uint8_t* image) {
  // Every statement asks: the header is loaded only when another writer changed it.
  if (TDataHeader::ChangeCounterOf(image) == header_.ChangeCounter) return false;
  header_ = TDataHeader::LoadFromImage(image);
  header_.HeaderDirty = 0;
  RecountCache();
  return true;
}

// The counter advances here as well as in MarkChanged, so one change may move it by two (7 to 8,
// then 9 in the file). That is harmless, as readers only test whether it differs.
bool TDataFile::WriteHeader(bool force) {
  if (!force && !HeaderDirty()) return false;
  ++header_.ChangeCounter;
  header_.EngineVersion = EngineVersionNumber();
  header_.LastWriteTime = NowDateTime() - kDateDelta;
  uint8_t image[kDataHeaderSize];
  header_.SaveToImage(image);
  try {
    WriteTableBytes(owner_->WriteSink(), *this, 0, image, kDataHeaderSize);
  } catch (...) {
    // The file keeps its old counter, and so must the table: its next change check
    // would otherwise take its own unwritten header for another writer's and reload
    // the old one under the changes still to be written.
    --header_.ChangeCounter;
    throw;
  }
  // Reached only after the write succeeded; a failed one leaves the dirty flag as it was, so a
  // header that was dirty is still written next time.
  owner_->MarkWrittenTo();
  header_.HeaderDirty = 0;
  return true;
}

void TDataFile::MarkChanged() {
  ++header_.ChangeCounter;
  header_.HeaderDirty = 1;
  owner_->MarkWrittenTo();
}

// The header is only reset in memory and marked dirty; the caller still has to write it.
// Descriptors and the last blob identifier stay as they are.
void TDataFile::Empty(bool privately) {
  // A private file keeps its length: no slot past the reset counts is read before it
  // is written again.
  if (!privately) CutTableFile(owner_->WriteSink(), *this, HeaderArea(), false, Session().ForceBufferFlush());
  header_.ChangeCounter = 0;
  header_.DeletedHead = 0;
  header_.NextNewSlot = 1;
  header_.LastRecordId = 0;
  header_.HeaderDirty = 1;
}

void TDataFile::ReadDescriptors() {
  const int32_t bytes = kFieldDescriptorSize * header_.FieldCount;
  ResizeBuffer(bytes, 4096, readBuffer_);
  // A table without fields has nothing to read. The raise comes before the old descriptors are
  // cleared, so they survive a short read.
  if (bytes > 0 && Read(kDataHeaderSize, readBuffer_.data(), bytes, true) < bytes) Raise(KORVEL_READERR);
  // The descriptors are deciphered as one block, matching the single EncipherBlock call in
  // WriteDescriptors; the two must cover the same range.
  if (Encrypted()) DecipherBlock(readBuffer_.data(), bytes, kDataSeedPair);
  descriptors_.clear();
  descriptors_.reserve(header_.FieldCount);
  for (int i = 0; i < header_.FieldCount; ++i)
    descriptors_.push_back(TFieldDescriptor::LoadFromImage(&readBuffer_[i * kFieldDescriptorSize]));
  ++fieldsVersion_;
  descriptorsChanged_ = false;
}

bool TDataFile::WriteDescriptors() {
  if (!descriptorsChanged_) return false;
  const int32_t bytes = kFieldDescriptorSize * static_cast<int32_t>(descriptors_.size());
  ResizeBuffer(bytes, 4096, writeBuffer_);
  for (size_t i = 0; i < descriptors_.size(); ++i)
    descriptors_[i].SaveToImage(&writeBuffer_[i * kFieldDescriptorSize]);
  if (Encrypted()) EncipherBlock(writeBuffer_.data(), bytes, kDataSeedPair);
  WriteTableBytes(owner_->WriteSink(), *this, kDataHeaderSize, writeBuffer_.data(), bytes);
  if (Session().ForceBufferFlush()) Flush();
  // Cleared last, so that a write or flush that throws leaves the descriptors marked for another
  // try.
  descriptorsChanged_ = false;
  return true;
}

void TDataFile::GetHeader(uint8_t* image) const { header_.SaveToImage(image); }

void TDataFile::SetLastAutoInc(uint32_t value) {
  // An unchanged value leaves the header clean and spares a header write.
  if (header_.LastRecordId == value) return;
  header_.LastRecordId = value;
  header_.HeaderDirty = 1;
}

std::string TDataFile::GetDescription() const { return HeaderText(header_.Description); }

std::string TDataFile::GetPassword() const { return Encrypted() ? HeaderText(header_.Password) : std::string(); }

void TDataFile::SetTableInfo(std::string_view password, std::string_view description, uint16_t userMajor,
                             uint16_t userMinor, uint32_t lastAutoInc) {
  StoreTableTexts(password, description);
  header_.UserMajor = userMajor;
  header_.UserMinor = userMinor;
  header_.LastRecordId = lastAutoInc;
  header_.HeaderDirty = 1;
}

// Identifiers and auto-increment values share this counter. The test also catches a larger value
// set through SetLastAutoInc, and 0 is never handed out. The header is marked dirty because a
// counter left unwritten would give the same identifiers again after a reload.
uint32_t TDataFile::NextRecordId() {
  if (header_.LastRecordId >= kLastIdentifier) header_.LastRecordId = 0;
  ++header_.LastRecordId;
  header_.HeaderDirty = 1;
  return header_.LastRecordId;
}

uint32_t TDataFile::NextBlobIdentifier() {
  if (header_.LastBlobId >= kLastIdentifier) header_.LastBlobId = 0;
  ++header_.LastBlobId;
  header_.HeaderDirty = 1;
  return header_.LastBlobId;
}

void TDataFile::TakeRemoteHeader(const TDataHeader& header, std::vector<TFieldDescriptor> descriptors) {
  header_ = header;
  descriptors_ = std::move(descriptors);
  ++fieldsVersion_;
  RecountCache();
}

void TDataFile::SetRemoteCounts(int32_t slotCount, uint32_t lastAutoInc, double lastWriteTime) {
  // The header holds the next slot, not the count: 5 slots give 6, and RecordCount returns 5
  // again.
  header_.NextNewSlot = slotCount + 1;
  header_.LastRecordId = lastAutoInc;
  header_.LastWriteTime = lastWriteTime - kDateDelta;
}

// A position out of range gives a default descriptor instead of an error, and ListPosition is not
// filled in as the lookups by number and name do.
TFieldDescriptor TDataFile::FieldDescByPosition(int position) const {
  if (position < 1 || position > static_cast<int>(descriptors_.size())) return TFieldDescriptor();
  return descriptors_[position - 1];
}

// The pointer leads into the descriptor list and must not be kept across calls that replace it,
// such as ReadDescriptors or TakeRemoteHeader.
const TFieldDescriptor* TDataFile::FieldByNumber(uint16_t fieldNo) const {
  for (const TFieldDescriptor& field : descriptors_) {
    if (field.FieldNo == fieldNo) return &field;
  }
  return nullptr;
}

// The first match wins; without one, the caller's descriptor is left untouched.
bool TDataFile::FieldDescByNumber(uint16_t fieldNo, TFieldDescriptor& out) const {
  for (size_t i = 0; i < descriptors_.size(); ++i) {
    if (descriptors_[i].FieldNo != fieldNo) continue;
    out = descriptors_[i];
    out.ListPosition = static_cast<uint16_t>(i + 1);
    return true;
  }
  return false;
}

// Positions count from 1, so 0 means not found. Names are compared as GBK text because the second
// byte of a character can equal an ASCII letter, and folding case byte by byte could make
// different characters match.
int TDataFile::FieldPosition(std::string_view name) const {
  for (size_t i = 0; i < descriptors_.size(); ++i)
    if (platform::GbkSameTextIgnoreAsciiCase(descriptors_[i].Name, name)) return static_cast<int>(i + 1);
  return 0;
}

bool TDataFile::FieldDescByName(std::string_view name, TFieldDescriptor& out) const {
  int position = FieldPosition(name);
  if (position == 0) return false;
  out = descriptors_[position - 1];
  out.ListPosition = static_cast<uint16_t>(position);
  return true;
}

// Copies only what leaves the record layout alone: the field type and physical size keep their
// values, so existing records stay readable. A position out of range is ignored.
void TDataFile::SetFieldInfo(int position, const TFieldDescriptor& descriptor) {
  if (position < 1 || position > static_cast<int>(descriptors_.size())) return;
  ++fieldsVersion_;
  TFieldDescriptor& d = descriptors_[position - 1];
  d.FieldNo = descriptor.FieldNo;
  d.Name = descriptor.Name;
  d.SubType = descriptor.SubType;
  d.Description = descriptor.Description;
  d.Required = descriptor.Required;
  d.MinValue = descriptor.MinValue;
  d.MaxValue = descriptor.MaxValue;
  d.DefaultValue = descriptor.DefaultValue;
  descriptorsChanged_ = true;
}

// Works in place on exactly one record, so a slot can be read or written without its neighbours.
// The buffer must hold RecordSize bytes.
void TDataFile::EncipherRecord(uint8_t* bytes) const {
  if (Encrypted()) EncipherBlock(bytes, header_.RecordSize, kDataSeedPair);
}

void TDataFile::DecipherRecord(uint8_t* bytes) const {
  if (Encrypted()) DecipherBlock(bytes, header_.RecordSize, kDataSeedPair);
}

}  // namespace korvel
