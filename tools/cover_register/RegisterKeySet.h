#pragma once
// The duplicate rule's key set: the key of every row of the register (all of the
// working file's rows, not only the search's), read once when the client's rows load and
// kept in step with the client's posts and deletions, so that a post's duplicate
// question is answered without asking the file. It answers exactly as the file's count
// (RegisterKeyCount.h) would: the key columns compared as the file compares them (its
// collation), an empty value matching an empty or null cell, the row itself left out.
//
// Rows another program (or another connection, or a statement of this connection that
// the client did not post) writes after the load: the file answered for them before the
// key set, and still does. Before each answer the set looks at the file's change counter
// (one read of its header, no lock): unchanged, nothing was committed since the set last
// knew the file. Changed by this connection's own write-back of the client's changes
// alone (the connection's data version, which moves only for other connections' commits,
// unchanged, and the connection's row changes all the client's), the set goes on. Any
// other change, or a file whose form the set cannot follow (a write-ahead log, a key cell
// that is no text, a column compared in another way), leaves the file to answer until
// the rows are loaded again.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/cover_register/RegisterKindInfo.h"

struct sqlite3;

namespace platform::access {
class TADOConnection;
class TADOQuery;
}

namespace tools::cover_register {

class RegisterKeySet {
 public:
  explicit RegisterKeySet(const RegisterKindInfo& info) : info_(info) {}

  // Notes the file's moment before a load reads the whole register table through a
  // query, so that Build may take the keys from the query's rows.
  void BeforeLoad(platform::access::TADOConnection& connection);
  // Reads every row's key from the file (the client's rows were just loaded; about
  // `rowsExpected` rows). `loaded`, when given, is the open query of every row of the
  // register table the load read since BeforeLoad: while nothing was committed since
  // that moment, and the connection changed nothing, its rows are the file's, and the
  // keys are taken from its values as the file gave them instead of being read again.
  // A file the set cannot follow, or one that fails, leaves it unknown.
  void Build(platform::access::TADOConnection& connection, size_t rowsExpected = 0,
             platform::access::TADOQuery* loaded = nullptr);
  // A row of the load BeforeLoad noted, handed over by its query as read (the query
  // keeps none of them: TADOQuery::SetHandOverAsRead): its key is taken as Build would
  // take it from the query's rows, for Build to keep when the load read them all.
  void TakeHandedOverRow(platform::access::TADOQuery& query);
  // Unknown until the next Build: the file answers.
  void Forget();
  bool Known() const { return known_; }

  // The client stored row `id` with the key `values` (its earlier key, if any, goes).
  void Put(int32_t id, const std::vector<std::string>& values);
  // The client deleted row `id`.
  void Remove(int32_t id);
  // Around the client's write-back of its changes through `connection`.
  void BeforeOwnWrite(platform::access::TADOConnection& connection);
  void AfterOwnWrite(platform::access::TADOConnection& connection);

  // Whether a row other than `id` holds the key `values`; -1 when the set cannot tell
  // (unknown, or the file changed otherwise than by the client): the file must answer.
  int OtherRowHolds(platform::access::TADOConnection& connection, int32_t id, const std::vector<std::string>& values);

 private:
  enum class Compare { Bytes, CaseAside };
  struct Moment {
    uint32_t counter = 0;      // the file's change counter
    int64_t dataVersion = 0;   // the connection's data version (other connections' commits)
    int64_t changes = 0;       // the connection's row changes
    uint64_t rollbacks = 0;    // the connection's transactions given up
  };

  // A key held by one row or more (or, once all of them left it, by none), its bytes
  // in keyBytes_ from `at` to the next key's.
  struct HeldKey {
    uint32_t at;
    uint32_t rows;
  };
  static constexpr uint32_t kNoKey = UINT32_MAX;

  // The key's bytes as the file compares them (each part's length, then its bytes),
  // into `key` (its room reused).
  template <typename Values>
  void KeyOf(const Values& values, std::string& key) const;
  // The number of the key with these bytes; kNoKey when none is held.
  uint32_t FindKey(std::string_view key) const;
  // The same, the key taken in (held by no row yet) when new.
  uint32_t KeyNumber(std::string_view key);
  std::string_view BytesOf(uint32_t number) const;
  // The table's slot where the key lies or would lie.
  size_t SlotOf(std::string_view key) const;
  void GrowSlots(size_t keys);
  // The key taken in for one more row: its number.
  uint32_t HoldKey(std::string_view key);
  // Where row `id` stands in rowKeys_, or would.
  std::vector<std::pair<int32_t, uint32_t>>::iterator RowAt(int32_t id);
  // Every row's 自动编号 and key, from `rows` (a reader of the file's rows, StatementRows
  // or QueryRows in the .cpp).
  template <typename Rows>
  bool TakeKeys(Rows& rows, size_t rowsExpected);
  // TakeKeys in steps: room for the rows, each row's key (the `read`-th row), then
  // the check that every row has a 自动编号 of its own.
  void StartTaking(size_t rowsExpected);
  template <typename Row>
  bool TakeRow(const Row& row, size_t read, size_t rowsExpected);
  bool FinishTaking();
  // Where the query's rows hold 自动编号 and then each key column; none when it lacks one.
  std::optional<std::vector<size_t>> ColumnsOf(platform::access::TADOQuery& query) const;
  bool ReadKeys(platform::access::TADOConnection& connection, size_t rowsExpected);
  bool TakeLoadedKeys(platform::access::TADOConnection& connection, platform::access::TADOQuery& loaded,
                      size_t rowsExpected);
  bool FollowsColumns(sqlite3* db);
  bool StillCurrent(platform::access::TADOConnection& connection);
  bool OnlyOwnCommits(platform::access::TADOConnection& connection);

  const RegisterKindInfo& info_;
  bool known_ = false;
  sqlite3* db_ = nullptr;  // the connection the set was read through
  bool counterReadable_ = false;
  Moment seen_;
  // The moment BeforeLoad noted, until the next Build.
  struct LoadStart {
    sqlite3* db = nullptr;
    bool counterReadable = false;
    Moment moment;
  };
  std::optional<LoadStart> loadStart_;
  // The rows of that load handed over so far, and whether each key was taken.
  struct HandOver {
    const platform::access::TADOQuery* query = nullptr;
    std::vector<size_t> columns;
    size_t read = 0;
    bool taken = true;
  };
  std::optional<HandOver> handOver_;
  std::vector<Compare> compare_;  // per key column
  // Each key once, its bytes one after the other in one room, found by an open table of
  // slots (a key's number + 1; 0: free) whose size is a power of two, at least half as
  // large again as the keys'. A key no row holds any more stays: a later post may bring
  // it back.
  std::string keyBytes_;
  std::vector<HeldKey> keys_;
  std::vector<uint32_t> slots_;
  std::vector<std::pair<int32_t, uint32_t>> rowKeys_;  // each row's id and key's number, by id
  std::string scratch_;                             // a key being made
  std::vector<std::string_view> values_;            // the key values of a row being taken
};

}  // namespace tools::cover_register
