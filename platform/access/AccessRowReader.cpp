#include "platform/access/AccessRowReader.h"

#include "platform/access/AccessRowStore.h"
#include "platform/access/JetCommand.h"
#include "platform/access/TADOConnection.h"
#include "platform/dataset/TParams.h"
#include "platform/text/Gbk.h"

namespace platform::access {
namespace {

// The statement of a Jet SELECT, bound (it has no parameters: a place raises).
CachedStatement PrepareSelect(TADOConnection& connection, const std::string& jetSql, bool& live) {
  TParams none;
  const JetStatement statement = connection.Translate(none.ParseSQL(jetSql, false));
  if (statement.kind != JetStatementKind::Select) RaiseAccessError("CommandText does not return a result set.", jetSql);
  CachedStatement prepared = connection.Prepare(statement.sql, jetSql);
  BindJetParameters(*prepared, jetSql, nullptr);
  live = statement.live;
  return prepared;
}

}  // namespace

AccessRowReader::AccessRowReader(TADOConnection& connection, const std::string& jetSql)
    : statement_(PrepareSelect(connection, jetSql, live_)) {
  // The columns are read after the first step, as a query reads them: a kept statement
  // whose table another connection changed is prepared again then.
  pending_ = statement_->Step();
  ReadColumns();
  ShapeByValues();
  if (pending_) ReadCells();
}

void AccessRowReader::ReadColumns() {
  // A live SELECT ends with the row id, which a forward reader has no use for.
  ReadStatementColumns(*statement_, statement_->ColumnCount() - (live_ ? 1 : 0), columns_);
  cells_.resize(columns_.size());
}

// A column without a known declared type (a computed one) takes its shape from the
// values it holds, as a query's does: the result is walked once for them first, keeping
// those columns' values only.
void AccessRowReader::ShapeByValues() {
  std::vector<size_t> unshaped;
  for (size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i].type == ftUnknown) unshaped.push_back(i);
  if (unshaped.empty()) return;
  AccessRowStore rows;
  rows.Reset(unshaped.size());
  for (bool more = pending_; more; more = statement_->Step()) {
    ReadCells();
    const size_t row = rows.Insert(rows.Count(), 0, 0);
    for (size_t k = 0; k < unshaped.size(); ++k) rows.Set(row, k, cells_[unshaped[k]].View());
  }
  for (size_t k = 0; k < unshaped.size(); ++k) ShapeFromValues(rows, k, columns_[unshaped[k]]);
  if (!statement_->Rewind()) RaiseAccessError("The query could not be read again.");
  pending_ = statement_->Step();
}

void AccessRowReader::ReadCells() { statement_->ReadCells(cells_); }

int AccessRowReader::FindColumn(const std::string& name) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (GbkSameTextIgnoreAsciiCase(columns_[i].name, name)) return static_cast<int>(i);
  return -1;
}

bool AccessRowReader::Next() {
  if (pending_) {
    pending_ = false;
    return true;
  }
  // A statement stepped past its end would start again.
  if (done_ || !statement_->Step()) {
    done_ = true;
    return false;
  }
  ReadCells();
  return true;
}

}  // namespace platform::access
