#pragma once
// TFilterLinks: what the expression parser, checker and evaluator reach through a
// cursor while they work on its filters: the parser's error code, table name and
// context words, and the column values of the record being tested. A filter that an
// SQL statement placed on its source cursor may test sub-selects and last
// auto-increment values: those requests go on to the statement's links.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/TFieldDescriptor.h"
#include "engine/expr/TExpressionLinks.h"
#include "engine/expr/TExpressionOwner.h"

namespace korvel {

class TDataCursor;

// The statement whose conditions a cursor's filters test, shared by the statement's
// source cursor and every clone of it. The statement clears `links` when it goes, so
// that a clone that outlives it refuses to test sub-selects rather than reach a
// statement that no longer exists.
struct TStatementLink {
  TExpressionLinks* links = nullptr;
};

class TFilterLinks : public TExpressionOwner, public TExpressionLinks {
 public:
  explicit TFilterLinks(TDataCursor& cursor) : cursor_(cursor) {}

  uint16_t ParserErrorCode() const override;
  std::string ParserTableName() const override;
  std::string ParserContext() const override;

  // FilterColumnValue: the value of the column node's field in the record buffer.
  ColumnReader Columns();
  // FilterColumnInfo: the field number, type, subtype, size and scale of a name.
  ColumnResolver ColumnInfo();

  // TEXTSEARCH and TEXTOCCURS over the column's value in the record.
  bool TextSearch(void* tableLink, uint16_t fieldNumber, std::string_view searchText,
                  const TExpToken& columnValue) override;
  int32_t TextOccurs(void* tableLink, uint16_t fieldNumber, std::string_view searchText,
                     const TExpToken& columnValue) override;

  // The statement whose conditions the cursor's filters test; nullptr: none.
  void SetStatementLink(std::shared_ptr<TStatementLink> link) { statement_ = std::move(link); }
  const std::shared_ptr<TStatementLink>& StatementLink() const { return statement_; }
  int32_t SubSelectColumnCount(TDataQuery* query) override;
  bool ResolveSubSelectColumn(TDataQuery* query, TExpToken& node) override;
  void* AddAutoIncSource(std::string_view tableName) override;
  int32_t LastAutoInc(void* tableLink) override;
  bool SubSelectHasMatch(TDataQuery* query, TExpToken& condition) override;

 private:
  void ReadBlobColumn(const TFieldDescriptor& field, const uint8_t* record, TExpToken& column);
  // The statement's links; nullptr for a cursor of no statement. Raises
  // KORVEL_INVALIDFILTER when the statement has been freed.
  TExpressionLinks* Statement() const;

  TDataCursor& cursor_;
  std::shared_ptr<TStatementLink> statement_;
};

}  // namespace korvel
