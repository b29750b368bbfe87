// The index file as a file: opening, closing, the header page on disk, emptying, and
// the temporary file of temporary indexes.

#include "engine/storage/TIndexFile.h"

#include "engine/base/EngineErrors.h"
#include "engine/base/TFileAccess.h"
#include "engine/base/EngineTempFileName.h"
#include "engine/base/TableCipher.h"
#include "engine/storage/TDataSession.h"

namespace korvel {

TIndexFile::TIndexFile(TIndexFileOwner& owner) : owner_(owner) {
  Header.SetErrorContext(owner.TableName(), owner.DatabaseName());
}

TIndexFile::~TIndexFile() { TIndexFile::Close(); }

void TIndexFile::RaiseIndexFileError(uint16_t code) const {
  RaiseErrorWithContext(code, "", "", owner_.DatabaseName(), owner_.TableName(), "", "", "");
}

void TIndexFile::Open() {
  if (Opened) return;
  TFileHandler::Open();
  ReadHeader();
  if (Header.SecondaryCount() > kIndexSlots - 1) RaiseIndexFileError(KORVEL_HEADERCORRUPT);
  ResetCaches();
}

void TIndexFile::Close() {
  if (!Opened) return;
  DropTemporaryIndexes();
  DropPages(true);
  DropPages(false);
  TFileHandler::Close();
}

void TIndexFile::CreateNew() {
  TFileHandler::CreateNew();
  Header.InitializeNew();
  ResetCaches();
}

void TIndexFile::ResetCaches() {
  for (TIndexPageCache& cache : caches_) {
    cache.DropAll(pool_);
    cache.SetCapacity(ConfiguredCachePages());
  }
}

int TIndexFile::ConfiguredCachePages() const { return owner_.Session().RecordBufferBytes / 8192; }

// ---- header page --------------------------------------------------------------------

void TIndexFile::ReadHeader() {
  {
    TFileAccess access(*this);
    Seek(0, 0);
    Read(transfer_.data(), kIndexPageSize, false);
  }
  if (owner_.Encrypted()) DecipherBlock(transfer_.data(), kIndexPageSize, kDataSeedPair);
  Header.TakeImage(transfer_.data());
}

bool TIndexFile::RefreshHeader() {
  {
    TFileAccess access(*this);
    Seek(0, 0);
    Read(transfer_.data(), kIndexPageSize, false);
  }
  if (owner_.Encrypted()) DecipherBlock(transfer_.data(), kIndexPageSize, kDataSeedPair);
  TIndexHeader read;
  read.TakeImage(transfer_.data());
  if (read.ChangeCounter() == Header.ChangeCounter()) return false;
  Header.TakeImage(transfer_.data());
  return true;
}

void TIndexFile::HeaderImageForDisk(uint8_t* image) {
  Header.BumpChangeCounter();
  Header.ImageForDisk(image);
  if (owner_.Encrypted()) EncipherBlock(image, kIndexPageSize, kDataSeedPair);
}

bool TIndexFile::WriteHeader(bool force) {
  if (!force && !Header.Changed()) return false;
  uint8_t image[kIndexPageSize];
  HeaderImageForDisk(image);
  {
    TFileAccess access(*this);
    Seek(0, 0);
    Write(image, kIndexPageSize);
  }
  owner_.MarkWrittenTo();
  Header.ClearChanged();
  return true;
}

void TIndexFile::TouchHeader() {
  Header.BumpChangeCounter();
  Header.MarkChanged();
  owner_.MarkWrittenTo();
}

void TIndexFile::Empty() {
  {
    TFileAccess access(*this);
    Seek(0, kIndexPageSize);
    Write(nullptr, 0);
  }
  if (owner_.Session().ForceBufferFlush()) Flush();
  Header.ResetPages();
}

// ---- temporary indexes ------------------------------------------------------------

int TIndexFile::AddSecondaryIndex(const TIndexDescriptor& descriptor,
                                  const TIndexFieldCatalog& fields) {
  // Pages still cached for the slot belong to the index file (an index removed from
  // it, or the free pages it left): they reach the file before the slot's cache is
  // emptied, or the file would lose them, free-list links included.
  const int firstFree = Header.SecondaryCount() + 1;
  if (firstFree < kIndexSlots) {
    std::vector<TPage*> dirty;
    caches_[firstFree].CollectDirty(dirty);
    WriteDirtyPages(*this, dirty);
  }
  int slot = Header.AddSecondaryIndex(descriptor, fields);
  if (descriptor.Temporary && !temporaryFile_) {
    auto file = std::make_unique<TFileHandler>();
    file->Path = NewTempFileName(owner_.Session().GetPrivateDir(), ".IDX", InMemory);
    file->InMemory = InMemory;
    file->Temporary = true;
    file->CreateNew();
    temporaryFile_ = std::move(file);
    temporaryPageCounter_ = 1;
  }
  caches_[slot].DropAll(pool_);
  return slot;
}

void TIndexFile::DropTemporaryIndexes() {
  // Their pages go first: the slots may take other indexes later.
  DropPages(true);
  Header.DropTemporaryDescriptors();
  if (temporaryFile_) {
    temporaryFile_->Close();
    if (temporaryFile_->Exists()) temporaryFile_->Delete();
    temporaryFile_.reset();
  }
  temporaryPageCounter_ = 1;
}

}  // namespace korvel
