#include "platform/access/AccessRowStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "platform/access/SqliteStatement.h"

namespace platform::access {
namespace {

// The size of a block of kept bytes; a longer value gets a block of its own.
constexpr size_t kBlockBytes = 64 * 1024;
// The slot runs a store keeps for its next result when it is emptied (3,840 slots): a
// query opened again and again for a row or two makes no new runs. The larger ones go
// back to the runs waiting for any store's next result.
constexpr size_t kKeptRuns = 4;
// The most room the waiting runs take. A result read again (a table closed after many
// rows were added, and opened again) then fills the pages the last one used, instead
// of memory the system must hand out and clear page by page once more.
constexpr size_t kWaitingBytes = 32 * 1024 * 1024;

}  // namespace

// The runs given back and not yet taken, by size; shared by every store (queries of
// several threads among them).
struct AccessRowStore::WaitingRuns {
  std::mutex mutex;
  std::vector<std::vector<Run>> bySize;
  size_t bytes = 0;

  static WaitingRuns& Shared() {
    static WaitingRuns* const waiting = new WaitingRuns;  // never destroyed: a store may outlive statics
    return *waiting;
  }
};

AccessRowStore::~AccessRowStore() { GiveBackRuns(runs_, 0); }

AccessRowStore::Run AccessRowStore::TakeRun(size_t run) {
  if (run >= kKeptRuns) {
    WaitingRuns& waiting = WaitingRuns::Shared();
    const std::lock_guard lock(waiting.mutex);
    if (run < waiting.bySize.size() && !waiting.bySize[run].empty()) {
      Run taken = std::move(waiting.bySize[run].back());
      waiting.bySize[run].pop_back();
      waiting.bytes -= (kFirstRun << run) * sizeof(Slot);
      return taken;
    }
  }
  return std::make_unique_for_overwrite<Slot[]>(kFirstRun << run);
}

void AccessRowStore::GiveBackRuns(std::vector<Run>& runs, size_t from) {
  if (runs.size() <= from) return;
  WaitingRuns& waiting = WaitingRuns::Shared();
  const std::lock_guard lock(waiting.mutex);
  for (size_t run = std::max(from, kKeptRuns); run < runs.size(); ++run) {
    const size_t bytes = (kFirstRun << run) * sizeof(Slot);
    if (!runs[run] || waiting.bytes + bytes > kWaitingBytes) continue;
    if (waiting.bySize.size() <= run) waiting.bySize.resize(run + 1);
    waiting.bySize[run].push_back(std::move(runs[run]));
    waiting.bytes += bytes;
  }
  runs.resize(from);
}

void AccessRowStore::Reset(size_t columns) {
  columns_ = columns;
  heads_.clear();
  used_ = 0;
  runEnd_ = 0;
  if (runs_.size() > kKeptRuns) {
    GiveBackRuns(runs_, kKeptRuns);
    heads_ = {};
  }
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

// Room for one more row's slots at the end, in the run after the last row's when they
// do not fit in its rest. Runs are made as rows reach them, their slots left unset: the
// rows read so far are never copied, and no page is touched before a row is put in it.
AccessRowStore::Slot* AccessRowStore::NewRun() {
  size_t first = used_;
  size_t run = RunOf(first);
  while (first + columns_ > RunStart(run + 1)) first = RunStart(++run);
  if (first + columns_ > std::numeric_limits<uint32_t>::max()) throw std::length_error("too many values in one result");
  if (runs_.size() <= run) runs_.resize(run + 1);
  if (!runs_[run]) runs_[run] = TakeRun(run);
  used_ = first + columns_;
  Slot* slots = runs_[run].get() + (first - RunStart(run));
  next_ = slots + columns_;
  runEnd_ = RunStart(run + 1);
  return slots;
}

// Inlined into the loop that reads a row: it runs once a value.
template <typename Unread>
inline void AccessRowStore::SetSlotFromValue(Slot& slot, sqlite3_value* value, const Unread& unreadBlob) {
  const int type = sqlite3_value_type(value);
  switch (type) {
    case SQLITE_INTEGER:
      slot.kind = AccessCell::Integer;
      slot.integer = sqlite3_value_int64(value);
      return;
    case SQLITE_FLOAT:
      slot.kind = AccessCell::Real;
      slot.real = sqlite3_value_double(value);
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
      return;
  }
}

void AccessRowStore::AppendFromStatement(const SqliteStatement& from, const std::vector<bool>& unreadBlobs,
                                         bool withRowId, int32_t id, bool someUnread) {
  sqlite3_stmt* statement = from.Handle();
  Slot* slots = NewSlots();
  const uint32_t first = static_cast<uint32_t>(used_ - columns_);
  const int columns = static_cast<int>(columns_);
  for (int i = 0; i < columns; ++i)
    SetSlotFromValue(slots[i], sqlite3_column_value(statement, i),
                     [&] { return someUnread && unreadBlobs[static_cast<size_t>(i)]; });
  const int64_t rowid = withRowId ? sqlite3_column_int64(statement, columns) : 0;
  heads_.push_back({id, first, rowid});
}

void AccessRowStore::SetFromStatement(size_t row, size_t column, const SqliteStatement& statement,
                                      int statementColumn, bool unreadBlob) {
  SetSlotFromValue(SlotAt(heads_[row].first + column), sqlite3_column_value(statement.Handle(), statementColumn),
                   [unreadBlob] { return unreadBlob; });
}

void AccessRowStore::Set(size_t row, size_t column, const AccessCellView& cell) {
  Slot& slot = SlotAt(heads_[row].first + column);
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
  Slot* slots = NewSlots();
  const uint32_t first = static_cast<uint32_t>(used_ - columns_);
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
  if (heads_[row].first + columns_ == used_) {
    used_ -= columns_;
    runEnd_ = 0;
  }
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
