/*
 * Carries the table's calls over to one TBlobFile, dropping the cached blocks when the file is
 * emptied or its header has changed, and answers the file's questions from the table.
 */
#include "engine/storage/TOpenTableBlobFile.h"

#include "engine/storage/TDataTable.h"

namespace korvel {

static_assert(kBlobHeaderSize <= kMostHeaderCheckBytes);

TOpenTableBlobFile::TOpenTableBlobFile(TDataTable& table)
    : TOpenTableFileOwner(table), file_(*this) {}

bool TOpenTableBlobFile::HasBlobFields() const { return table_.HasBlobFields(); }
bool TOpenTableBlobFile::Encrypted() const { return table_.DataFile().Encrypted(); }
bool TOpenTableBlobFile::HoldsWriteLock() const { return table_.WriteLocked(); }

void TOpenTableBlobFile::CreateFromDefinition(const TTableDefinition&) {
  file_.CreateNew();
  file_.WriteHeader(true);
}

void TOpenTableBlobFile::Truncate(bool privately) {
  file_.DropBlocks();
  file_.Empty(privately);
  // A private truncation ends with the header unwritten; otherwise it is forced out at once.
  if (!privately) file_.WriteHeader(true);
}

bool TOpenTableBlobFile::RefreshHeaderFrom(const uint8_t* bytes) {
  // Null `bytes` selects the check without a supplied image; on false the cached blocks stay.
  if (!(bytes ? file_.RefreshHeaderFrom(bytes) : file_.RefreshHeader())) return false;
  file_.DropBlocks();
  return true;
}

bool TOpenTableBlobFile::WriteBuffers(bool trim, bool forceHeader) {
  bool wrote = file_.FlushBlocks();
  // The call stands left of `||` so that it runs even when blocks were written.
  wrote = file_.WriteHeader(forceHeader) || wrote;
  if (trim) file_.TrimBlockCache();
  return wrote;
}

void TOpenTableBlobFile::DropCache(bool trim) {
  file_.DropBlocks();
  if (trim) file_.TrimBlockCache();
}

}  // namespace korvel
