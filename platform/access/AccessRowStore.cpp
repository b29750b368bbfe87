#include "platform/access/AccessRowStore.h"

#include <algorithm>
#include <cstring>

namespace platform::access {

void AccessRowStore::Reset(size_t columns) {
  columns_ = columns;
  // A result that had many rows gives its list of heads back.
  if (heads_.capacity() > 4096) heads_ = {};
  heads_.clear();
  slots_.Clear();
  bytes_.Clear();
}

const char* AccessRowStore::KeepBytes(const void* bytes, size_t count) {
  if (count == 0) return "";
  char* kept = bytes_.Take(count);
  std::memcpy(kept, bytes, count);
  return kept;
}

void AccessRowStore::SetSlotFromValue(Slot& slot, sqlite3_value* value, bool unreadBlob) {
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
      if (unreadBlob) {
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

void AccessRowStore::AppendFromStatement(sqlite3_stmt* statement, const std::vector<bool>& unreadBlobs, bool withRowId,
                                         int32_t id) {
  Slot* values = slots_.Take(columns_);
  for (size_t i = 0; i < columns_; ++i)
    SetSlotFromValue(values[i], sqlite3_column_value(statement, static_cast<int>(i)), unreadBlobs[i]);
  const int64_t rowid = withRowId ? sqlite3_column_int64(statement, static_cast<int>(columns_)) : 0;
  heads_.push_back({id, values, rowid});
}

void AccessRowStore::SetFromStatement(size_t row, size_t column, sqlite3_stmt* statement, int statementColumn,
                                      bool unreadBlob) {
  SetSlotFromValue(heads_[row].values[column], sqlite3_column_value(statement, statementColumn), unreadBlob);
}

void AccessRowStore::Set(size_t row, size_t column, const AccessCellView& cell) {
  Slot& slot = heads_[row].values[column];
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
  Slot* values = slots_.Take(columns_);
  for (size_t i = 0; i < columns_; ++i) {
    values[i].kind = AccessCell::Null;
    values[i].integer = 0;
    values[i].length = 0;
  }
  heads_.insert(heads_.begin() + static_cast<std::ptrdiff_t>(at), Head{id, values, rowid});
  return at;
}

// The slots of the row are given back when they are the last ones (a row just
// inserted, as a refused insert's); others stay unused until the rows are read again.
void AccessRowStore::Erase(size_t row) {
  slots_.GiveBack(heads_[row].values, columns_);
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
