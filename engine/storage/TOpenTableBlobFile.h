/*
 * Lets a table create, empty, refresh and flush its blob file through TTableBlobFile, while the
 * TBlobFile inside asks back through the privately inherited owner base. Calls go down to `file_`;
 * questions about locks, encryption and blob fields come back up to the table.
 */
#pragma once
// The blob file of an open table: TBlobFile as the table drives it, and the table as
// the blob file's owner.

#include "engine/storage/TBlobFile.h"
#include "engine/storage/TBlobFileOwner.h"
#include "engine/storage/TOpenTableFileOwner.h"
#include "engine/storage/TTableFile.h"

namespace korvel {

class TOpenTableBlobFile : public TTableBlobFile, private TOpenTableFileOwner<TBlobFileOwner> {
 public:
  explicit TOpenTableBlobFile(TDataTable& table);

  TBlobFile& File() { return file_; }
  TBlobFile* BlockFile() override { return &file_; }

  TFileHandler& Handler() override { return file_; }
  void CreateFromDefinition(const TTableDefinition& definition) override;
  void Truncate(bool privately) override;
  int32_t ChangeCounter() const override { return file_.ChangeCounter(); }
  bool RefreshHeaderFrom(const uint8_t* bytes) override;
  int32_t HeaderCheckBytes() const override { return kBlobHeaderSize; }
  void ReloadHeader() override { file_.ReadHeader(); }
  void MarkHeaderChanged() override { file_.TouchHeader(); }
  bool WriteBuffers(bool trim, bool forceHeader) override;
  void DropCache(bool trim) override;
  void SetInTransaction(bool value) override { file_.SetInTransaction(value); }
  void SetBlockSize(uint32_t blockSize) override { file_.SetBlockSize(blockSize); }

 private:
  bool HasBlobFields() const override;
  bool Encrypted() const override;
  bool HoldsWriteLock() const override;

  // Bases are constructed before members, so `table_` is already bound when the constructor hands
  // `*this` to this file as its owner.
  TBlobFile file_;
};

}  // namespace korvel
