#pragma once
// TDataQuery: one parsed SQL statement of a TQueryStatement: the statement itself,
// or a part of it that runs as a query of its own (an IN sub-select, a part after
// UNION, the SELECT of INSERT ... SELECT). It holds the clauses in the classes of
// this folder, the flags and options the text gave and, after execution, the
// result. The grammar routines fill it from the statement's expression parser,
// starting on their first token and leaving the parser on the first token after
// what they read.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/EngineCharClasses.h"
#include "engine/base/TFieldDescriptor.h"
#include "engine/expr/ExpressionTree.h"
#include "engine/expr/TExpressionLinks.h"
#include "engine/sql/AggregateCombine.h"
#include "engine/storage/FilterRecordTruth.h"
#include "engine/storage/TFilterLinks.h"
#include "engine/storage/TIndexDescriptor.h"
#include "engine/sql/StatementKinds.h"
#include "engine/sql/TCheckedConditions.h"
#include "engine/sql/TCreateField.h"
#include "engine/sql/TCreateIndex.h"
#include "engine/sql/TGroupByField.h"
#include "engine/sql/TKeptPlacement.h"
#include "engine/sql/TOrderByField.h"
#include "engine/sql/TResultField.h"
#include "engine/sql/TSourceTable.h"
#include "engine/sql/TUpdateField.h"
#include "engine/sql/TUpdateValue.h"

namespace korvel {

class TDataCursor;
class TDataDirectory;
class TExpressionParser;
class TFilter;
class TGroupFold;
class TQueryStatement;
struct TTableCreateParams;
struct TTableRestructureParams;

// What a query's parse sets and Reset puts back: kind, flags, time, rows, names,
// options and counters, with their defaults.
struct TDataQueryOptions {
  uint8_t SubSelect = 0;  // the text must start with SELECT
  uint8_t Kind = skNone;
  uint8_t Parenthesized = 0;  // closed by ")"
  double ExecutionTime = 0;
  uint8_t LiveResult = 0;
  int32_t RowsAffected = 0;
  uint8_t Distinct = 0;
  uint8_t HasAvg = 0;
  uint16_t ExecutorCounter = 0;
  uint8_t HasExpressionColumns = 0;
  uint8_t HasBlobExpressionColumn = 0;
  uint8_t WhereLeftOnOneTable = 0;
  uint8_t WhereLeftOnJoinedRows = 0;
  uint8_t HasMultipleSources = 0;
  uint8_t NoJoinOptimize = 0;
  uint8_t HasWhere = 0;
  uint8_t HasHaving = 0;
  uint8_t HasOrderBy = 0;
  uint8_t OrderByIndexed = 0;
  uint8_t LiveIndexNumber = 255;  // record order
  uint8_t OrderByExpressionColumn = 0;
  uint8_t OrderByNoCase = 0;
  uint8_t HasGroupBy = 0;  // also set when aggregates make one group
  uint8_t OrderByIsGroupOrder = 0;
  uint8_t AggregatesOnly = 0;
  uint8_t CountStarFastPath = 0;
  uint8_t HavingPresent = 0;  // the executor's copy of HasHaving
  uint8_t ResultLive = 0;
  uint8_t ResultIsSourceCursor = 0;
  uint8_t InMemory = 0;  // MEMORY for the INTO target or a definition's table
  uint8_t InsertFromSelect = 0;
  TDataQuery* InsertSource = nullptr;  // owned through the statement's Queries
  uint8_t UnionMember = 0;             // the part after a UNION
  uint8_t HasUnion = 0;                // a UNION part follows
  uint8_t UnionAll = 1;
  TDataQuery* UnionChild = nullptr;  // owned through the statement's Queries
  TDataQuery* UnionParent = nullptr;
  std::string TargetTable;  // INTO table or a definition's table, maybe "dir\name"
  std::string TargetIndex;  // DROP INDEX
  uint8_t ResultHasBlob = 0;
  // The select-list columns copied from the source rows through a copy of their values
  // to work on, with their source fields' descriptors, taken once per run
  // (PrepareColumnCopies); a value's work room. Target is the result field's descriptor.
  // A column whose source bytes are written as they lie (same type and size, no
  // aggregate) is a move instead (ColumnMoves).
  struct TColumnCopy {
    const TResultField* Field = nullptr;
    TFieldDescriptor Source;
    const TFieldDescriptor* Target = nullptr;
  };
  std::vector<TColumnCopy> ColumnCopies;
  // The direct columns as a plan of plain moves, made once per run: where the source
  // field's bytes lie and where the result field's go. A value the result stores as it
  // comes, or a text it would store unchanged, is moved without the field writer; any
  // other direct value goes through the writer.
  enum class TMoveKind : uint8_t { AsItComes, Text, Written };
  struct TColumnMove {
    const std::vector<uint8_t>* SourceRecord = nullptr;
    const TFieldDescriptor* Target = nullptr;
    uint16_t From = 0;
    uint16_t To = 0;
    uint8_t Size = 0;
    TMoveKind Kind = TMoveKind::Written;
  };
  std::vector<TColumnMove> ColumnMoves;
  std::vector<uint8_t> ColumnValue;
  // The aggregate columns of the result with their fields' descriptors (and an
  // average's hidden count), taken once per run (PrepareAggregateSteps): a row is
  // folded into its group for every record, without a field look-up per value.
  struct TAggregateStep {
    const TResultField* Field = nullptr;
    TFieldDescriptor Value;
    TFieldDescriptor Count;
    // Adds a row's value in without a decision per value (AggregateCombine.h); nullptr
    // where the general routine does it.
    TAggregateCombine Combine = nullptr;
    // The average's count is a plain integer field, added in place.
    bool PlainCount = false;
  };
  std::vector<TAggregateStep> AggregateSteps;
  uint8_t WithLocks = 0;
  // While a SELECT's rows are made, the joins' look-ups share reads of their joined
  // tables over runs of owner rows (TTableJoin::Match).
  bool HoldsJoinReads = false;
  // A SELECT's walk has met a plain join whose target has no row, on a path of inner
  // joins from the driving table: no joined row can follow, and every table's walk
  // ends (TTableJoin::Match). Cleared for each run.
  bool WalkFoundEmptyTable = false;
  TSourceTable* DrivingSource = nullptr;
  uint8_t Encrypted = 0;
  std::string Password;
  uint16_t LanguageId = 0;
  uint16_t SortId = 0;
  int16_t BlobBlockSize = 512;
  std::string Description;
  int16_t UserMajorVersion = 1;
  int16_t UserMinorVersion = 0;
  uint32_t NewLastAutoInc = 0xFFFFFFFF;  // -1: keep the table's
  uint8_t NoAutoInc = 0;
  uint8_t NoBackup = 0;
  int32_t CommitInterval = 0;
  uint8_t CommitFlush = 0;
  uint8_t PasswordGiven = 0;
  uint8_t LanguageGiven = 0;
  uint8_t SortGiven = 0;
  uint8_t BlobBlockSizeGiven = 0;
  uint8_t DescriptionGiven = 0;
  uint8_t UserMajorVersionGiven = 0;
  uint8_t UserMinorVersionGiven = 0;
  uint8_t CommitIntervalGiven = 0;
  int32_t TopCount = -1;  // none
  int32_t ExecutorRowCounter = -1;
  int32_t ExecutorRowLimit = -1;
  uint8_t IfExists = 0;
  uint8_t IfNotExists = 0;
  uint8_t FirstAggregateCall = 0;
  uint8_t StopWordsGiven = 0;
  CharSet256 SpaceChars;
  CharSet256 IncludeChars;
  uint8_t SelectsAllColumns = 0;  // the select list is the single item "*"
};

class TDataQuery : public TDataQueryOptions, public TExpressionLinks {
 public:
  // Every default, empty lists.
  explicit TDataQuery(TQueryStatement* statement) : Statement(statement) {}
  // Frees in this order: stop words, each source's joins and the sources from the
  // front, the extra sources, the result (CloseResult), the field and value lists,
  // the indexes, the ORDER BY and GROUP BY lists, the condition trees.
  virtual ~TDataQuery();
  TDataQuery(const TDataQuery&) = delete;
  TDataQuery& operator=(const TDataQuery&) = delete;

  // Back to the defaults of a new query (LiveResult 0), stop words cleared;
  // Executed, MaxRowCount and the lists stay.
  void Reset();

  // Parses one statement from the parser's current token, dispatched by its leading
  // keywords; nothing while Executed is set.
  void Parse(bool mustBeSelect, bool parenthesized, TDataQuery* parent, bool unionMember);

  // ---- Check (TDataQueryCheck.cpp) ----
  // Opens what the query reads, resolves the names, plans the joins, decides whether
  // a SELECT result is live and makes the result table or the target cursor.
  void CheckQuery();
  void OpenSources();
  void AllocateSourceBuffers();
  void RefreshSources();
  bool CanBeLive() const;
  // Chooses the index that gives a live result its ORDER BY order.
  void FindOrderByIndex();
  bool IndexMatchesOrder(const TIndexDescriptor& order, const TIndexDescriptor& index, bool stringKey) const;

  // ---- Result (TDataQueryResultTable.cpp) ----
  void CreateResultCursor();
  void CreateResultTable();
  void SetLiveFieldDescs();

  // ---- Select list and clauses (TDataQuerySelectList.cpp, TDataQueryClauseChecks.cpp) ----
  void CheckSelectList();
  void ExpandTableColumns(TSourceTable& table, size_t& position);
  std::string MakeResultColumnName(const std::string& columnText, const std::string& alias, const TResultField* self,
                                   uint8_t kind) const;
  TResultField* FindResultColumn(bool includeAggregates, const std::string& name, int16_t& fieldNumber,
                                 const std::string& table) const;
  bool IsAggregateOnly() const;
  bool IsCountStarOnly() const;
  void CheckOrderBy();
  void CheckGroupBy();
  void CheckDistinct();
  bool OrderByMatchesSortKeys() const;
  void CheckHaving();
  void ResolveHavingAggregates(TExpToken*& node);
  void CheckUnionColumns() const;

  // ---- Sources and joins (TDataQueryJoins.cpp) ----
  TSourceTable* FindSourceColumn(const std::string& alias, const std::string& column, int16_t& fieldNumber) const;
  TSourceTable* FindSourceTable(const std::string& alias) const;
  bool ResolveSourceColumn(TExpToken& column) const;
  ColumnResolver SourceColumnResolver() const;
  // Whether the expression refers to several tables; `alias` the one it refers to.
  bool TablesOf(TExpToken* node, std::string& alias) const;
  bool HasJoinComparison(TExpToken* node, bool outerOnly) const;
  void ChainSourceTables();
  void ExtractJoins();
  void SortSourcesByLevel();
  void PruneJoins();
  // The joins walked from the driving table reach every table once; the plain joins
  // are laid again between the trees of typed joins when they do not (TDataQueryJoinTree.cpp).
  void CheckJoinTree();
  void RelinkPlainJoins();
  bool IsJoinTarget(const TSourceTable* table, const TTableJoin* except) const;

  // ---- WHERE placement (TDataQueryWhere.cpp) ----
  // The WHERE conditions placed for a run, the joins reordered between the passes
  // when that pays.
  void PlaceConditions();
  void DistributeWhere(int pass);
  void PlaceTableCondition(int pass, TExpToken* condition, TSourceTable* table);
  // A copy of a WHERE condition made ready for a cursor: constants converted to their
  // column's type, prefix comparisons made partial compares.
  ExpressionHolder PrepareCondition(const TExpToken& condition);
  // A prepared condition that an index answers, one that none does: a filter on the
  // table, the deferred condition or (indexed, one table) the slots the walk reads.
  void PlaceIndexed(TSourceTable& table, ExpressionHolder prepared);
  // The condition is the whole WHERE of a SELECT from one table that the last check
  // typed for the runs to come.
  bool MayKeepPlacement(const TExpToken& condition) const;
  void PlaceUnindexed(TSourceTable& table, ExpressionHolder prepared);
  bool FiltersSmallTableFirst(const TSourceTable& table) const;
  void AddWhereFilter(TSourceTable& table, ExpressionHolder prepared);
  void DeferCondition(ExpressionHolder prepared);
  bool IsBelowLeftJoin(const TSourceTable* table) const;
  bool EveryRowNeeds(const TSourceTable* table) const;

  // ---- Join order (TDataQueryJoinOrder.cpp) ----
  bool JoinReorderPays(std::vector<TSourceTable*>& candidates) const;
  void ReorderJoins(const std::vector<TSourceTable*>& candidates);
  // The owner of the inner join that reaches `table`, nullptr for none.
  TSourceTable* InnerJoinParent(const TSourceTable* table) const;
  // The first table of the chain of inner joins that reaches `table`.
  TSourceTable* InnerJoinRoot(const TSourceTable* table) const;
  bool MayDriveInstead(const TSourceTable* table) const;

  // ---- Execution (TDataQueryExecute.cpp) ----
  // Runs the query; `cursor` the result cursor of a SELECT, else nullptr.
  void ExecuteQuery(TDataCursor*& cursor);
  void ResetJoins();
  // ---- The reads a run holds (TDataQueryReads.cpp) ----
  void ReportProgress(int32_t percent, bool& cancel);
  // The statement reads of the sources, whose start takes in the changes made since
  // the last run (as RefreshSources does).
  void BeginSourceReads();
  void EndSourceReads();
  // The run walks the slots of its one source, and few of them.
  bool WalksFewRecords() const;
  // Gives back the reads the joins' look-ups share; never raises.
  void GiveBackJoinReads() noexcept;

  // ---- INSERT, UPDATE and DELETE (TDataQueryTargetColumns.cpp, TDataQueryValueWriter.cpp) ----
  void CheckInsertValues();
  // The target columns resolved, "*" (INSERT only) spread over the visible fields.
  void ResolveTargetColumns(bool starAllowed);
  void CheckValueTypes();
  void WriteTargetValue(TDataCursor& target, const TUpdateField& column, const TExpToken& value, uint8_t* record,
                        bool update);
  void RunInsertValues();
  // ---- INSERT ... SELECT (TDataQueryInsertSelect.cpp) ----
  // This query is the SELECT of the statement's INSERT.
  bool IsInsertSource() const;
  // One of this SELECT's tables is the INSERT's target.
  bool ReadsInsertTarget();
  void CheckInsertSelect();
  void ValuesFromSelect();
  ColumnReader InsertSourceColumns(uint8_t* row);
  void AppendSelectedRow(TDataCursor& target, uint8_t* record, const ColumnReader& columns);
  void RunInsertSelect();
  // UPDATE and DELETE: sources opened writable, joins planned, the target driving.
  void CheckRowChange();
  void RunDelete();
  void CheckUpdate();
  void RunUpdate();
  void ChangeTargetRecord(TDataCursor& target, std::vector<uint8_t>& changed);
  void ReleaseTargetBlobs(TDataCursor& target);
  // Applies `change` to the target's current record for every passing joined row.
  void WalkChangedRows(TDataCursor& target, const std::function<void()>& change);
  // The WHERE and join conditions bound and checked again, the sources refreshed.
  void BindConditions();
  // The same without the refresh.
  void CheckConditions();

  // ---- Definitions (TDataQueryDefinitionRuns.cpp) ----
  void ExecuteCreateTable();
  void ExecuteAlterTable();
  void ExecuteDropTable();
  void ExecuteCreateIndex();
  void ExecuteDropIndex();
  // Exclusive, in memory as written, neither temporary nor a statement result.
  void SetDefinitionCursorOptions();
  void FillDefinitionOptions(TTableCreateParams& params) const;
  // The table options the statement did not write, from the open table.
  void TakeTableOptions(TDataCursor& cursor);
  // The table's definition with the statement's changes applied; the table untouched.
  void ReadAlteredDefinition(TTableRestructureParams& restructure);

  // ---- Rows (TDataQueryRows.cpp) ----
  bool FirstRow();
  bool NextRow();
  void RunSelect();
  // Ends the result table's deferred keys after a failed run, the failure kept.
  void EndDeferredResultKeys();
  // A new result record from the current joined row.
  void MakeResultRecord(uint8_t* record);
  void PrepareColumnCopies();
  TColumnMove PlanColumnMove(const TResultField& field, const TFieldDescriptor& source,
                             const TFieldDescriptor& target);
  void CopySourceColumns(uint8_t* record);
  void MoveSourceColumns(uint8_t* record);
  void PutResultValue(const TColumnCopy& copy, uint8_t* record, const uint8_t* value);
  void EvaluateColumns(uint8_t* record);
  void SourceColumnValue(TExpToken& column);
  void ResultColumnValue(const uint8_t* record, TExpToken& column);
  ColumnReader SourceColumns();
  // The joined-row and deferred conditions hold for the current joined row.
  bool RowAccepted();

  // ---- Aggregates and the sorting tail (TDataQueryAggregates.cpp, TDataQuerySortTail.cpp) ----
  void RunAggregateSelect();
  void PrepareAggregateSteps();
  // Mode 1 starts a group with `accumulator`, mode 0 adds row `other` into it (the
  // modes of the grouping sort's callback).
  void CombineAggregateRow(int start, const uint8_t* other, uint8_t* accumulator);
  void CombineAggregateStep(const TAggregateStep& step, const uint8_t* other, uint8_t* accumulator) const;
  // The hidden count of each average: 1 when the row has a value, else 0.
  void SetAverageCounts(uint8_t* record) const;
  void FinishAverages(uint8_t* record);
  bool HavingAccepts(uint8_t* record);
  void SortResult();
  void ApplyOrderBy();

  // ---- Groups folded while the rows are made (TDataQueryGroupFold.cpp) ----
  // A fold of the result's groups where the grouping sort compares their keys as
  // plain bytes and the rows hold no blob; else none.
  std::unique_ptr<TGroupFold> NewGroupFold();
  // Folds the record into its group, or appends it when the fold has no room for it.
  void FoldOrAppend(TGroupFold* fold, uint8_t* record);
  void AppendFoldedGroups(const TGroupFold* fold);

  // ---- UNION (TDataQueryUnion.cpp) ----
  void MergeUnionResults();
  void RemoveUnionDuplicates();

  // ---- Links of the expressions (TDataQueryLinks.cpp) ----
  int32_t SubSelectColumnCount(TDataQuery* query) override;
  bool ResolveSubSelectColumn(TDataQuery* query, TExpToken& node) override;
  void* AddAutoIncSource(std::string_view tableName) override;
  int32_t LastAutoInc(void* tableLink) override;
  bool TextSearch(void* tableLink, uint16_t fieldNumber, std::string_view searchText,
                  const TExpToken& columnValue) override;
  int32_t TextOccurs(void* tableLink, uint16_t fieldNumber, std::string_view searchText,
                     const TExpToken& columnValue) override;
  bool SubSelectHasMatch(TDataQuery* query, TExpToken& condition) override;
  bool FilterSubSelectResult(TExpToken& condition);
  // The statement-wide truth of a condition over the current source rows.
  TFilterTruth SourceTruth(const TExpToken* condition);

  // The session's progress step in percent.
  int32_t ProgressPercentStep() const;
  // Frees the result cursor unless it is a source table's, and gives back the
  // result's database use.
  void CloseResult();

  // ---- Statement grammars ----
  void ParseSelect();
  void ParseInto();
  void ParseJoins(int16_t& tableCounter);
  void CheckDuplicateAlias(std::string_view name, const TSourceTable* table) const;
  void ParseWhere();
  void ParseGroupBy();
  void ParseHaving();
  void ParseOrderBy();
  void ParseUnion();
  void ParseSelectOptions();
  void ParseInsert();
  void ParseUpdate();
  void ParseDelete();
  void ParseCommitOptions();
  void ParseEndOfStatement();

  // ---- Clause expressions ----
  void ParseSelectItem(TResultField& field);
  void ParseColumn(TUpdateField& field, bool singleOperand);
  void ParseValue(TUpdateValue& value);
  // Reads a WHERE or ON condition, ANDs it into WhereCondition and returns it.
  TExpToken* ParseCondition(bool allowSubSelects);
  void ParseHavingCondition();
  // Marks an ON condition: the from-JOIN mark on every node reached through NOT,
  // AND and OR, the join kind on each comparison between two columns.
  static void MarkJoinCondition(uint8_t joinKind, TExpToken* condition);

  // ---- Definition grammars ----
  void ParseCreateTable();
  void ParseAlterTable();
  void ParseCreateIndex();
  void ParseDropTable();
  void ParseDropIndex();
  void ParseColumnDefinition(TCreateField& field, bool typeRequired);
  void ParseIndexOptions(TCreateIndex& index);
  void ParseIndexColumns(TCreateIndex& index);
  void ParseIndexColumn(TCreateIndex& index);
  void ParseCompression(TCreateIndex& index);
  void ParseCreateTableOptions();
  void ParseAlterTableOptions();
  void ParseTextIndex();
  void ParseDescription();
  void ParseBlobBlockSize();
  void ParseUserVersion();
  void ParseLastAutoInc();
  void ParseNoBackup();
  void ParseStopWords();
  CharSet256 ParseCharacterSet();
  void ParseLastAutoIncValue();
  void ParseIndexReference(std::string& tablePart, std::string& indexPart);

  TQueryStatement* Statement;
  // What the source cursors' filters (and their clones') reach this query by; cleared
  // when the query goes.
  std::shared_ptr<TStatementLink> FilterLink = std::make_shared<TStatementLink>(TStatementLink{this});
  TDataDirectory* ResultDatabase = nullptr;  // the use taken for the result table
  uint8_t Executed = 0;  // a SELECT has delivered its result
  int32_t MaxRowCount = -1;
  std::vector<std::unique_ptr<TOrderByField>> OrderByFields;
  // The result's ORDER BY sort fields, kept from run to run (ApplyOrderBy).
  std::vector<TFieldDescriptor> OrderKeys;
  std::vector<std::unique_ptr<TGroupByField>> GroupByFields;
  TDataCursor* ResultCursor = nullptr;  // owned unless ResultIsSourceCursor
  std::vector<std::unique_ptr<TSourceTable>> Sources;  // FROM order, a RIGHT JOIN table in front
  std::vector<std::unique_ptr<TSourceTable>> ExtraSources;
  std::vector<std::unique_ptr<TResultField>> ResultFields;
  std::vector<std::unique_ptr<TUpdateField>> UpdateFields;
  std::vector<std::unique_ptr<TUpdateValue>> UpdateValues;
  std::vector<std::unique_ptr<TCreateField>> CreateFields;
  std::vector<std::unique_ptr<TCreateIndex>> CreateIndexes;
  std::unique_ptr<TCreateIndex> TextIndex;
  TExpToken* WhereCondition = nullptr;   // owned; WHERE and every ON, joined by AND
  TExpToken* HavingCondition = nullptr;  // owned
  TExpToken* ResidueConditions[2] = {};  // owned; the executor's
  TFilter* FilterHandles[2] = {};        // the executor's: last WHERE filter, sub-select membership filter
  TSourceTable* ResultSource = nullptr;  // the source whose cursor is the live result
  // The conditions the first pass of the placement prepared that no index answers,
  // placed once the joins are ordered.
  struct TPreparedCondition {
    TSourceTable* Table = nullptr;
    ExpressionHolder Prepared;
  };
  std::vector<TPreparedCondition> UnindexedConditions;
  // What the last check of the conditions saw (CheckConditions).
  TCheckedConditions CheckedConditions;
  // How the last run placed a WHERE that its index keys answer whole (TDataQueryWhere.cpp).
  TKeptPlacement KeptPlacement;
  std::vector<std::string> StopWords;

 private:
  TExpressionParser& Parser() const;
  bool IsMasterQuery() const;
  void DispatchStatement(bool mustBeSelect);
  void ParseTransactionStatement();
  // SELECT's FROM list; DELETE reads the same one.
  void ParseFromItems(int16_t& tableCounter, std::span<const std::string_view> correlationStops);
  // A new source table named by a table reference, numbered by the counter.
  std::unique_ptr<TSourceTable> NewSourceTable(int16_t& tableCounter, std::string_view nameMessage);
  void ParseCorrelationName(TSourceTable& table, std::span<const std::string_view> stops);
  // AS name, or a name that is none of `stops`; nothing when neither is current.
  std::optional<std::string> ReadCorrelationName(std::span<const std::string_view> stops);
  void ParseInsertSource(bool parenthesized);
  void ParseFirstUpdateFromItem(int16_t& tableCounter);
  void ParseTop();
  void ParseLanguage();
  void ParseEncrypted();
  void ParseSelectListItem();
  void ParseDisplayName(TResultField& field);
  void ParseColumnOptions(TCreateField& field, bool markPresence);
  void ParsePrimaryKey(uint8_t TCreateIndex::*flag);
  void ParseAlteration();
  void ParseDropAlteration();
};

}  // namespace korvel
