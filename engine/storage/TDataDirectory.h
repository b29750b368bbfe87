#pragma once
// TDataDirectory: one open database of a session: a folder of table files, or the
// in-memory database (empty folder). It keeps the TDataTable objects that its cursors
// and statements have opened, so that all cursors of one table share one object; it
// creates, finds, closes, renames and deletes tables, tells whether a table exists,
// names temporary tables, and runs one transaction at a time over all its open tables.
//
// Table operations answer 0 or the negative of an engine error code, which the caller
// raises with the table name; failures of the files themselves are raised as they
// happen. Table names are matched after trimming, without regard to case, together
// with the in-memory flag.

#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

class TDataSession;
class TDataTable;
struct TTableDefinition;
class TTableCommitMark;

class TDataDirectory {
 public:
  TDataDirectory(TDataSession& session, std::string_view databaseName, std::string_view folder);
  // Rolls back a running transaction, then frees (and so closes) every table.
  ~TDataDirectory();
  TDataDirectory(const TDataDirectory&) = delete;
  TDataDirectory& operator=(const TDataDirectory&) = delete;

  // Finds or creates the table object and opens it once more. -11013 when exclusive
  // use clashes with the table's present users (unless `override`). `cursorFlag1`
  // equal to `cursorFlag2` marks a plain cursor open, which retains the table.
  int32_t OpenTable(std::string_view name, bool exclusive, bool override, bool inMemory, bool temporary,
                    bool cursorFlag1, bool cursorFlag2, TDataTable*& table);
  // Creates the files of a new table, held exclusively and open once. -11013 when the
  // table is open or in a transaction.
  int32_t CreateTable(std::string_view name, bool inMemory, bool temporary, const TTableDefinition& definition,
                      TDataTable*& table);
  // Closes the table once; frees it when no one has it open and it is outside a
  // transaction. -11010 when the directory does not hold it.
  int32_t CloseTable(TDataTable* table, bool discardTemporary, bool cursorFlag1, bool cursorFlag2);
  int32_t RenameTable(std::string_view name, std::string_view newName, bool backup, bool inMemory);
  int32_t DeleteTable(std::string_view name, bool inMemory);
  bool TableExists(std::string_view name, bool inMemory);
  // The first free temporary table name: five digits of the thread's number, a
  // counter and ".DAT".
  std::string NewTempTableName(bool inMemory);

  // `serverSide`: the server already ran the statement, only the local objects follow.
  void StartTransaction(bool serverSide);
  void Commit(bool end, bool flushToDisk, bool serverSide);
  void Rollback(bool serverSide);

  // The database name of a remote database, otherwise the folder.
  std::string GetLocation() const;

  TDataSession& Session() const { return session_; }
  uint32_t ServerHandle() const { return serverHandle_; }
  void SetServerHandle(uint32_t value) { serverHandle_ = value; }
  const std::string& DatabaseName() const { return databaseName_; }
  const std::string& Folder() const { return folder_; }
  uint16_t UseCount() const { return useCount_; }
  void SetUseCount(uint16_t value) { useCount_ = value; }
  bool InTransaction() const { return inTransaction_; }
  size_t TableCount() const { return tables_.size(); }
  TDataTable* Table(size_t index) const { return tables_[index].get(); }
  // The listed table of that name and kind, or nullptr.
  TDataTable* FindTable(std::string_view name, bool inMemory) const;

 private:
  bool Remote() const;
  // A transaction request with the server handle and the given flag bytes.
  void SendTransactionRequest(uint16_t code, std::span<const uint8_t> flags);
  size_t IndexOf(const TDataTable* table) const;
  // Closes each table that no one has open any more (after a commit or rollback).
  void CloseUnusedTable(TDataTable* table);
  // Null when the mark was written or none is needed; else the write error.
  std::exception_ptr WriteCommitMark(TTableCommitMark& mark, bool end, bool flushToDisk);

  TDataSession& session_;
  uint32_t serverHandle_ = 0;
  std::string databaseName_;
  std::string folder_;
  std::vector<std::unique_ptr<TDataTable>> tables_;
  uint16_t useCount_ = 0;
  bool inTransaction_ = false;
};

}  // namespace korvel
