#pragma once
// The five kinds of templates that travel between installations through a template
// exchange folder: fixed query conditions, fixed sheet output templates, check
// expressions, query output formats and brief statistics templates. One descriptor per
// kind says everything the export dialog and the import list need: the tables in the
// subsystem database and in the folder, the list the dialog shows, which columns are
// copied as text and which byte for byte, the messages, the kind string the import list
// is opened with, and how imported templates are identified (by name, or numbered).
//
// The exchange folder holds each kind's tables as Paradox tables made by a Create Table
// statement written one clause per line, so another installation reads them as its own.

#include <optional>
#include <string>
#include <vector>

namespace shell {

enum class TemplateKind { FixQuery, FixSheetOut, ProofreadExpression, QueryOutFormat, TJList };

// How a column's value travels: as text (a text is cut to an alpha column's width), or
// as its bytes unchanged (binary blobs and the memo blobs of brief statistics templates).
enum class ExchangeTransfer { Text, Raw };

// A column of an exchange table, with its type as the Create Table statement writes
// it: Varchar(n) an alpha field of n GBK bytes, Integer a long integer, AUTOINC numbered
// by the table, BLOB(0,1) a memo and BLOB(1,2) a binary blob.
struct ExchangeColumn {
  const char* name;
  const char* type;
  ExchangeTransfer transfer = ExchangeTransfer::Text;

  // The bytes of an alpha column; 0 for the others.
  int AlphaWidth() const;
  bool AutoIncrement() const;
  bool Memo() const;
  bool Binary() const;
};

struct ExchangeTable {
  const char* name;
  std::vector<ExchangeColumn> columns;
  std::vector<const char*> key;  // the primary key's columns, leading the table

  const ExchangeColumn* Column(const std::string& name) const;
};

// A column of the dialog's list: field, display width in characters, title.
struct ListColumn {
  const char* field;
  int width;
  const char* title;
};

struct TemplateKindDescriptor {
  TemplateKind kind;
  const char* formName;   // the dialog's object name
  const char* caption;
  const char* listQuery;  // the subsystem database's templates of the kind
  std::vector<ListColumn> visibleColumns;  // the tick column "Selected" first
  std::vector<const char*> hiddenFields;
  const char* kindString;  // the import list's kind
  bool firstRowTicked;     // the dialog opens with its first row ticked
  bool rowColouring;       // ticked rows are painted (all but brief statistics)
  bool centred;            // opens centred on the main window
  ExchangeTable master;    // the master (or only) table; its name is the database's too
  std::optional<ExchangeTable> detail;
  // Kinds with names: the name column that ties master and detail rows and identifies
  // a template. Numbered kinds: nullptr, and `numberColumn` is renumbered on import.
  const char* nameColumn;
  const char* numberColumn;
  const char* maximumQuery;  // numbered kinds: the highest number in the database
  const char* importListKey;   // the import list's key column (shown as "编号")
  const char* importListName;  // the import list's name column (shown as "名称")
  const char* importListQuery; // the import list's statement on the folder
  // Messages.
  const char* nothingTicked;
  const char* createFailed;
  const char* exported;
  const char* imported;
  const char* clashQuestion;  // follows the name directly; kinds with names only
};

// In the order of the menu 辅助功能 > 导入导出.
const std::vector<TemplateKindDescriptor>& TemplateKinds();
const TemplateKindDescriptor& KindDescriptor(TemplateKind kind);
// The kind of an import list's kind string, compared exactly; nullptr for another.
const TemplateKindDescriptor* KindOfString(const std::string& kindString);

// The lines of the statement that creates `table` in an exchange folder, one clause a
// line.
std::vector<std::string> ExchangeCreateStatement(const ExchangeTable& table);

}  // namespace shell
