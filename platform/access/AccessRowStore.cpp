#include "platform/access/AccessRowStore.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace platform::access {
namespace {

// The size of a block of kept bytes; a longer value gets a block of its own.
constexpr size_t kBlockBytes = 64 * 1024;

}  // namespace

// The slot and head arrays keep their room for the next result (until the store goes):
// a result read again, as a query opened again is, fills room whose pages are already
// in memory, without growing the arrays or faulting their pages in again.
void AccessRowStore::Reset(size_t columns) {
  columns_ = columns;
  heads_.clear();
  used_ = 0;
  // The first block stays for the next result's bytes when it is of the usual size.
  if (!blocks_.empty() && blocks_.front().size == kBlockBytes) {
    blocks_.resize(1);
    free_ = blocks_.front().bytes.get();
    freeBytes_ = kBlockBytes;
  } else {
    blocks_.clear();
    free_ = nullptr;
    freeBytes_ = 0;
  }
}

inline const char* AccessRowStore::KeepBytes(const void* bytes, size_t count) {
  if (count == 0) return "";
  if (count > freeBytes_) NewBlock(count);
  char* kept = free_;
  std::memcpy(kept, bytes, count);
  free_ += count;
  freeBytes_ -= count;
  return kept;
}

void AccessRowStore::NewBlock(size_t count) {
  const size_t size = std::max(count, kBlockBytes);
  blocks_.push_back({std::make_unique_for_overwrite<char[]>(size), size});
  free_ = blocks_.back().bytes.get();
  freeBytes_ = size;
}

// Room for one more row's slots at the end. The array grows by half its size at a
// time, not a row at a time: a read of many rows is mostly filling slots in place.
AccessRowStore::Slot* AccessRowStore::NewSlots() {
  const size_t first = used_;
  if (first + columns_ > slots_.size()) GrowSlots();
  used_ += columns_;
  return slots_.data() + first;
}

// A row's slots are found by a 32-bit place: the array never grows past it.
void AccessRowStore::GrowSlots() {
  constexpr size_t kMostSlots = std::numeric_limits<uint32_t>::max();
  if (used_ + columns_ > kMostSlots) throw std::length_error("too many values in one result");
  slots_.resize(std::min(std::max(used_ + columns_, slots_.size() + slots_.size() / 2 + 64), kMostSlots));
}

// Inlined into the loop that reads a row: it runs once a value.
template <typename Unread>
inline void AccessRowStore::SetSlotFromValue(Slot& slot, sqlite3_value* value, const Unread& unreadBlob) {
  const int type = sqlite3_value_type(value);
  switch (type) {
    case SQLITE_INTEGER:
      slot.kind = AccessCell::Integer;
      slot.integer = sqlite3_value_int64(value);
      slot.length = 0;
      return;
    case SQLITE_FLOAT:
      slot.kind = AccessCell::Real;
      slot.real = sqlite3_value_double(value);
      slot.length = 0;
      return;
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      if (unreadBlob()) {
        slot.kind = AccessCell::BlobNotRead;
        slot.integer = 0;
        slot.length = 0;
        return;
      }
      const bool text = type == SQLITE_TEXT;
      const void* data = text ? static_cast<const void*>(sqlite3_value_text(value)) : sqlite3_value_blob(value);
      const size_t size = static_cast<size_t>(sqlite3_value_bytes(value));
      slot.kind = text ? AccessCell::Text : AccessCell::Blob;
      slot.bytes = KeepBytes(data, data ? size : 0);
      slot.length = static_cast<uint32_t>(data ? size : 0);
      return;
    }
    default:
      slot.kind = AccessCell::Null;
      slot.integer = 0;
      slot.length = 0;
      return;
  }
}

void AccessRowStore::AppendFromStatement(sqlite3_stmt* statement, const std::vector<bool>& unreadBlobs, bool withRowId,
                                         int32_t id) {
  const uint32_t first = static_cast<uint32_t>(used_);
  Slot* slots = NewSlots();
  const int columns = static_cast<int>(columns_);
  for (int i = 0; i < columns; ++i)
    SetSlotFromValue(slots[i], sqlite3_column_value(statement, i), [&] { return unreadBlobs[static_cast<size_t>(i)]; });
  const int64_t rowid = withRowId ? sqlite3_column_int64(statement, columns) : 0;
  heads_.push_back({id, first, rowid});
}

void AccessRowStore::SetFromStatement(size_t row, size_t column, sqlite3_stmt* statement, int statementColumn,
                                      bool unreadBlob) {
  SetSlotFromValue(slots_[heads_[row].first + column], sqlite3_column_value(statement, statementColumn),
                   [unreadBlob] { return unreadBlob; });
}

void AccessRowStore::Set(size_t row, size_t column, const AccessCellView& cell) {
  Slot& slot = slots_[heads_[row].first + column];
  slot.kind = cell.kind;
  slot.length = 0;
  switch (cell.kind) {
    case AccessCell::Integer: slot.integer = cell.integer; break;
    case AccessCell::Real: slot.real = cell.real; break;
    case AccessCell::Text:
    case AccessCell::Blob:
      slot.bytes = KeepBytes(cell.bytes.data(), cell.bytes.size());
      slot.length = static_cast<uint32_t>(cell.bytes.size());
      break;
    default: slot.integer = 0; break;
  }
}

size_t AccessRowStore::Insert(size_t at, int32_t id, int64_t rowid) {
  const uint32_t first = static_cast<uint32_t>(used_);
  Slot* slots = NewSlots();
  for (size_t i = 0; i < columns_; ++i) {
    slots[i].kind = AccessCell::Null;
    slots[i].integer = 0;
    slots[i].length = 0;
  }
  heads_.insert(heads_.begin() + static_cast<std::ptrdiff_t>(at), Head{id, first, rowid});
  return at;
}

// The slots of the row are given back when they are the last ones (a row just
// inserted, as a refused insert's); others stay unused until the rows are read again.
void AccessRowStore::Erase(size_t row) {
  if (heads_[row].first + columns_ == used_) used_ -= columns_;
  heads_.erase(heads_.begin() + static_cast<std::ptrdiff_t>(row));
}

int AccessRowStore::IndexOfId(int32_t id, bool idsAscending) const {
  if (idsAscending) {
    const auto at =
        std::lower_bound(heads_.begin(), heads_.end(), id, [](const Head& head, int32_t wanted) { return head.id < wanted; });
    return at != heads_.end() && at->id == id ? static_cast<int>(at - heads_.begin()) : -1;
  }
  for (size_t i = 0; i < heads_.size(); ++i)
    if (heads_[i].id == id) return static_cast<int>(i);
  return -1;
}

}  // namespace platform::access
