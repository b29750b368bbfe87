#pragma once
// The index file of an open table: TIndexFile as the table drives it, and the table as
// the index file's owner.

#include <array>
#include <memory>

#include "engine/storage/TIndexFile.h"
#include "engine/storage/TIndexHandle.h"
#include "engine/storage/TOpenTableFileOwner.h"
#include "engine/storage/TTableFile.h"

namespace korvel {

class TOpenTableIndexFile : public TTableIndexFile, private TOpenTableFileOwner<TIndexFileOwner> {
 public:
  explicit TOpenTableIndexFile(TDataTable& table);

  TIndexFile& File() { return file_; }
  // The handle of index `number` (0 to 32), its key order up to date.
  TIndexHandle& Handle(uint8_t number);

  TFileHandler& Handler() override { return file_; }
  void CreateFromDefinition(const TTableDefinition& definition) override;
  void CreateEmpty() override;
  void Truncate(bool privately) override;
  int32_t ChangeCounter() const override;
  bool RefreshHeaderFrom(const uint8_t* bytes) override;
  int32_t HeaderCheckBytes() const override { return TIndexFile::kChangeCounterBytes; }
  void ReloadHeader() override;
  void MarkHeaderChanged() override;
  bool WriteBuffers(bool trim, bool forceHeader) override;
  void DropCache(bool trim) override;
  void SetInTransaction(bool value) override { inTransaction_ = value; }
  bool RecordOrder() const override { return file_.Header.RecordOrder(); }
  void TakeGatheredKeys() override;

 private:
  void ForgetGatheredKeys();
  bool HoldsWriteLock() const override;
  bool Encrypted() const override;

  bool inTransaction_ = false;
  TIndexFile file_;
  std::array<std::unique_ptr<TIndexHandle>, kIndexSlots> handles_;
};

}  // namespace korvel
