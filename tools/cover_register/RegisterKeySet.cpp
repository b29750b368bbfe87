#include "tools/cover_register/RegisterKeySet.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/access/AccessColumns.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/text/Gbk.h"

namespace tools::cover_register {

namespace {

// The change counter in the file's header, read without a lock (a read of four bytes;
// no lock is taken or waited for, so no writer is held up). Every commit of a
// rollback-journal file raises it before the commit ends, so an unchanged counter means
// that no commit ended since it was last read; a commit still under way is one that
// the question may be answered before, as when it had been asked a moment earlier.
bool ReadChangeCounter(sqlite3* db, uint32_t& counter) {
  sqlite3_file* file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
    return false;
  unsigned char bytes[4] = {};
  if (file->pMethods->xRead(file, bytes, 4, 24) != SQLITE_OK) return false;
  counter = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
  return true;
}

// Moves only when another connection committed (this connection's own commits leave it).
int64_t DataVersionOf(platform::access::TADOConnection& connection) {
  platform::access::CachedStatement version = connection.Prepare("PRAGMA data_version", "PRAGMA data_version");
  return version->Step() ? version->ColumnInteger(0) : -1;
}

bool WritesAheadLog(platform::access::TADOConnection& connection) {
  platform::access::CachedStatement mode = connection.Prepare("PRAGMA journal_mode", "PRAGMA journal_mode");
  if (!mode->Step()) return true;
  std::string text = mode->ColumnBytes(0);
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text == "wal";
}

// The rows read before the room for all keys is guessed from them.
constexpr size_t kRowsToGuessFrom = 64;

// A key part: its length (one byte below 255, else 255 and four bytes), then its bytes
// as the column compares them. No length's bytes begin another's, so two keys' bytes
// are the same only when their parts are.
void AppendPart(std::string& key, std::string_view part, bool caseAside) {
  if (part.size() < 0xFF) {
    key.push_back(static_cast<char>(part.size()));
  } else {
    const auto size = static_cast<uint32_t>(part.size());
    key.push_back(static_cast<char>(0xFF));
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
  }
  const size_t at = key.size();
  key.append(part);
  if (caseAside) platform::GbkUpperAsciiTo(part, key.data() + at);
}

}  // namespace

void RegisterKeySet::Forget() {
  known_ = false;
  db_ = nullptr;
  rowKeys_.clear();
  keyBytes_.clear();
  keys_.clear();
  slots_.clear();
}

// Each key column must hold texts compared as bytes or with the ASCII case aside (the
// working file's own collation); a value bound as text is then compared as the set
// compares it.
bool RegisterKeySet::FollowsColumns(sqlite3* db) {
  compare_.clear();
  for (const std::string& column : info_.keyColumns) {
    const char* type = nullptr;
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(db, "main", info_.table.c_str(), column.c_str(), &type, &collation, nullptr,
                                      nullptr, nullptr) != SQLITE_OK)
      return false;
    using platform::access::StorageAffinity;
    if (!type || platform::access::AffinityOfDeclaredType(type) != StorageAffinity::Text || !collation) return false;
    if (sqlite3_stricmp(collation, "BINARY") == 0) compare_.push_back(Compare::Bytes);
    else if (sqlite3_stricmp(collation, "JETNOCASE") == 0) compare_.push_back(Compare::CaseAside);
    else return false;
  }
  return true;
}

template <typename Values>
void RegisterKeySet::KeyOf(const Values& values, std::string& key) const {
  key.clear();
  const size_t parts = std::min(compare_.size(), values.size());
  for (size_t i = 0; i < parts; ++i) AppendPart(key, values[i], compare_[i] == Compare::CaseAside);
}

size_t RegisterKeySet::SlotOf(std::string_view key) const {
  const size_t mask = slots_.size() - 1;
  for (size_t slot = std::hash<std::string_view>()(key) & mask;; slot = (slot + 1) & mask) {
    const uint32_t held = slots_[slot];
    if (held == 0 || BytesOf(held - 1) == key) return slot;
  }
}

uint32_t RegisterKeySet::FindKey(std::string_view key) const {
  if (slots_.empty()) return kNoKey;
  const uint32_t held = slots_[SlotOf(key)];
  return held == 0 ? kNoKey : held - 1;
}

std::string_view RegisterKeySet::BytesOf(uint32_t number) const {
  const size_t end = number + 1 < keys_.size() ? keys_[number + 1].at : keyBytes_.size();
  return std::string_view(keyBytes_).substr(keys_[number].at, end - keys_[number].at);
}

void RegisterKeySet::GrowSlots(size_t keys) {
  size_t size = 16;
  while (2 * size < 3 * keys) size *= 2;
  if (size <= slots_.size()) return;
  slots_.assign(size, 0);
  for (uint32_t number = 0; number < keys_.size(); ++number) slots_[SlotOf(BytesOf(number))] = number + 1;
}

uint32_t RegisterKeySet::KeyNumber(std::string_view key) {
  if (3 * (keys_.size() + 1) > 2 * slots_.size()) GrowSlots(keys_.size() + 1);
  const size_t slot = SlotOf(key);
  if (slots_[slot] != 0) return slots_[slot] - 1;
  if (keyBytes_.size() + key.size() > UINT32_MAX) throw std::length_error("too many register keys to hold");
  keys_.push_back({static_cast<uint32_t>(keyBytes_.size()), 0});
  keyBytes_.append(key);
  slots_[slot] = static_cast<uint32_t>(keys_.size());
  return static_cast<uint32_t>(keys_.size() - 1);
}

uint32_t RegisterKeySet::HoldKey(std::string_view key) {
  const uint32_t number = KeyNumber(key);
  ++keys_[number].rows;
  return number;
}

std::vector<std::pair<int32_t, uint32_t>>::iterator RegisterKeySet::RowAt(int32_t id) {
  return std::lower_bound(rowKeys_.begin(), rowKeys_.end(), id,
                          [](const std::pair<int32_t, uint32_t>& row, int32_t wanted) { return row.first < wanted; });
}

namespace {

// The rows of a statement reading 自动编号 and the key columns, in that order.
class StatementRows {
 public:
  explicit StatementRows(platform::access::SqliteStatement& statement) : statement_(statement) {}
  bool Next() { return statement_.Step(); }
  // Each cell read as its value once, its kind and bytes then asked of the value.
  bool Id(int64_t& id) const {
    sqlite3_value* cell = sqlite3_column_value(statement_.Handle(), 0);
    if (sqlite3_value_type(cell) != SQLITE_INTEGER) return false;
    id = sqlite3_value_int64(cell);
    return true;
  }
  bool Text(size_t key, std::string_view& text) const {
    sqlite3_value* cell = sqlite3_column_value(statement_.Handle(), static_cast<int>(key + 1));
    const int type = sqlite3_value_type(cell);
    if (type == SQLITE_NULL) text = {};
    else if (type == SQLITE_TEXT)
      text = {reinterpret_cast<const char*>(sqlite3_value_text(cell)), static_cast<size_t>(sqlite3_value_bytes(cell))};
    else return false;
    return true;
  }

 private:
  platform::access::SqliteStatement& statement_;
};

// The rows of an open query of the register table, its cells as the file gave them:
// `columns` are those of 自动编号 and then of each key column. A cell the query left
// unread (a memo's) is refused as a cell of another kind is: the file is then read.
class QueryRows {
 public:
  QueryRows(const platform::access::TADOQuery& query, size_t rows, const std::vector<size_t>& columns)
      : query_(query), rows_(rows), columns_(columns) {}
  bool Next() { return ++row_ < rows_; }
  bool Id(int64_t& id) const {
    const platform::access::AccessCellView cell = query_.ResultCell(row_, columns_[0]);
    if (cell.kind != platform::access::AccessCell::Integer) return false;
    id = cell.integer;
    return true;
  }
  bool Text(size_t key, std::string_view& text) const {
    const platform::access::AccessCellView cell = query_.ResultCell(row_, columns_[key + 1]);
    if (cell.kind != platform::access::AccessCell::Null && cell.kind != platform::access::AccessCell::Text) return false;
    text = cell.bytes;
    return true;
  }

 private:
  const platform::access::TADOQuery& query_;
  size_t rows_;
  size_t row_ = SIZE_MAX;
  const std::vector<size_t>& columns_;
};

}  // namespace

// Every row's 自动编号 and key; false where a row has no whole-number 自动编号 or shares
// it, or a key cell holds something other than a text (the set could not compare it as
// the file does). A null cell reads as empty, which is what an empty value matches.
template <typename Rows>
bool RegisterKeySet::TakeKeys(Rows& rows, size_t rowsExpected) {
  StartTaking(rowsExpected);
  for (size_t read = 0; rows.Next(); ++read)
    if (!TakeRow(rows, read, rowsExpected)) return false;
  return FinishTaking();
}

void RegisterKeySet::StartTaking(size_t rowsExpected) {
  keys_.reserve(rowsExpected);
  GrowSlots(rowsExpected);
  rowKeys_.reserve(rowsExpected);
  values_.assign(info_.keyColumns.size(), {});
}

template <typename Row>
bool RegisterKeySet::TakeRow(const Row& row, size_t read, size_t rowsExpected) {
  // The room for all keys' bytes, guessed from the first rows' (with a quarter more),
  // taken at once: grown by doubling, each larger room would be new memory and a copy.
  if (read == kRowsToGuessFrom && rowsExpected > 2 * kRowsToGuessFrom)
    keyBytes_.reserve(keyBytes_.size() / kRowsToGuessFrom * rowsExpected * 5 / 4);
  int64_t id = 0;
  if (!row.Id(id) || id < INT32_MIN || id > INT32_MAX) return false;
  for (size_t i = 0; i < values_.size(); ++i)
    if (!row.Text(i, values_[i])) return false;
  KeyOf(values_, scratch_);
  rowKeys_.emplace_back(static_cast<int32_t>(id), HoldKey(scratch_));
  return true;
}

bool RegisterKeySet::FinishTaking() {
  // In order of 自动编号, each once (rows read in that order are so already).
  if (!std::is_sorted(rowKeys_.begin(), rowKeys_.end())) std::sort(rowKeys_.begin(), rowKeys_.end());
  return std::adjacent_find(rowKeys_.begin(), rowKeys_.end(), [](const auto& a, const auto& b) {
           return a.first == b.first;
         }) == rowKeys_.end();
}

bool RegisterKeySet::ReadKeys(platform::access::TADOConnection& connection, size_t rowsExpected) {
  std::string jet = platform::Gbk("Select 自动编号");
  for (const std::string& column : info_.keyColumns) jet += ", " + column;
  jet += " From " + info_.table;
  const platform::access::JetStatement translated = connection.Translate(jet);
  platform::access::CachedStatement statement = connection.Prepare(translated.sql, jet);
  StatementRows rows(*statement);
  return TakeKeys(rows, rowsExpected);
}

std::optional<std::vector<size_t>> RegisterKeySet::ColumnsOf(platform::access::TADOQuery& query) const {
  auto columnOf = [&](const std::string& name) -> std::optional<size_t> {
    const platform::TFieldDefs& defs = query.FieldDefs();
    for (int i = 0; i < defs.Count(); ++i)
      if (defs[i].Name == name) return static_cast<size_t>(i);
    return std::nullopt;
  };
  std::vector<size_t> columns;
  std::optional<size_t> at = columnOf(platform::Gbk("自动编号"));
  for (size_t key = 0; at; ++key) {
    columns.push_back(*at);
    if (key == info_.keyColumns.size()) return columns;
    at = columnOf(info_.keyColumns[key]);
  }
  return std::nullopt;
}

// The keys from the query's columns of 自动编号 and the key columns (named as the table
// names them); false when it lacks one or holds a cell the set cannot take.
bool RegisterKeySet::TakeLoadedKeys(platform::access::TADOConnection& connection, platform::access::TADOQuery& loaded,
                                    size_t rowsExpected) {
  if (!loaded.HoldsEveryRow() || loaded.Connection() != &connection) return false;
  const std::optional<std::vector<size_t>> columns = ColumnsOf(loaded);
  if (!columns) return false;
  QueryRows rows(loaded, loaded.ResultRows(), *columns);
  return TakeKeys(rows, rowsExpected);
}

void RegisterKeySet::TakeHandedOverRow(platform::access::TADOQuery& query) {
  if (!handOver_ || !handOver_->taken) return;
  HandOver& handOver = *handOver_;
  try {
    if (handOver.read == 0) {
      std::optional<std::vector<size_t>> columns = ColumnsOf(query);
      handOver.query = &query;
      handOver.taken = columns.has_value();
      if (!columns) return;
      handOver.columns = std::move(*columns);
      Forget();
      StartTaking(0);
    }
    QueryRows row(query, 1, handOver.columns);
    handOver.taken = handOver.query == &query && row.Next() && TakeRow(row, handOver.read++, 0);
  } catch (const std::exception&) {
    handOver.taken = false;
  }
}

void RegisterKeySet::BeforeLoad(platform::access::TADOConnection& connection) {
  loadStart_.reset();
  handOver_.reset();
  try {
    LoadStart start;
    start.db = connection.Handle();
    start.counterReadable = !WritesAheadLog(connection) && ReadChangeCounter(start.db, start.moment.counter);
    start.moment.dataVersion = DataVersionOf(connection);
    start.moment.changes = sqlite3_total_changes64(start.db);
    start.moment.rollbacks = connection.Rollbacks();
    loadStart_ = start;
    // A handed-over row's key is made as the columns compare.
    if (FollowsColumns(start.db)) handOver_.emplace();
  } catch (const std::exception&) {
    loadStart_.reset();
  }
}

void RegisterKeySet::Build(platform::access::TADOConnection& connection, size_t rowsExpected,
                           platform::access::TADOQuery* loaded) {
  const std::optional<LoadStart> start = std::exchange(loadStart_, std::nullopt);
  const std::optional<HandOver> handOver = std::exchange(handOver_, std::nullopt);
  // Keys taken from every row the loaded query handed over stay for the checks below.
  const bool handedOver = loaded && handOver && handOver->read > 0 && handOver->taken && handOver->query == loaded &&
                          loaded->Active() && !loaded->HoldsEveryRow();
  if (handedOver) known_ = false;
  else Forget();
  try {
    sqlite3* db = connection.Handle();
    if (!FollowsColumns(db)) return Forget();
    uint32_t counter = 0;
    counterReadable_ = !WritesAheadLog(connection) && ReadChangeCounter(db, counter);
    // The loaded rows are the file's when no commit ended and the connection changed
    // nothing since the moment before they were read.
    if (loaded && start && start->db == db && start->counterReadable == counterReadable_ &&
        start->moment.changes == sqlite3_total_changes64(db) && start->moment.rollbacks == connection.Rollbacks() &&
        (!counterReadable_ || counter == start->moment.counter)) {
      if (handedOver ? FinishTaking() : TakeLoadedKeys(connection, *loaded, rowsExpected)) {
        known_ = true;
        db_ = db;
        seen_ = start->moment;
        return;
      }
    }
    Forget();
    // The keys are the file's at one moment: no commit between the counter read before
    // them and the one after (a commit in between is tried once more).
    for (int attempt = 0; attempt < 2; ++attempt) {
      Moment before;
      if (counterReadable_ && !ReadChangeCounter(db, before.counter)) return;
      before.dataVersion = DataVersionOf(connection);
      before.changes = sqlite3_total_changes64(db);
      before.rollbacks = connection.Rollbacks();
      if (!ReadKeys(connection, rowsExpected)) return Forget();
      uint32_t after = 0;
      if (!counterReadable_ || (ReadChangeCounter(db, after) && after == before.counter)) {
        known_ = true;
        db_ = db;
        seen_ = before;
        return;
      }
      Forget();
    }
  } catch (const std::exception&) {
    Forget();
  }
}

void RegisterKeySet::Put(int32_t id, const std::vector<std::string>& values) {
  if (!known_) return;
  KeyOf(values, scratch_);
  uint32_t number = kNoKey;
  try {
    number = HoldKey(scratch_);
  } catch (const std::exception&) {
    return Forget();  // a key it cannot hold: the file answers
  }
  const auto row = RowAt(id);
  if (row != rowKeys_.end() && row->first == id) {
    --keys_[row->second].rows;
    row->second = number;
  } else {
    rowKeys_.insert(row, {id, number});
  }
}

void RegisterKeySet::Remove(int32_t id) {
  if (!known_) return;
  const auto row = RowAt(id);
  if (row == rowKeys_.end() || row->first != id) return;
  --keys_[row->second].rows;
  rowKeys_.erase(row);
}

// This connection's commits since the set last knew the file were its own (the data
// version did not move), so the counter read now is the file as the set knows it.
bool RegisterKeySet::OnlyOwnCommits(platform::access::TADOConnection& connection) {
  uint32_t counter = 0;
  if (counterReadable_ && !ReadChangeCounter(db_, counter)) {
    Forget();
    return false;
  }
  if (DataVersionOf(connection) != seen_.dataVersion) {
    Forget();
    return false;
  }
  seen_.counter = counter;
  return true;
}

// Whether the file is still as the set knows it: no row changed through this connection
// but by the client's write-back, nothing rolled back, and no commit since but this
// connection's.
bool RegisterKeySet::StillCurrent(platform::access::TADOConnection& connection) {
  if (!known_) return false;
  sqlite3* db = connection.Handle();
  if (db != db_ || sqlite3_total_changes64(db) != seen_.changes || connection.Rollbacks() != seen_.rollbacks) {
    Forget();
    return false;
  }
  uint32_t counter = 0;
  if (counterReadable_ && ReadChangeCounter(db, counter) && counter == seen_.counter) return true;
  return OnlyOwnCommits(connection);
}

void RegisterKeySet::BeforeOwnWrite(platform::access::TADOConnection& connection) {
  try {
    StillCurrent(connection);
  } catch (const std::exception&) {
    Forget();
  }
}

void RegisterKeySet::AfterOwnWrite(platform::access::TADOConnection& connection) {
  if (!known_) return;
  try {
    if (connection.Handle() != db_ || connection.Rollbacks() != seen_.rollbacks) return Forget();
    if (OnlyOwnCommits(connection)) seen_.changes = sqlite3_total_changes64(db_);
  } catch (const std::exception&) {
    Forget();
  }
}

int RegisterKeySet::OtherRowHolds(platform::access::TADOConnection& connection, int32_t id,
                                  const std::vector<std::string>& values) {
  try {
    if (!StillCurrent(connection)) return -1;
  } catch (const std::exception&) {
    Forget();
    return -1;
  }
  KeyOf(values, scratch_);
  const uint32_t number = FindKey(scratch_);
  if (number == kNoKey) return 0;
  uint32_t count = keys_[number].rows;
  const auto own = RowAt(id);
  if (own != rowKeys_.end() && own->first == id && own->second == number) --count;
  return count > 0 ? 1 : 0;
}

}  // namespace tools::cover_register
