/*
 * Runs a row-changing statement inside a transaction, opening one only when the database has none.
 * The caller reports each changed row to RowChanged, which may commit in between, and then calls
 * Finish. An object destroyed before Finish completes rolls back the transaction it opened.
 */
#include "engine/sql/TChangeTransaction.h"

#include <algorithm>

#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"

namespace korvel {

TChangeTransaction::TChangeTransaction(TDataCursor& target, bool intervalGiven, int32_t givenInterval, bool flush)
    : target_(target),
      database_(target.Directory()),
      own_(!database_.InTransaction()),
      intervalGiven_(intervalGiven),
      flush_(flush) {
  if (intervalGiven) {
    interval_ = givenInterval;
  } else if (own_) {
    const TDataSession& session = database_.Session();
    const int32_t recordSize = std::max<int32_t>(target.RecordBufferSize(), 1);
    // Twice the records that fit the buffer bytes, capped by the record count: 1,000,000 bytes at
    // 500 each give 4000 before the cap.
    interval_ = std::min(2 * session.RecordBufferBytes / recordSize, session.RecordBufferCount);
  }
  if (own_) database_.StartTransaction(false);
}

TChangeTransaction::~TChangeTransaction() {
  if (own_ && !finished_ && database_.InTransaction()) {
    try {
      database_.Rollback(false);
    } catch (...) {
      // The error that ended the statement is the one to report.
    }
  }
}

void TChangeTransaction::CommitInterval() {
  database_.Commit(false, flush_, false);
  target_.RememberChangeCounters();
}

void TChangeTransaction::RowChanged(int32_t done, int32_t& rowsAffected) {
  const bool intervalEnds = interval_ > 0 && done % interval_ == 0;
  // In its own transaction the count moves only with a commit: at interval 100, row 250 still
  // shows 200.
  if (!own_) rowsAffected = done;
  if ((own_ || intervalGiven_) && intervalEnds) {
    CommitInterval();
    rowsAffected = done;
  }
}

void TChangeTransaction::Finish(int32_t done, int32_t& rowsAffected) {
  if (own_) database_.Commit(true, flush_, false);
  finished_ = true;
  rowsAffected = done;
}

}  // namespace korvel
