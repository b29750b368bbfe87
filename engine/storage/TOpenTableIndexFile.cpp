#include "engine/storage/TOpenTableIndexFile.h"

#include "engine/storage/TDataTable.h"
#include "engine/storage/TOpenTableDataFile.h"
#include "engine/storage/TTableDefinition.h"

namespace korvel {

static_assert(TIndexFile::kChangeCounterBytes <= kMostHeaderCheckBytes);

TOpenTableIndexFile::TOpenTableIndexFile(TDataTable& table)
    : TOpenTableFileOwner(table), file_(*this) {}

TIndexHandle& TOpenTableIndexFile::Handle(uint8_t number) {
  std::unique_ptr<TIndexHandle>& handle = handles_.at(number);
  if (!handle) handle = std::make_unique<TIndexHandle>(file_, number);
  handle->Refresh(static_cast<TOpenTableDataFile&>(table_.DataFile()).File());
  return *handle;
}

bool TOpenTableIndexFile::Encrypted() const { return table_.DataFile().Encrypted(); }

// Inside a transaction the pages must stay in the cache as they do under the write
// lock: a full cache grows instead of writing dirty pages, which only the commit may
// write (a rollback forgets them).
bool TOpenTableIndexFile::HoldsWriteLock() const { return table_.WriteLocked() || inTransaction_; }

void TOpenTableIndexFile::CreateFromDefinition(const TTableDefinition& definition) {
  file_.CreateNew();
  const TIndexFieldCatalog& fields = table_.DataFile().FieldCatalog();
  file_.Header.SetPrimaryIndex(definition.PrimaryIndex, fields);
  for (const TIndexDescriptor& descriptor : definition.SecondaryIndexes) {
    file_.Header.AddSecondaryIndex(descriptor, fields);
  }
  if (definition.TextIndex.FieldCount > 0) file_.Header.SetTextIndexFields(definition.TextIndex);
  file_.WriteHeader(true);
}

void TOpenTableIndexFile::CreateEmpty() {
  file_.CreateNew();
  file_.WriteHeader(true);
}

void TOpenTableIndexFile::Truncate(bool privately) {
  ForgetGatheredKeys();
  file_.DropPages(false);
  file_.Empty(privately);
  if (!privately) file_.WriteHeader(true);
}

int32_t TOpenTableIndexFile::ChangeCounter() const { return file_.Header.ChangeCounter(); }

bool TOpenTableIndexFile::RefreshHeaderFrom(const uint8_t* bytes) {
  if (!(bytes ? file_.RefreshHeaderFrom(bytes) : file_.RefreshHeader())) return false;
  ForgetGatheredKeys();
  file_.DropPages(false);
  return true;
}

void TOpenTableIndexFile::ReloadHeader() { file_.ReadHeader(); }

void TOpenTableIndexFile::MarkHeaderChanged() { file_.TouchHeader(); }

namespace {

// The table's own transaction, which holds it: no page request needs to start again.
class THeldTableCheck final : public TIndexFileCursor {
 public:
  bool ResyncIfChanged() override { return false; }
};

}  // namespace

// Keys that handles gathered inside a transaction are part of its changes: they go
// into the tree before its commit writes the pages (while the transaction's pages can
// still spill), and are dropped with the cached pages.
void TOpenTableIndexFile::TakeGatheredKeys() {
  THeldTableCheck check;
  for (const std::unique_ptr<TIndexHandle>& handle : handles_) {
    if (handle) handle->TakeGatheredKeys(check);
  }
}

void TOpenTableIndexFile::ForgetGatheredKeys() {
  for (const std::unique_ptr<TIndexHandle>& handle : handles_) {
    if (handle) handle->ForgetGatheredKeys();
  }
}

bool TOpenTableIndexFile::WriteBuffers(bool trim, bool forceHeader) {
  bool wrote = file_.FlushPagesAndHeader(forceHeader);
  if (trim) file_.TrimPageCache();
  return wrote;
}

void TOpenTableIndexFile::DropCache(bool trim) {
  ForgetGatheredKeys();
  file_.DropPages(false);
  if (trim) file_.TrimPageCache();
}

}  // namespace korvel
