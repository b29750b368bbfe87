#pragma once
// TQueryStatement: the engine's handle for one SQL text run against one database.
// The text may hold several statements separated by ";". The statement owns the
// expression parser that reads the whole text, and is that parser's owner: it
// numbers the "?" parameters in order of appearance and makes the queries of
// sub-selects. Its queries are the master query (the current statement) and one
// query for each sub-select, UNION part and INSERT source, in the order the parser
// made them.
//
// On a remote session the statement neither parses nor runs: it sends its text,
// parameters and execute orders to the engine server, serves the server's callbacks
// meanwhile, and opens the result cursor the server reports
// (TQueryStatementRemote.cpp).

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/TFieldDescriptor.h"
#include "engine/expr/TExpressionOwner.h"
#include "engine/expr/TExpressionParser.h"
#include "engine/sql/TDataQuery.h"

namespace korvel {

class TDataCursor;
class TDataDirectory;
class TRemoteFrame;

class TQueryStatement : public TExpressionOwner {
 public:
  // Asked whether to retry after a table password was refused.
  using TPasswordHandler = std::function<bool()>;
  // Told the progress of a remote statement; clearing `continueRun` stops it.
  using TProgressHandler = std::function<void(int32_t percent, bool& continueRun)>;
  // Told kind, SelectsAllColumns, ResultIsSource and LiveResult after every parse.
  using TPreparedHook = std::function<void(uint8_t kind, bool selectsAllColumns, bool resultIsSource, bool liveResult)>;
  // Told a status number sent by a server.
  using TStatusHook = std::function<void(int32_t status)>;

  // A statement on `database` with a new master query, no parameters and a parser; on
  // a remote session also the server's statement (RemoteHandle).
  explicit TQueryStatement(TDataDirectory& database);
  // Frees the queries (last to first), the parameter list and the parser; a remote
  // statement frees the server's statement and, whatever the server answers, its
  // result cursor and database.
  ~TQueryStatement() override;
  TQueryStatement(const TQueryStatement&) = delete;
  TQueryStatement& operator=(const TQueryStatement&) = delete;

  // Stores the row limit and copies it into the master query.
  void SetMaxRowCount(int32_t value);
  void SetPasswordHandler(TPasswordHandler handler) { PasswordHandler = std::move(handler); }
  void SetProgressHandler(TProgressHandler handler) { ProgressHandler = std::move(handler); }
  void SetPreparedHook(TPreparedHook hook) { PreparedHook = std::move(hook); }
  void SetStatusHook(TStatusHook hook) { StatusHook = std::move(hook); }
  // False when no handler is set.
  bool CallPasswordHandler();

  // Parses the first statement of the text (up to its first zero byte) and checks
  // its queries (AfterParse).
  void Prepare(std::string_view text);
  // The grammar's part of Prepare.
  void ParseFirstStatement(std::string_view text);
  // After a statement's parse: the statement's kind, live flag and row limit on
  // the master, every query checked (last to first; left out when not
  // `checkQueries`, for a parse whose tables are not opened), the result flags
  // copied from the master and the prepared hook told.
  void AfterParse(bool checkQueries = true);

  // Binds parameter values by position. Descriptor i says where the value lies in
  // `values` (Offset), its type, subtype, size (PhysicalSize) and scale. The byte
  // at the offset is 1 when a value follows, 0 for NULL. A non-blob value is the
  // size bytes after it; a blob value is a u32 length and a u32 handle of a blob
  // value added by AddBlobValue. Parameters beyond `count` are NULL.
  void SetParams(uint16_t count, std::span<const TFieldDescriptor> descriptors, std::span<const uint8_t> values);
  // Keeps the bytes of one blob parameter value; the handle (from 1) is what the
  // value buffer of SetParams names it by.
  uint32_t AddBlobValue(std::string bytes);
  void ClearBlobValues() { blobValues_.clear(); }

  // Runs the text: the prepared statement, then each further statement after ";"
  // parsed, checked and run in turn. `cursor` is the last statement's SELECT result
  // (owned by the statement) or nullptr. Parameters are bound first when `count` is
  // not 0 (SetParams).
  void Execute(TDataCursor*& cursor);
  void Execute(TDataCursor*& cursor, uint16_t count, std::span<const TFieldDescriptor> descriptors,
               std::span<const uint8_t> values);
  // Runs the queries of the current statement, last to first, merging UNION parts.
  void ExecuteQueries(TDataCursor*& cursor);
  // Some query takes part in a UNION.
  bool HasUnion() const;

  // Appends a query the parser made to Queries.
  TDataQuery* AddQuery(std::unique_ptr<TDataQuery> query);
  // Frees every query from the last to the first; MasterQuery becomes nullptr.
  void FreeQueries();
  // A new master query as the first of Queries.
  void NewMasterQuery();

  // ---- Remote statements ----
  bool IsRemote() const;
  // The result cursor the server reports, opened from the reply being read: its
  // database (taken without a request), its open fields and, for a live result, its
  // field descriptors.
  void OpenRemoteResult(TRemoteFrame& reply);
  // Closes the result cursor and opens the one `reply` (the session's) reports.
  void ReplaceRemoteResult(TRemoteFrame& reply);
  // Frees the result cursor (which sends no request) and releases its database.
  void CloseRemoteResult() noexcept;

  // ---- The owner of the parser ----
  uint16_t ParserErrorCode() const override;
  std::string ParserTableName() const override;
  std::string ParserContext() const override;
  void AddParameter(TExpToken* node) override;
  // A query for the sub-select of IN ( SELECT ... ), parsed as a SELECT from the
  // parser's current token, with its ")" read when the parser asks so.
  TDataQuery* ParseSubQuery(TExpressionParser& parser, bool inParentheses) override;

  TDataDirectory* Database;  // not owned
  uint32_t RemoteHandle = 0;
  std::unique_ptr<TExpressionParser> Parser;
  TDataQuery* MasterQuery = nullptr;  // also the first of Queries
  std::vector<std::unique_ptr<TDataQuery>> Queries;
  std::vector<TExpToken*> Params;  // the nodes belong to the expression trees
  TPasswordHandler PasswordHandler;
  TProgressHandler ProgressHandler;
  TPreparedHook PreparedHook;
  TStatusHook StatusHook;
  uint8_t Kind = skNone;
  double ExecutionTime = 0;
  uint8_t RequestLive = 0;
  int32_t MaxRowCount = -1;  // none
  uint8_t LiveResult = 0;
  uint8_t ResultIsSource = 0;
  uint8_t SelectsAllColumns = 0;
  int32_t RowsAffected = 0;
  std::string ResultDatabaseName;             // remote
  TDataDirectory* ResultDatabase = nullptr;   // remote
  std::unique_ptr<TDataCursor> ResultCursor;  // remote
  uint8_t MultiStatement = 0;

 private:
  void BindParameter(size_t index, const TFieldDescriptor& descriptor, std::span<const uint8_t> values);
  void BindBlobParameter(size_t index, const TFieldDescriptor& descriptor, std::span<const uint8_t> values,
                         size_t at);

  // Remote statements (TQueryStatementRemote.cpp).
  void CreateRemote();
  void DestroyRemote() noexcept;
  void PrepareRemote(std::string_view text);
  void SetParamsRemote(uint16_t count, std::span<const TFieldDescriptor> descriptors, std::span<const uint8_t> values);
  void ExecuteRemote(TDataCursor*& cursor, uint16_t count, std::span<const TFieldDescriptor> descriptors,
                     std::span<const uint8_t> values);
  // Starts a request of this statement: connected, code set, handle written.
  TRemoteFrame& BeginRemoteRequest(uint16_t code);
  // Sends the request begun and awaits its reply, serving the server's callbacks; one
  // reconnect and resend where that cannot run anything twice. Checks the reply and
  // returns it for its fields.
  TRemoteFrame& SendWithReconnect();
  void ServeRemoteCallback();
  // Kind and result flags of a prepare reply or a prepare callback.
  void ReadResultFlags(TRemoteFrame& reply);
  // A SELECT whose result cursor comes with the prepare (servers from 30900).
  bool ResultOpensWithPrepare() const;
  // The local database follows a transaction statement the server ran.
  void FollowTransactionStatement();
  int64_t ServerVersion() const;

  std::vector<std::string> blobValues_;
};

}  // namespace korvel
