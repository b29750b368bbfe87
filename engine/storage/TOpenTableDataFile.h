/*
 * Joins three roles in one object: the table drives the file through TTableDataFile, the TDataFile
 * inside asks its owner about locks and order, and index definitions look up their fields here.
 * The last two bases are private, so outsiders reach the catalog only through FieldCatalog.
 */
#pragma once
// The data file of an open table: TDataFile as the table drives it, and the table as
// the data file's owner.

#include "engine/storage/TDataFile.h"
#include "engine/storage/TIndexHeader.h"
#include "engine/storage/TOpenTableFileOwner.h"
#include "engine/storage/TTableFile.h"

namespace korvel {

class TOpenTableDataFile : public TTableDataFile,
                           private TOpenTableFileOwner<TDataFileOwner>,
                           private TIndexFieldCatalog {
 public:
  explicit TOpenTableDataFile(TDataTable& table);

  TDataFile& File() { return file_; }

  TFileHandler& Handler() override { return file_; }
  void CreateFromDefinition(const TTableDefinition& definition) override;
  void Truncate(bool privately) override;
  int32_t ChangeCounter() const override { return file_.Header().ChangeCounter; }
  bool RefreshHeaderFrom(const uint8_t* bytes) override;
  int32_t HeaderCheckBytes() const override { return kDataHeaderSize; }
  void ReloadHeader() override { file_.ReadHeader(); }
  void MarkHeaderChanged() override { file_.MarkChanged(); }
  bool WriteBuffers(bool trim, bool forceHeader) override;
  void DropCache(bool trim) override;
  void SetInTransaction(bool value) override { inTransaction_ = value; }

  bool Encrypted() const override { return file_.Encrypted(); }
  // TOpenTableIndexFile::CreateFromDefinition passes this catalog on while adding its indexes, so
  // the data file needs its field descriptors by then.
  const TIndexFieldCatalog& FieldCatalog() const override { return *this; }
  uint16_t BlobFieldCount() const override { return file_.BlobFieldCount(); }
  uint32_t BlobBlockSize() const override { return file_.BlobBlockSize(); }
  int32_t RecordCount() const override { return file_.RecordCount(); }

 private:
  // TDataFileOwner
  bool HeldExclusively() const override;
  bool LockedForTransaction() const override;
  bool KeepsRecordOrder() const override;
  // TIndexFieldCatalog
  bool FindField(uint16_t number, TIndexFieldInfo& field) const override;

  // Kept here rather than passed to `file_`, and declared before it, so it is already false when
  // `file_` is constructed with this owner.
  bool inTransaction_ = false;
  TDataFile file_;
};

}  // namespace korvel
