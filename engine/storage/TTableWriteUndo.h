#pragma once
// TTableWriteUndo: the write sink of a table without a rollback journal (an in-memory or
// temporary table: no other process reads it, and it goes with its process) while its
// part of a directory's commit is written. Before each write it keeps in memory the old
// bytes the write overwrites, and each file's length before its first change, then hands
// the write on; PutBack writes them back when another table of the same commit fails.
// What it keeps is what the commit overwrites, never a copy of the whole files: appends,
// a commit's commonest write, cost one length.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/storage/TTableJournal.h"
#include "engine/storage/TTableWriteSink.h"

namespace korvel {

class TTableWriteUndo : public TTableWriteSink {
 public:
  // Keeps what the writes of `files` (data, index, blob; a null or closed one is left
  // alone) overwrite from here on, and hands every write on to `next`.
  void Start(TTableWriteSink& next, const std::array<TFileHandler*, kJournalFileCount>& files);
  bool Active() const { return next_ != nullptr; }
  // What was kept is forgotten: the writes stay.
  void End();
  // Writes back what the writes since Start overwrote and gives each file its length of
  // then, then ends; raises when a write fails (what is left is forgotten all the same).
  void PutBack();

  void Write(TFileHandler& file, int64_t offset, std::span<const uint8_t> bytes) override;
  void SetLength(TFileHandler& file, int64_t length) override;
  void Saw(TFileHandler& file, int64_t offset, std::span<const uint8_t> bytes) override;

 private:
  struct TOldBytes {
    int file;
    int64_t offset;
    std::vector<uint8_t> bytes;
  };
  // The file's number among the table's; -1 for any other file.
  int FileNumber(const TFileHandler& file) const;
  // The file's length now; the first call for a file keeps it as its length at Start.
  int64_t LengthNow(int number);
  // Keeps the bytes of [offset, end) that lie before the file's end now.
  void KeepOldBytes(int number, int64_t offset, int64_t end);

  TTableWriteSink* next_ = nullptr;
  std::array<TFileHandler*, kJournalFileCount> files_{};
  std::array<int64_t, kJournalFileCount> startLength_{};
  std::array<int64_t, kJournalFileCount> length_{};
  std::array<bool, kJournalFileCount> lengthKnown_{};
  std::vector<TOldBytes> kept_;
};

}  // namespace korvel
