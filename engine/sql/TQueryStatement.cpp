/*
 * Parses, checks and runs an SQL text one statement at a time, or hands the work to the remote
 * methods when the session is remote. Prepare reads the first statement into Queries and Params,
 * SetParams copies values into the parameter nodes, and Execute runs those queries, then parses
 * and runs the rest of the text from where the parser stopped. Prepare therefore comes before
 * SetParams and Execute. Queries owns the trees while Params and MasterQuery only point into them,
 * so a new statement replaces all three.
 */
#include "engine/sql/TQueryStatement.h"

#include <algorithm>
#include <cstring>

#include "engine/base/EngineErrors.h"
#include "engine/sql/RemoteParamBlock.h"
#include "engine/sql/SqlTokens.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataSession.h"

namespace korvel {

TQueryStatement::TQueryStatement(TDataDirectory& database) : Database(&database) {
  NewMasterQuery();
  Parser = std::make_unique<TExpressionParser>(this);
  if (IsRemote()) CreateRemote();
}

// The queries go first: their trees hold the parameter nodes and the sub-select
// links; the parser holds neither.
TQueryStatement::~TQueryStatement() {
  if (IsRemote()) DestroyRemote();
  FreeQueries();
  Params.clear();
  Parser.reset();
}

void TQueryStatement::SetMaxRowCount(int32_t value) {
  MaxRowCount = value;
  if (MasterQuery != nullptr) MasterQuery->MaxRowCount = value;
}

bool TQueryStatement::CallPasswordHandler() { return PasswordHandler ? PasswordHandler() : false; }

// A statement prepared again starts from a new master query, so that no query of
// the earlier text stays behind to be checked or run with the new one.
void TQueryStatement::Prepare(std::string_view text) {
  if (IsRemote()) {
    PrepareRemote(text);
    return;
  }
  ParseFirstStatement(text);
  AfterParse();
}

void TQueryStatement::ParseFirstStatement(std::string_view text) {
  Parser->SetErrorCode(KORVEL_SQLPARSE);
  Parser->SetContext(kStatementContext);
  Parser->SetTableName("");
  Parser->SetText(text);
  Parser->NextToken();
  // Params holds bare pointers into the trees, so it is emptied before FreeQueries destroys the
  // nodes.
  Params.clear();
  FreeQueries();
  NewMasterQuery();
  MasterQuery->Parse(false, false, nullptr, false);
}

void TQueryStatement::AfterParse(bool checkQueries) {
  Kind = MasterQuery->Kind;
  if (Kind == skSelect) {
    MasterQuery->LiveResult = RequestLive;
    MasterQuery->MaxRowCount = MaxRowCount;
  } else {
    // Only a SELECT takes the caller's live request and row limit; other kinds run live and
    // without a limit.
    MasterQuery->LiveResult = 1;
    MasterQuery->MaxRowCount = -1;
  }
  if (checkQueries) {
    for (auto query = Queries.rbegin(); query != Queries.rend(); ++query) (*query)->CheckQuery();
  }
  LiveResult = MasterQuery->LiveResult;
  ResultIsSource = MasterQuery->ResultIsSourceCursor;
  SelectsAllColumns = MasterQuery->SelectsAllColumns;
  if (PreparedHook) PreparedHook(Kind, SelectsAllColumns != 0, ResultIsSource != 0, LiveResult != 0);
}

void TQueryStatement::Execute(TDataCursor*& cursor) { Execute(cursor, 0, {}, {}); }

void TQueryStatement::Execute(TDataCursor*& cursor, uint16_t count, std::span<const TFieldDescriptor> descriptors,
                              std::span<const uint8_t> values) {
  cursor = nullptr;
  if (IsRemote()) {
    ExecuteRemote(cursor, count, descriptors, values);
    return;
  }
  MultiStatement = 0;
  // A count of 0 leaves earlier SetParams bindings in force.
  if (count != 0) SetParams(count, descriptors, values);
  ExecuteQueries(cursor);
  double time = ExecutionTime;
  int32_t rows = RowsAffected;
  int32_t saved = rows;
  // Values are bound to the first statement only: Params is refilled by each later parse, so the
  // parameters of later statements run as NULL.
  while (!IsEndOfText(*Parser)) {
    MultiStatement = 1;
    FreeQueries();
    NewMasterQuery();
    Params.clear();
    cursor = nullptr;
    MasterQuery->Parse(false, false, nullptr, false);
    AfterParse();
    ExecuteQueries(cursor);
    time += ExecutionTime;
    // A rollback takes the row total back to its value at the transaction's start. An INSERT of 5
    // rows, a start, an UPDATE of 3 and a rollback give 5, then saved 5, then 8, then 5 again.
    if (Kind == skStartTransaction) {
      saved = rows;
    } else if (Kind == skRollback) {
      rows = saved;
    } else {
      rows += RowsAffected;
    }
    // ExecuteQueries overwrites both fields with one statement's figures, so the running totals
    // live in locals and are written back each turn.
    ExecutionTime = time;
    RowsAffected = rows;
  }
}

bool TQueryStatement::HasUnion() const {
  return std::any_of(Queries.begin(), Queries.end(),
                     [](const auto& query) { return query->HasUnion || query->UnionMember; });
}

// A query with UNION parts that is not one itself gets the parts merged into its
// result and the result put in its ORDER BY order.
static void MergeParts(TDataQuery& query) {
  if (!query.HasUnion || query.UnionMember || query.Kind != skSelect) return;
  query.MergeUnionResults();
  query.ApplyOrderBy();
  query.ResultCursor->RefreshToBegin();
  // Counted after the merge, so the figure covers the combined result and replaces the query's own
  // count.
  query.RowsAffected = query.ResultCursor->GetRecordCount();
}

void TQueryStatement::ExecuteQueries(TDataCursor*& cursor) {
  double time = 0;
  int32_t rows = 0;
  const bool unions = HasUnion();
  // Stops at index 1, because index 0 is the master, run last with the caller's cursor. With three
  // queries the order is 2, 1, then the master; the cursors of the others are dropped.
  for (size_t i = Queries.size(); i-- > 1;) {
    TDataQuery& query = *Queries[i];
    TDataCursor* scratch = nullptr;
    query.ExecuteQuery(scratch);
    MergeParts(query);
    time += query.ExecutionTime;
    if (unions) rows += query.RowsAffected;
  }
  MasterQuery->ExecuteQuery(cursor);
  MergeParts(*MasterQuery);
  time += MasterQuery->ExecutionTime;
  if (unions && MasterQuery->HasUnion && !MasterQuery->UnionMember) {
    rows += MasterQuery->RowsAffected;
  } else {
    // Without a UNION only the master's rows are reported, while the time still includes its
    // sub-selects.
    rows = MasterQuery->RowsAffected;
  }
  ExecutionTime = time;
  RowsAffected = rows;
}

TDataQuery* TQueryStatement::AddQuery(std::unique_ptr<TDataQuery> query) {
  Queries.push_back(std::move(query));
  return Queries.back().get();
}

void TQueryStatement::FreeQueries() {
  while (!Queries.empty()) Queries.pop_back();
  MasterQuery = nullptr;
}

void TQueryStatement::NewMasterQuery() {
  // The master must sit at index 0, since ExecuteQueries skips that place in its loop.
  Queries.clear();
  MasterQuery = AddQuery(std::make_unique<TDataQuery>(this));
  MasterQuery->MaxRowCount = MaxRowCount;
}

uint16_t TQueryStatement::ParserErrorCode() const { return KORVEL_SQLPARSE; }
std::string TQueryStatement::ParserTableName() const { return ""; }
std::string TQueryStatement::ParserContext() const { return std::string(kStatementContext); }

// An unbound parameter is NULL until a value is bound to it.
void TQueryStatement::AddParameter(TExpToken* node) {
  node->IsNull = 1;
  Params.push_back(node);
}

// Queries other than the master are live: the query's own parse resets the flag, so
// it is set once the parse is done.
TDataQuery* TQueryStatement::ParseSubQuery(TExpressionParser& /*parser*/, bool inParentheses) {
  // The query joins Queries before its parse, so a sub-select nested in it gets a later index and
  // the last-to-first loops check and run the inner one first.
  TDataQuery* query = AddQuery(std::make_unique<TDataQuery>(this));
  query->Parse(true, inParentheses, nullptr, false);
  query->LiveResult = 1;
  return query;
}

// ---- Parameter values ----

void TQueryStatement::SetParams(uint16_t count, std::span<const TFieldDescriptor> descriptors,
                                std::span<const uint8_t> values) {
  if (IsRemote()) {
    SetParamsRemote(count, descriptors, values);
    return;
  }
  // The shortest of the three decides: a count of 3 with 2 descriptors and 4 parameters binds two
  // and makes the last two NULL.
  const size_t bound = std::min<size_t>({count, descriptors.size(), Params.size()});
  for (size_t i = 0; i < bound; ++i) {
    RequireParamBytes(values, descriptors[i].Offset, 1, i);
    BindParameter(i, descriptors[i], values);
  }
  for (size_t i = bound; i < Params.size(); ++i) Params[i]->IsNull = 1;
}

void TQueryStatement::BindParameter(size_t index, const TFieldDescriptor& descriptor,
                                    std::span<const uint8_t> values) {
  TExpToken& node = *Params[index];
  const size_t at = descriptor.Offset;
  node.DataType = descriptor.FieldType;
  node.SubType = descriptor.SubType;
  node.IsNull = values[at] == 0 ? 1 : 0;
  if (descriptor.FieldType == edtBlob) {
    BindBlobParameter(index, descriptor, values, at + 1);
    return;
  }
  const size_t size = descriptor.PhysicalSize;
  node.SetDataSize(static_cast<int32_t>(size));
  node.Scale = descriptor.Scale;
  // With offset 8 and size 4 the flag is byte 8 and the value bytes 9 to 12. These are required
  // and copied even for NULL, so the buffer must hold them.
  RequireParamBytes(values, at + 1, size, index);
  if (size > 0) std::memcpy(node.Value.data(), values.data() + at + 1, size);
}

// A NULL blob names no value, so its length and handle are not read.
void TQueryStatement::BindBlobParameter(size_t index, const TFieldDescriptor& descriptor,
                                        std::span<const uint8_t> values, size_t at) {
  TExpToken& node = *Params[index];
  node.Scale = 0;
  if (node.IsNull) {
    node.SetDataSize(0);
    return;
  }
  const std::string_view bytes = BlobParamValue(values, at, index, blobValues_);
  const size_t length = bytes.size();
  const bool memo = descriptor.SubType == edsMemo;
  // A memo gets one extra byte for a closing zero: 5 bytes of text give a size of 6 with Value[5]
  // = 0, while other blobs keep size 5.
  node.SetDataSize(static_cast<int32_t>(length + (memo ? 1 : 0)));
  if (length > 0) std::memcpy(node.Value.data(), bytes.data(), length);
  if (memo) node.Value[length] = 0;
}

uint32_t TQueryStatement::AddBlobValue(std::string bytes) {
  blobValues_.push_back(std::move(bytes));
  // The handle is the list's size after the append, so the value lies at handle - 1; after
  // ClearBlobValues numbering starts from 1 again and earlier handles no longer name their values.
  return static_cast<uint32_t>(blobValues_.size());
}

}  // namespace korvel
