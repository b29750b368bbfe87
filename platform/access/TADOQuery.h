#pragma once
// TADOQuery: the dataset over one Jet statement on a TADOConnection. Opening reads the
// whole result at once (a client cursor): no statement stays open afterwards, so
// other programs can write and an idle file can be copied. A closed connection opens
// itself. ":name" places in the SQL are parameters, bound as values.
//
// A query of one table without grouping is live: Edit, Append, Delete and Post write
// to the database at once, finding the row by its row id and by the values read (a row
// another program changed meanwhile gives "Row cannot be located for updating...").
// Other queries are read-only. Identity fields are read-only and show their number
// after Post; a text longer than its varchar(n) width is refused, as Jet does. Blobs of
// a live query are read by row id when asked, with the next rows' blobs of that column
// (BlobReadAhead), and are not kept with the rows.

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/access/AccessColumns.h"
#include "platform/access/AccessRowStore.h"
#include "platform/access/BlobReadAhead.h"
#include "platform/access/SqliteStatement.h"
#include "platform/access/TADOConnection.h"
#include "platform/dataset/SqlLines.h"
#include "platform/dataset/StoredForm.h"
#include "platform/dataset/TRowIdDataSet.h"
#include "platform/dataset/TParams.h"
#include "platform/dataset/TProviderSupport.h"

namespace platform::access {

class TADOQuery : public TRowIdDataSet, public TProviderSupport {
 public:
  explicit TADOQuery(TComponent* owner = nullptr);
  ~TADOQuery() override;

  TADOConnection* Connection() const { return connection_; }
  // Closes the query when it changes.
  void SetConnection(TADOConnection* connection);
  SqlLines& SQL() { return sql_; }
  TParams& Parameters() { return parameters_; }
  // Runs a statement that returns no rows; the number of rows it changed.
  int ExecSQL();
  int RowsAffected() const { return rowsAffected_; }
  // True while open on a live result.
  bool Live() const { return live_; }
  // While set, an open of a result whose columns are typed by their declarations and
  // hold no blobs reads its first row only and keeps its statement: a provider's
  // hand-over (PSHandOverRows) then reads the rows one by one from the statement and
  // keeps none, so that a client filled from the query holds the only copy of them
  // (a register of thousands of rows is laid out once in memory, not twice). The
  // query stays open and empty after such a hand-over; anything else that goes past
  // the rows read (a walk, a count, an edit) reads the rest of them first.
  void SetHandOverAsRead(bool on) { handOverAsRead_ = on; }
  // Runs after each row handed over as read, while ResultCell(0, column) still gives
  // that row's values as the database gave them (a reader of the whole result that
  // would otherwise find no rows kept).
  std::function<void()> AfterHandOverRow;
  // Whether the open query holds every row of its result: not when rows were left in
  // the statement, nor after they were handed over as read.
  bool HoldsEveryRow() const { return open_ && !unreadRows_ && !handedOverAsRead_; }
  // The open result's rows and their values as the database gave them (a column
  // numbered as FieldDefs lists it), for a reader of the whole result that wants the
  // database's own values rather than what a field makes of them; valid while the
  // rows stay as read, and while the query holds every row (HoldsEveryRow).
  size_t ResultRows() const { return open_ ? rows_.Count() : 0; }
  AccessCellView ResultCell(size_t row, size_t column) const { return rows_.Cell(row, column); }

  // --- Framework operations ----------------------------------------------------------
  bool GetFieldData(TField* field, void* buffer) override;
  bool StoredValueInPlace(TField* field, const uint8_t*& stored) override;
  void SetFieldData(TField* field, const void* buffer) override;
  int GetBlobFieldData(int fieldNo, std::vector<uint8_t>& buffer) override;
  int GetBlobFieldData(int fieldNo, std::string& buffer) override;
  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override;
  void CloseBlob(TField* field) override;
  void SetRecNo(int recNo) override;
  bool Locate(std::string_view keyFields, const Variant& keyValues, TLocateOptions options) override;

  // --- Provider support: a provider writes client changes back on the live table ------
  std::string PSGetTableName() override { return live_ ? liveTable_ : std::string(); }
  int PSExecuteStatement(const std::string& sql, const TParams& parameters) override;
  void PSStartTransaction() override;
  void PSEndTransaction(bool commit) override;
  int PSRowCount() override { return open_ && !unreadRows_ ? static_cast<int>(rows_.Count()) : -1; }
  // Lays each row out over the last in one record of its own, without moving the
  // cursor (a result with blobs or fields other than data fields, a filter, a scroll
  // handler or an edit under way is walked instead).
  bool PSHandOverRows(const std::function<void()>& readRow) override;

 protected:
  void InternalOpen() override;
  void InternalClose() override;
  bool IsCursorOpen() const override { return open_; }
  void InternalInitFieldDefs() override;
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool doCheck) override;
  int GetRecordCount() override;
  int GetRecNo() override;
  void InternalFirst() override { position_ = -1; }
  void InternalLast() override {
    ReadUnreadRows();
    position_ = static_cast<int>(rows_.Count());
  }
  bool GetCanModify() override { return live_; }
  void InternalEdit() override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalCancel() override { pendingBlobs_.clear(); }
  void Notification(TComponent* component, TOperation operation) override;

 private:
  friend class AccessBlobStream;

  // Reading (TADOQuery.cpp).
  void ReadResult();
  void ReadColumns(const SqliteStatement& statement, int columnCount);
  // Whether an open may leave the rows after the first in the statement (SetHandOverAsRead).
  bool MayLeaveRowsUnread() const;
  // Reads the rows an open left in the statement, if any.
  void ReadUnreadRows() {
    if (unreadRows_) ReadRestOfResult();
  }
  void ReadRestOfResult();
  // Hands over the row held and the rows left in the statement, each read over the last.
  void HandOverAsRead(TRecordBuffer buffer, const std::function<void()>& readRow);
  void LayOutRecord();
  void FillImage(size_t row, TRecordBuffer buffer);
  // Lays out the row's value of a column at `at`, the column's place in an image,
  // whose bytes are zero. Inline: it runs once a value of every row fetched.
  void FillCell(AccessRowStore::RowCells cells, size_t column, uint8_t* at);
  void FillConverted(AccessRowStore::RowCells cells, size_t column, uint8_t* at);
  // Lays the row out in `buffer`, which holds the row laid out before it: each slot is
  // cleared over the bytes its last value took (handOverTaken_), the rest being zero.
  void RefillImage(size_t row, TRecordBuffer buffer);
  int IndexOfId(int32_t id) const override;
  TRecordBuffer BufferForState();
  // The stored bytes of a blob field of the record in `buffer` (empty for a null or a
  // record not yet posted); valid until the rows or the read blobs change.
  std::string_view BlobValue(int fieldNo, TRecordBuffer buffer);
  // The bytes a blob field reads now: its change not yet posted, else the stored ones.
  std::string_view CurrentBlobValue(int fieldNo);

  // Writing (TADOQueryEditing.cpp).
  void CheckTextWidths(const std::vector<TField*>& written);
  AccessCell WrittenCell(TField& field);
  // Whether a post writes the column's value as its place in the record holds it (a
  // 32-bit whole number), and the row then keeps it so.
  bool WrittenFromRecord(const TField& field) const;
  void WrittenCells(const std::vector<TField*>& fields, std::vector<AccessCell>& cells);
  static void BindWritten(SqliteStatement& statement, const std::vector<AccessCell>& written);
  void NoteRowsKnown(bool afterWrite = false);
  void NoteWriteLockHeld();
  bool RowsStillAsKnown();
  void KeepWritten(size_t row, const std::vector<TField*>& fields, const std::vector<AccessCell>& written);
  bool SettleUpdatedRow(size_t row, const std::vector<TField*>& fields, std::vector<AccessCell>& written,
                        bool rowAsKnown, const SqliteStatement::Version& version);
  void BindOriginalValues(SqliteStatement& statement, int firstIndex, size_t row);
  void MakeLiveTexts();
  struct KeptPost;
  template <typename Make>
  const std::string& PostText(KeptPost& kept, const std::vector<TField*>& fields, const Make& make);
  void RereadRow(size_t row);
  std::string InsertText(const std::vector<TField*>& fields, const std::vector<std::string>& identities);
  CachedStatement PrepareWritten(const std::string& sql, const std::vector<AccessCell>& written);
  bool PostNumberedInsert(size_t row, const std::vector<TField*>& fields);
  void PostPlainInsert(size_t row, const std::vector<TField*>& fields);
  bool PostEdit(TRecordBuffer buffer, const std::vector<TField*>& fields);
  void RefillTouched(size_t row, TRecordBuffer buffer, const std::vector<TField*>& written);
  void KeepLaidOut(TRecordBuffer buffer);
  void PostInsert(TRecordBuffer buffer, const std::vector<TField*>& fields);
  bool FieldChanged(TField* field);
  void WrittenFields(std::vector<TField*>& fields);

  TADOConnection* connection_ = nullptr;
  SqlLines sql_;
  TParams parameters_;
  int rowsAffected_ = 0;

  bool open_ = false;
  bool live_ = false;
  std::string liveTable_;
  std::vector<AccessColumn> columns_;
  // The columns as the statement names them (a computed one not yet shaped by its
  // values), kept with the statement version they were read from: a query opened again
  // on the same kept statement, its schema unchanged, reads them no more.
  std::vector<AccessColumn> readColumns_;
  SqliteStatement::Version columnsVersion_;
  AccessRowStore rows_;
  bool handOverAsRead_ = false;
  bool handedOverAsRead_ = false;
  // The statement of an open that left rows unread, standing on the last row read.
  std::optional<CachedStatement> unreadRows_;
  // The columns whose texts and blobs the rows leave unread (the blobs of a live
  // result), and those of them read lately.
  std::vector<bool> unreadBlobs_;
  BlobReadAhead readBlobs_;
  // How FillImage lays out each column's usual values without converting them: the
  // bytes a text field holds (-1: not a text field), and whether it is a 32-bit whole
  // number field.
  struct ColumnFill {
    int64_t textRoom = -1;
    bool whole32 = false;
  };
  std::vector<ColumnFill> fills_;
  int32_t nextId_ = 1;
  // Rows stand in the order of their ids until a row is inserted before others.
  bool idsAscending_ = true;
  std::map<int, std::string> pendingBlobs_;  // field number -> bytes not yet posted
  // The columns whose place in the record being edited a program wrote since the edit
  // began (a value set, a blob written): the others still hold the row as shown.
  std::vector<uint8_t> touched_;
  // The fields set since the edit began, in the order first set.
  std::vector<TField*> setFields_;
  // A new value was set (TField::SetNewValue) since the last post: the record shown
  // may differ from its row outside an edit's places, and is laid out whole.
  bool newValueSet_ = false;
  // The statement of the last update posted, kept lent while the query is open (posts
  // of one field after another, row after row, run the same one).
  HeldStatement heldUpdate_;
  // A post's fields and values, kept so that posts reuse their room.
  std::vector<TField*> postFields_;
  std::vector<AccessCell> postCells_;
  // The record the last post laid out from its row (of that id), kept for the fetch of
  // the row that follows (the dataset fetches the record again after every post),
  // which copies it instead of laying it out again. The next fetch ends it, whichever
  // row it fetches; so does anything that changes the rows.
  struct LaidOut {
    int32_t id = 0;
    bool valid = false;
  };
  LaidOut laidOut_;
  TRecordBuffer laidOutImage_ = nullptr;
  // A post's statement text and the field numbers it writes.
  struct KeptPost {
    std::vector<int> fields;
    std::string text;
  };
  // What the posts of a live result write with, made when its columns are read: every
  // post names the same columns, so its statement is the kept one.
  struct LiveTexts {
    std::vector<bool> ownColumns;   // the columns read from the live table
    std::string reread;             // the row again by its row id
    std::string originalCondition;  // "rowid = ? AND c1 IS ? AND ..." (blobs left out)
    // The last of each; an update of a row known to be as read finds it by its row id.
    KeptPost insert, update, knownUpdate;
    // The last insert that numbers its row's identity columns itself, and those columns.
    KeptPost numberedInsert;
    std::vector<std::string> numberedIdentities;
    // The update statements (as prepared for a schema) found to change nothing but what
    // they write.
    std::vector<SqliteStatement::Version> plainUpdates;
  };
  static constexpr size_t kPlainUpdatesKept = 8;
  // When the rows were last known to be as the database holds them.
  struct KnownState {
    TADOConnection::Moment moment;
    bool valid = false;
    // Known right after a write of this query inside a transaction, which holds the
    // write lock until it is committed (the connection's count of commits) or given up.
    bool underWriteLock = false;
    uint64_t commits = 0;
  };
  KnownState known_;
  LiveTexts liveTexts_;
  TRecordBuffer oldValues_ = nullptr;
  // While rows are handed over: the record the fields read, and the bytes after each
  // slot's flag its value took there.
  TRecordBuffer handOver_ = nullptr;
  std::vector<uint32_t> handOverTaken_;
};

// A text that fits its field and a whole number of a whole-number field are laid out
// here (the zeros after the text are the image's); the rest as CellToStored converts them.
inline void TADOQuery::FillCell(AccessRowStore::RowCells cells, size_t column, uint8_t* at) {
  const ColumnFill& fill = fills_[column];
  switch (cells.KindOf(column)) {
    case AccessCell::Text:
      if (const std::string_view text = cells.BytesOf(column); static_cast<int64_t>(text.size()) <= fill.textRoom) {
        at[0] = 1;
        std::memcpy(at + 1, text.data(), text.size());
        return;
      }
      break;
    case AccessCell::Integer:
      if (fill.whole32) {
        at[0] = 1;
        StoreStored(at + 1, static_cast<int32_t>(cells.IntegerOf(column)));
        return;
      }
      break;
    default: break;
  }
  FillConverted(cells, column, at);
}

}  // namespace platform::access
