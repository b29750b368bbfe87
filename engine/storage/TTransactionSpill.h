#pragma once
// TTransactionSpill: where a table in a transaction puts the dirty records, index
// pages and blob blocks that its caches can no longer hold. A transaction keeps every
// change away from the table files until its commit, so that a rollback can forget
// them; without a place of their own, a large transaction would hold all of them in
// memory. Once a file's cache holds more than the transaction bound, its least
// recently used dirty objects go, as the images the table file would receive, to a
// private side file beside the table ("<name>.TXS"), and come back from there when
// they are used again.
//
// The commit writes the images into the table files with the objects still cached,
// through the rollback journal like any flush; a rollback forgets them. The side file
// exists only while a transaction has spilled something and goes with the
// transaction's end. It never holds committed data, so one left behind by a killed
// process is removed by the next open of the table.
//
// Each file's images have one size (the record size, the page size, the block size)
// and take slots of the side file, given out in extents of several slots at its end;
// an object that is spilled again takes its old slot.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/base/TFileHandler.h"
#include "engine/storage/TNumberedCache.h"
#include "engine/storage/TTableJournal.h"

namespace korvel {

// How many bytes of objects one file's cache may hold in a transaction before its
// oldest dirty ones are spilled. Tests lower it so that a small transaction spills;
// 0 restores the engine's own bound.
size_t TransactionCacheBytes();
void SetTransactionCacheBytes(size_t bytes);

class TTransactionSpill {
 public:
  TTransactionSpill() = default;
  ~TTransactionSpill() { End(); }
  TTransactionSpill(const TTransactionSpill&) = delete;
  TTransactionSpill& operator=(const TTransactionSpill&) = delete;

  // The side file's path (Windows form).
  void SetPath(std::string path) { path_ = std::move(path); }
  // While set (the table is in a transaction), the caches spill instead of growing
  // past the bound.
  void SetAccepting(bool value) { accepting_ = value; }
  // A cache of the file holding `cachedBytes` is to spill rather than grow.
  bool ShouldSpill(size_t cachedBytes) const { return accepting_ && cachedBytes >= TransactionCacheBytes(); }
  // How many objects of `imageSize` bytes one spill moves: a quarter of the bound, at
  // most 1 MiB, at least one.
  static size_t BatchCount(size_t imageSize);

  // Writes the images of the objects `numbers` (in that order, `imageSize` bytes each,
  // one after the other in `images`) to the side file. Raises the engine error of a
  // failed create or write; the images then count as not spilled.
  void Put(TJournalFile file, std::span<const int32_t> numbers, std::span<const uint8_t> images, uint32_t imageSize);
  // The side file holds the current image of the object.
  bool Holds(TJournalFile file, int32_t number) const;
  bool HoldsAny(TJournalFile file) const { return held_[file] > 0; }
  // Reads the object's image back into `image` (its size); the cache holds the object
  // from now on. False when it is not spilled; raises the engine error of a failed read.
  bool TakeBack(TJournalFile file, int32_t number, std::span<uint8_t> image);
  // Hands every image of the file to `write` in runs of consecutive numbers, ascending,
  // each run at most 1 MiB; the file then holds none of them. When a read or `write`
  // fails, the images stay.
  void WriteOut(TJournalFile file, const std::function<void(int32_t first, std::span<const uint8_t> run)>& write);
  // The file's images are forgotten (its cache was dropped).
  void Forget(TJournalFile file);
  // Forgets everything, closes the side file and removes it; when something was
  // spilled, the heap's free pages go back to the system. Never raises: a side file
  // that cannot be removed now is removed by the table's next open.
  void End() noexcept;
  // Before a table is opened: removes a side file that no running transaction holds
  // (a killed process left it). Never raises.
  static void RemoveLeftBehind(const std::string& path) noexcept;

 private:
  // Per number: 0 when never spilled, else the slot + 1, with kCurrent set while the
  // side file holds the object's current image.
  static constexpr uint32_t kCurrent = 0x80000000u;
  struct FileSlots {
    std::vector<uint32_t> byNumber;
    std::vector<int64_t> extents;  // side-file offset of each extent of slots
    uint32_t imageSize = 0;
    uint32_t slotCount = 0;
  };

  int64_t SlotOffset(const FileSlots& slots, uint32_t slot) const;
  uint32_t NewSlot(FileSlots& slots);
  void OpenFile();

  std::string path_;
  bool accepting_ = false;
  std::unique_ptr<TFileHandler> file_;
  int64_t end_ = 0;  // where the next extent begins
  std::array<FileSlots, kJournalFileCount> slots_;
  std::array<size_t, kJournalFileCount> held_{};
  std::vector<uint8_t> buffer_;
};

// Makes room in a transaction's cache: up to a batch of its least recently used dirty,
// unpinned objects go to the spill as the images `save` makes of them (`imageSize`
// bytes each) and leave the cache. Returns the objects taken out, for reuse;
// none when nothing could be spilled.
template <typename T, typename Traits, typename Owned, typename Save>
std::vector<Owned> SpillOldest(TNumberedCache<T, Traits, Owned>& cache, TTransactionSpill& spill, TJournalFile file,
                               uint32_t imageSize, Save save) {
  std::vector<T*> objects = cache.OldestDirty(TTransactionSpill::BatchCount(imageSize));
  std::vector<Owned> taken;
  if (objects.empty()) return taken;
  TNumberedCache<T, Traits, Owned>::SortByNumber(objects);
  std::vector<int32_t> numbers;
  std::vector<uint8_t> images(objects.size() * imageSize);
  for (size_t i = 0; i < objects.size(); ++i) {
    numbers.push_back(Traits::Number(*objects[i]));
    save(*objects[i], images.data() + i * imageSize);
  }
  spill.Put(file, numbers, images, imageSize);
  for (T* object : objects) taken.push_back(cache.Remove(object));
  return taken;
}

}  // namespace korvel
