#pragma once
// TChangeTransaction: the transaction an INSERT ... SELECT, UPDATE or DELETE works
// in: its own when the target's database is in none (committed at the end, rolled
// back on an error), else the open one; and the commits after every interval of
// changed rows. An interval of 0 or less commits only at the end.

#include <cstdint>

namespace korvel {

class TDataCursor;
class TDataDirectory;

class TChangeTransaction {
 public:
  // `givenInterval` when `intervalGiven`, else computed from the session's record
  // buffer and the target's record size (own transaction only).
  TChangeTransaction(TDataCursor& target, bool intervalGiven, int32_t givenInterval, bool flush);
  // Rolls back an own transaction that did not finish.
  ~TChangeTransaction();
  TChangeTransaction(const TChangeTransaction&) = delete;
  TChangeTransaction& operator=(const TChangeTransaction&) = delete;

  // After each changed row; `rowsAffected` follows what is committed or counted.
  void RowChanged(int32_t done, int32_t& rowsAffected);
  // The end of the walk: an own transaction is committed.
  void Finish(int32_t done, int32_t& rowsAffected);

 private:
  void CommitInterval();

  TDataCursor& target_;
  TDataDirectory& database_;
  bool own_;
  bool intervalGiven_;
  int32_t interval_ = 0;
  bool flush_;
  bool finished_ = false;
};

}  // namespace korvel
