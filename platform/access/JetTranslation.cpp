/*
 * Turns one Jet statement into SQLite text by working on its tokens. Run first cuts the closing
 * semicolon and refuses constructs with no translation, then picks a handler by the leading words.
 * A handler sends token ranges through RewriteJetExpressions or, as for a table's columns, builds
 * the text piece by piece; what no handler takes ends in Refuse, which raises. The token list is
 * shared and changed in place, so the cutting must come before handlers count tokens.
 */
#include "platform/access/JetTranslation.h"

#include <algorithm>

#include "platform/access/JetExpressions.h"
#include "platform/access/JetFunctions.h"
#include "platform/access/JetTokens.h"
#include "platform/access/SqlQuoting.h"
#include "platform/access/SqliteStatement.h"
#include "platform/text/Gbk.h"

namespace platform::access {
namespace {

using Tokens = std::vector<JetToken>;

// Only bare words match, so a bracketed name such as [Order] is not taken for a keyword.
bool IsAnyWord(const JetToken& token, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [&](std::string_view w) { return token.IsWord(w); });
}

class Translator {
 public:
  // The tokens own their text, but sql_ only views the caller's, which must outlive the
  // translator.
  explicit Translator(std::string_view sql) : sql_(sql), tokens_(TokenizeJet(sql)) {}

  JetStatement Run() {
    CutStatementEnd();
    RefuseUnknownConstructs();
    // Blank text or a lone ";" leaves no tokens, so this must stand before the first one is read.
    if (tokens_.empty()) Refuse("The statement is empty");
    const JetToken& first = tokens_[0];
    if (first.IsWord("SELECT")) return Select();
    if (first.IsWord("INSERT")) return Plain(JetStatementKind::Insert);
    if (first.IsWord("UPDATE")) return Plain(JetStatementKind::Update);
    if (first.IsWord("DELETE")) return Delete();
    if (first.IsWord("CREATE") && At(1).IsWord("TABLE")) return CreateTable();
    if (first.IsWord("CREATE") && (At(1).IsWord("INDEX") || (At(1).IsWord("UNIQUE") && At(2).IsWord("INDEX"))))
      return Plain(JetStatementKind::Other);
    if (first.IsWord("DROP") && At(1).IsWord("TABLE")) return DropTable();
    if (first.IsWord("DROP") && At(1).IsWord("INDEX")) return DropIndex();
    if (first.IsWord("ALTER") && At(1).IsWord("TABLE")) return AlterTable();
    Refuse("The Jet statement " + first.text + " is not supported");
  }

 private:
  // Being noreturn, this can end a function that returns a value.
  [[noreturn]] void Refuse(const std::string& reason) { RaiseAccessError(reason, sql_); }

  // Past the end this gives an empty symbol, which is neither a word nor a name, so handlers can
  // look ahead without checking the length.
  const JetToken& At(size_t i) const {
    static const JetToken none{JetTokenKind::Symbol, ""};
    return i < tokens_.size() ? tokens_[i] : none;
  }

  // One statement: a ";" may end it, nothing may follow.
  void CutStatementEnd() {
    for (size_t i = 0; i < tokens_.size(); ++i) {
      // A semicolon inside a quoted text belongs to that text's token and does not end the
      // statement. Further semicolons after the first are dropped with it.
      if (!tokens_[i].IsSymbol(";")) continue;
      for (size_t j = i + 1; j < tokens_.size(); ++j)
        if (!tokens_[j].IsSymbol(";")) Refuse("Characters found after end of SQL statement.");
      tokens_.resize(i);
      return;
    }
  }

  void RefuseUnknownConstructs() {
    // Texts and quoted names are tokens of other kinds and pass: [Top] is accepted as a column
    // name, a bare Top is refused.
    for (const JetToken& t : tokens_) {
      if (t.IsSymbol("#")) Refuse("Jet date literals (#...#) are not supported");
      if (t.IsSymbol("&")) Refuse("The Jet operator & is not supported; join texts with +");
      if (t.IsSymbol("\\") || t.IsSymbol("^")) Refuse("The Jet operator " + t.text + " is not supported");
      for (const char* word : {"TOP", "MOD", "TRANSFORM", "PIVOT", "COUNTER", "AUTOINCREMENT", "IMP", "EQV", "XOR"})
        if (t.IsWord(word)) Refuse(std::string("The Jet keyword ") + word + " is not supported");
    }
  }

  JetStatement Plain(JetStatementKind kind) {
    JetStatement out;
    out.kind = kind;
    out.sql = RewriteJetExpressions(tokens_, 0, tokens_.size(), sql_);
    return out;
  }

  // The star is erased from the shared tokens before the rewrite, because SQLite's DELETE has no
  // place for it.
  JetStatement Delete() {
    // Jet's "Delete * From t" is "Delete From t".
    if (At(1).IsSymbol("*")) tokens_.erase(tokens_.begin() + 1);
    return Plain(JetStatementKind::Delete);
  }

  JetStatement Select() {
    for (const JetToken& t : tokens_)
      if (t.IsWord("INTO")) Refuse("SELECT ... INTO (a table made from a query) is not supported");
    JetStatement out = Plain(JetStatementKind::Select);
    size_t from = 0;
    std::string qualifier;
    // The table name may be filled in even when the answer is false, so it is the live flag that
    // tells whether the rows can be edited.
    if (!LiveShape(from, out.table, qualifier)) return out;
    out.live = true;
    // The row id goes between the select list and FROM: "SELECT a FROM t WHERE b = 1" selects a,
    // t.rowid. With "FROM t AS x" it is x.rowid, since SQLite then knows the table by its alias
    // only.
    out.sql = RewriteJetExpressions(tokens_, 0, from, sql_) + ", " + qualifier + ".rowid " +
              RewriteJetExpressions(tokens_, from, tokens_.size(), sql_);
    return out;
  }

  // "SELECT list FROM table [alias] [WHERE ...] [ORDER BY ...]" with no grouping,
  // no DISTINCT, no aggregate and no union or join.
  bool LiveShape(size_t& from, std::string& table, std::string& qualifier) {
    int depth = 0;
    // Zero can mean "no FROM yet" because token 0 is SELECT.
    from = 0;
    for (size_t i = 1; i < tokens_.size(); ++i) {
      const JetToken& t = tokens_[i];
      if (t.IsSymbol("(")) ++depth;
      if (t.IsSymbol(")")) --depth;
      // These words rule a statement out at any depth, so a join inside a subquery does it too.
      if (IsAnyWord(t, {"DISTINCT", "GROUP", "HAVING", "UNION", "JOIN", "INTO"})) return false;
      // The bracket must follow directly, so a column that is merely called Count does not make
      // the query an aggregate.
      if (IsAnyWord(t, {"COUNT", "SUM", "MAX", "MIN", "AVG"}) && At(i + 1).IsSymbol("(")) return false;
      // Only a FROM outside brackets counts: in "SELECT (SELECT n FROM u), a FROM t" it is the
      // second one.
      if (depth == 0 && from == 0 && t.IsWord("FROM")) from = i;
    }
    if (from == 0 || !At(from + 1).IsName()) return false;
    table = At(from + 1).text;
    qualifier = TokenText(At(from + 1));
    size_t next = from + 2;
    if (At(next).IsWord("AS")) ++next;
    if (next < tokens_.size() && At(next).IsName() && !IsAnyWord(At(next), {"WHERE", "ORDER"})) {
      qualifier = TokenText(At(next));
      ++next;
    }
    // In "FROM t, u" the scan stops at the comma and the answer is false, which keeps the shape to
    // one table.
    return next == tokens_.size() || IsAnyWord(At(next), {"WHERE", "ORDER"});
  }

  // Jet names the table ("DROP INDEX i ON t"); SQLite's index names are unique anyway.
  JetStatement DropIndex() {
    if (!At(2).IsName() || !(tokens_.size() == 3 || (tokens_.size() == 5 && At(3).IsWord("ON") && At(4).IsName())))
      Refuse("DROP INDEX takes an index name and its table");
    // The kind stays at its default, Other, as it is for CREATE INDEX.
    JetStatement out;
    out.sql = "DROP INDEX " + TokenText(At(2));
    return out;
  }

  JetStatement DropTable() {
    if (!At(2).IsName() || tokens_.size() != 3) Refuse("DROP TABLE takes one table name");
    JetStatement out = Plain(JetStatementKind::DropTable);
    out.table = At(2).text;
    return out;
  }

  JetStatement CreateTable() {
    if (!At(2).IsName() || !At(3).IsSymbol("(") || !tokens_.back().IsSymbol(")"))
      Refuse("CREATE TABLE needs a table name and its columns in brackets");
    JetStatement out;
    out.kind = JetStatementKind::CreateTable;
    // table_ must be set before the columns are built, since the width check of a text column
    // names the table.
    out.table = table_ = At(2).text;
    std::string sql = "CREATE TABLE " + TokenText(At(2)) + " (";
    // This is the index of the list's closing bracket. The elements start at 4, after CREATE,
    // TABLE, the name and the opening bracket.
    const size_t end = tokens_.size() - 1;
    size_t begin = 4;
    bool firstElement = true;
    while (begin < end) {
      const size_t stop = ElementEnd(begin, end);
      sql += firstElement ? "" : ", ";
      firstElement = false;
      // A first word from this list makes the element a table constraint, so a column with such a
      // name has to be written in brackets or quotes.
      if (IsAnyWord(At(begin), {"PRIMARY", "CONSTRAINT", "UNIQUE", "FOREIGN", "CHECK"}))
        sql += RewriteJetExpressions(tokens_, begin, stop, sql_);
      else
        sql += ColumnDefinition(begin, stop, &out.identities);
      begin = stop + 1;
    }
    out.sql = sql + ")";
    return out;
  }

  JetStatement AlterTable() {
    if (!At(2).IsName()) Refuse("ALTER TABLE needs a table name");
    JetStatement out;
    out.kind = JetStatementKind::AlterTable;
    out.table = table_ = At(2).text;
    size_t at = 3;
    // The word COLUMN is optional in the source and is always written in the result. The null list
    // makes ColumnDefinition refuse an identity column here.
    if (At(at).IsWord("ADD")) {
      if (At(++at).IsWord("COLUMN")) ++at;
      out.sql = "ALTER TABLE " + TokenText(At(2)) + " ADD COLUMN " + ColumnDefinition(at, tokens_.size(), nullptr);
      return out;
    }
    if (At(at).IsWord("DROP")) return Plain(JetStatementKind::AlterTable);
    Refuse("ALTER TABLE ... " + At(at).text + " is not supported");
  }

  // The end of the element of a column list that starts at `begin`: the next comma
  // outside brackets, or `end`.
  size_t ElementEnd(size_t begin, size_t end) const {
    // Counting brackets keeps "price DECIMAL(10,2)" whole: its comma stands at depth 1 and is
    // passed over.
    int depth = 0;
    for (size_t i = begin; i < end; ++i) {
      if (tokens_[i].IsSymbol("(")) ++depth;
      if (tokens_[i].IsSymbol(")")) --depth;
      if (depth == 0 && tokens_[i].IsSymbol(",")) return i;
    }
    return end;
  }

  // Text columns get the collation and the width check, and cannot be identity columns.
  enum class TypeClass { Text, Other };

  // "name type [(n[,m])] [constraints]": the declared type is kept as written, a text
  // column compares through JETNOCASE, an identity column is noted for numbering.
  std::string ColumnDefinition(size_t begin, size_t end, std::vector<IdentityColumn>* identities) {
    if (!At(begin).IsName() || begin + 1 >= end) Refuse("A column definition needs a name and a type");
    std::string out = TokenText(At(begin)) + " ";
    size_t at = begin + 1;
    // An unknown type raises here, before any of the definition is built on it.
    const TypeClass typeClass = ClassifyType(At(at));
    std::string type = At(at++).text;
    // SQLite would give a column declared MEMO numeric affinity and store a text such
    // as "11" or "007" as a number; "Text" after it keeps every text as written.
    if (At(at - 1).IsWord("MEMO")) type += " Text";
    // Seed and increment start at 1 and stay so when IDENTITY has no brackets.
    IdentityColumn identity{At(begin).text};
    bool isIdentity = false;
    bool widthGiven = false;
    std::string width;
    if (at < end && At(at).IsWord("IDENTITY")) {
      if (typeClass == TypeClass::Text) Refuse("IDENTITY needs a whole-number column");
      isIdentity = true;
      type += " IDENTITY";
      ++at;
    }
    // One bracket is read, after the type or after IDENTITY. A single number is a width, as in
    // VARCHAR(20); DECIMAL(10,2) has two and sets none. "INT IDENTITY(10, 5)" gives seed 10 and
    // increment 5.
    if (at < end && At(at).IsSymbol("(")) {
      const size_t close = CloseOf(at, end);
      std::vector<std::string> numbers;
      type += "(";
      for (size_t i = at + 1; i < close; ++i) {
        if (tokens_[i].kind == JetTokenKind::Number) numbers.push_back(tokens_[i].text);
        type += tokens_[i].text;
      }
      type += ")";
      if (numbers.size() == 1) {
        widthGiven = true;
        width = numbers[0];
      }
      if (isIdentity && numbers.size() == 2) {
        identity.seed = std::stoll(numbers[0]);
        identity.increment = std::stoll(numbers[1]);
      }
      at = close + 1;
    }
    if (isIdentity) {
      if (!identities) Refuse("An identity column cannot be added to a table that exists");
      identities->push_back(identity);
    }
    out += type;
    // For table t, "name VARCHAR(20)" gets the collation and then a CHECK that hands JETFITS the
    // column, 20 and the text t.name. Without a width there is no CHECK.
    if (typeClass == TypeClass::Text) out += std::string(" COLLATE ") + kJetCollation;
    // Jet refuses a text longer than the column's width on every way in.
    if (typeClass == TypeClass::Text && widthGiven)
      out += " CHECK (JETFITS(" + TokenText(At(begin)) + ", " + width + ", " +
             QuoteText(table_ + "." + At(begin).text) + "))";
    // What is left, such as NOT NULL or a default, follows the parts added above.
    if (at < end) out += " " + RewriteJetExpressions(tokens_, at, end, sql_);
    return out;
  }

  // Takes the first closing bracket without counting nested ones, which fits plain number lists
  // such as (10,2).
  size_t CloseOf(size_t open, size_t end) {
    for (size_t i = open + 1; i < end; ++i)
      if (tokens_[i].IsSymbol(")")) return i;
    Refuse("A bracket is not closed");
  }

  // Every accepted type is in one of the two lists; a new one must join the list whose treatment
  // it needs.
  TypeClass ClassifyType(const JetToken& type) {
    if (IsAnyWord(type, {"VARCHAR", "CHAR", "TEXT", "NVARCHAR", "NCHAR", "CHARACTER", "MEMO", "LONGTEXT", "NTEXT"}))
      return TypeClass::Text;
    if (IsAnyWord(type, {"INT", "INTEGER", "LONG", "SMALLINT", "SHORT", "BYTE", "TINYINT", "DECIMAL", "NUMERIC",
                         "FLOAT", "DOUBLE", "REAL", "SINGLE", "MONEY", "CURRENCY", "DATETIME", "DATE", "TIME",
                         "BIT", "YESNO", "LOGICAL", "IMAGE", "LONGBINARY", "OLEOBJECT", "BINARY", "VARBINARY",
                         "BLOB"}))
      return TypeClass::Other;
    Refuse("The Jet column type " + type.text + " is not supported");
  }

  std::string_view sql_;
  Tokens tokens_;
  std::string table_;  // the table a CREATE or ALTER TABLE defines
};

}  // namespace

JetStatement TranslateJet(std::string_view jetSql) { return Translator(jetSql).Run(); }

}  // namespace platform::access
