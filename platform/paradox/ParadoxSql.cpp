/*
 * Turns the text of one statement into a ParadoxStatement without touching a file. Tokenize first
 * cuts the whole text into tokens and closes them with an End token; SqlParser then walks them
 * once, forwards, looking one token ahead. Its Take methods leave the position alone when the
 * token does not match, so the caller can try another form, while its Expect methods raise. A
 * table name passes CheckParadoxTableName before it enters the statement.
 */
#include "platform/paradox/ParadoxSql.h"

#include <cctype>
#include <charconv>
#include <vector>

#include "platform/paradox/EDBEngineError.h"
#include "platform/text/Gbk.h"

namespace platform {

namespace {

struct SqlToken {
  enum class Kind { Word, Number, Quoted, Parameter, Symbol, End };
  Kind TokenKind = Kind::End;
  std::string Text;
};

// Bytes from 0x80 up count, so names in GBK form words. Digits count too, but Tokenize tests for a
// digit first: "5A" becomes the number 5 and the word A.
bool IsWordByte(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80; }

std::vector<SqlToken> Tokenize(const std::string& sql) {
  std::vector<SqlToken> tokens;
  size_t i = 0;
  const auto fail = [&](const std::string& what) {
    RaiseParadoxError(kDbiInvalidRequest, "Invalid SQL: " + what + " in \"" + sql + "\"");
  };
  while (i < sql.size()) {
    const auto c = static_cast<unsigned char>(sql[i]);
    if (c <= ' ') {
      ++i;
    } else if (c == '\'' || c == '"') {
      // The next quote of the same kind closes the text. A doubled quote is not an escape: 'a''b'
      // gives two tokens.
      const size_t end = sql.find(static_cast<char>(c), i + 1);
      if (end == std::string::npos) fail("an unclosed quote");
      tokens.push_back({SqlToken::Kind::Quoted, sql.substr(i + 1, end - i - 1)});
      i = end + 1;
    } else if (c == ':' && i + 1 < sql.size() && IsWordByte(static_cast<unsigned char>(sql[i + 1]))) {
      // The token keeps the name without its colon. A colon that no word byte follows becomes a
      // symbol instead.
      size_t end = i + 1;
      while (end < sql.size() && IsWordByte(static_cast<unsigned char>(sql[end]))) ++end;
      tokens.push_back({SqlToken::Kind::Parameter, sql.substr(i + 1, end - i - 1)});
      i = end;
    } else if (std::isdigit(c)) {
      // A sign or a decimal point becomes a symbol of its own, so a number token is never
      // negative.
      size_t end = i;
      while (end < sql.size() && std::isdigit(static_cast<unsigned char>(sql[end]))) ++end;
      tokens.push_back({SqlToken::Kind::Number, sql.substr(i, end - i)});
      i = end;
    } else if (IsWordByte(c)) {
      // A trail byte can be an ASCII symbol such as 0x5C; steps of one byte would test it by
      // itself and end the name inside a character.
      size_t end = i;
      while (end < sql.size() && IsWordByte(static_cast<unsigned char>(sql[end]))) {
        // A GBK character is two bytes whatever its trail byte is.
        end += IsGbkLeadPairAt(sql, end) ? 2 : 1;
      }
      tokens.push_back({SqlToken::Kind::Word, sql.substr(i, end - i)});
      i = end;
    } else {
      tokens.push_back({SqlToken::Kind::Symbol, std::string(1, static_cast<char>(c))});
      ++i;
    }
  }
  // The parser relies on this last token: it looks at the current token without checking for the
  // end of the list.
  tokens.push_back({SqlToken::Kind::End, ""});
  return tokens;
}

// position_ never passes the End token: the Take methods step over matching words and symbols, and
// Next stays put at the end. The SQL text is held by reference and must outlive the parser.
class SqlParser {
 public:
  explicit SqlParser(const std::string& sql) : sql_(sql), tokens_(Tokenize(sql)) {}

  ParadoxStatement Parse() {
    ParadoxStatement statement;
    if (TakeWord("CREATE")) {
      ExpectWord("TABLE");
      statement.StatementKind = ParadoxStatement::Kind::CreateTable;
      statement.Table = TableName();
      ParseColumns(statement.Schema);
    } else if (TakeWord("DELETE")) {
      ExpectWord("FROM");
      statement.StatementKind = ParadoxStatement::Kind::DeleteFrom;
      statement.Table = TableName();
    } else if (TakeWord("SELECT")) {
      ParseSelect(statement);
    } else {
      Fail("a statement this layer does not run");
    }
    // Without this check, a Delete From with a Where clause would pass as one that empties the
    // whole table. A closing semicolon is refused here too.
    if (Peek().TokenKind != SqlToken::Kind::End) Fail("\"" + Peek().Text + "\" after the statement's end");
    return statement;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    RaiseParadoxError(kDbiInvalidRequest, "Invalid SQL: " + what + " in \"" + sql_ + "\"");
  }
  const SqlToken& Peek() const { return tokens_[position_]; }
  SqlToken Next() {
    const SqlToken token = tokens_[position_];
    if (token.TokenKind != SqlToken::Kind::End) ++position_;
    return token;
  }
  // Words are compared with a keyword where the grammar expects one, so most keywords can also
  // serve as names. A quoted text never matches.
  bool TakeWord(const char* word) {
    if (Peek().TokenKind != SqlToken::Kind::Word || !GbkSameTextIgnoreAsciiCase(Peek().Text, word)) return false;
    ++position_;
    return true;
  }
  void ExpectWord(const char* word) {
    if (!TakeWord(word)) Fail(std::string("\"") + word + "\" expected");
  }
  bool TakeSymbol(char symbol) {
    if (Peek().TokenKind != SqlToken::Kind::Symbol || Peek().Text[0] != symbol) return false;
    ++position_;
    return true;
  }
  void ExpectSymbol(char symbol) {
    if (!TakeSymbol(symbol)) Fail(std::string("\"") + symbol + "\" expected");
  }
  std::string Word() {
    if (Peek().TokenKind != SqlToken::Kind::Word) Fail("a name expected");
    return Next().Text;
  }
  // The token holds digits alone, so the conversion can fail just by overflow: 2147483647 passes,
  // 2147483648 raises.
  int Number() {
    if (Peek().TokenKind != SqlToken::Kind::Number) Fail("a number expected");
    const std::string text = Next().Text;
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc()) Fail("the number " + text + " is too large");
    return value;
  }

  // A dot is not a word byte, so a name with its extension has to be quoted: 'A51.DB' gives A51.
  // Another extension stays part of the name. The check comes after the cut, on the name as it
  // will be used.
  std::string TableName() {
    std::string name;
    if (Peek().TokenKind == SqlToken::Kind::Quoted) {
      name = Next().Text;
      if (name.size() > 3 && GbkSameTextIgnoreAsciiCase(name.substr(name.size() - 3), ".DB"))
        name.resize(name.size() - 3);
    } else {
      name = Word();
    }
    CheckParadoxTableName(name);
    return name;
  }

  void ParseSelect(ParadoxStatement& statement) {
    if (TakeSymbol('*')) {
      statement.StatementKind = ParadoxStatement::Kind::SelectAll;
      ExpectWord("FROM");
      statement.Table = TableName();
      // The clause holds one comparison with a parameter. A literal value raises below, a second
      // condition at the end of Parse.
      if (TakeWord("WHERE")) {
        statement.WhereField = Word();
        ExpectSymbol('=');
        if (Peek().TokenKind != SqlToken::Kind::Parameter) Fail("a parameter expected after \"=\"");
        statement.WhereParameter = Next().Text;
      }
      return;
    }
    ExpectWord("COUNT");
    ExpectSymbol('(');
    ExpectSymbol('*');
    ExpectSymbol(')');
    ExpectWord("AS");
    statement.StatementKind = ParadoxStatement::Kind::SelectCount;
    statement.CountAlias = Word();
    ExpectWord("FROM");
    statement.Table = TableName();
  }

  // Columns and key clauses may come in any order, so the key names are collected and compared
  // after the closing bracket. With columns a and b, Primary Key(a) gives KeyFieldCount 1, while
  // Primary Key(b) raises because the first field is a.
  void ParseColumns(ParadoxSchema& schema) {
    ExpectSymbol('(');
    std::vector<std::string> keys;
    do {
      if (TakeWord("PRIMARY")) {
        ExpectWord("KEY");
        ExpectSymbol('(');
        do keys.push_back(Word());
        while (TakeSymbol(','));
        ExpectSymbol(')');
        // In a do-while loop, continue goes on to the condition, so a comma after the key clause
        // is still taken.
        continue;
      }
      ParadoxField field;
      field.Name = Word();
      ParseType(field);
      schema.Fields.push_back(field);
    } while (TakeSymbol(','));
    ExpectSymbol(')');
    // The key's columns must be the table's leading columns, in order.
    for (size_t i = 0; i < keys.size(); ++i)
      if (i >= schema.Fields.size() || !GbkSameTextIgnoreAsciiCase(schema.Fields[i].Name, keys[i]))
        Fail("the primary key's columns must lead the table in order (" + keys[i] + ")");
    schema.KeyFieldCount = static_cast<int>(keys.size());
  }

  // The fixed-size types leave Size at its default of 0.
  void ParseType(ParadoxField& field) {
    const std::string type = Word();
    const auto is = [&](const char* name) { return GbkSameTextIgnoreAsciiCase(type, name); };
    if (is("VARCHAR")) {
      ExpectSymbol('(');
      field.Type = ParadoxType::Alpha;
      field.Size = Number();
      ExpectSymbol(')');
      if (field.Size < 1 || field.Size > kParadoxMaxAlpha) Fail("a text column of 1 to 255 bytes expected");
    } else if (is("INTEGER")) {
      field.Type = ParadoxType::Long;
    } else if (is("AUTOINC")) {
      field.Type = ParadoxType::AutoInc;
    } else if (is("FLOAT")) {
      field.Type = ParadoxType::Number;
    } else if (is("DECIMAL")) {
      ParseDecimal(field);
    } else if (is("BLOB")) {
      ExpectSymbol('(');
      field.Size = Number();
      ExpectSymbol(',');
      const int subtype = Number();
      ExpectSymbol(')');
      if (subtype != 1 && subtype != 2) Fail("BLOB subtype 1 (memo) or 2 (binary) expected");
      // Number is never negative, so the upper limit is enough; a leader of 0 bytes is allowed.
      if (field.Size > kParadoxMaxLeader) Fail("a BLOB keeps at most 240 bytes in its record");
      field.Type = subtype == 1 ? ParadoxType::Memo : ParadoxType::Blob;
    } else {
      Fail("the column type " + type + " is not one this layer writes");
    }
  }

  // The precision is checked but not kept, as the field stores its decimal places. Plain DECIMAL
  // means 32 digits with none after the point; DECIMAL(10,2) gives Size 2; DECIMAL(2,3) raises.
  void ParseDecimal(ParadoxField& field) {
    field.Type = ParadoxType::BCD;
    int precision = 32;
    int scale = 0;
    if (TakeSymbol('(')) {
      precision = Number();
      if (TakeSymbol(',')) scale = Number();
      ExpectSymbol(')');
    }
    if (precision > kParadoxMaxBcdPlaces) Fail("a DECIMAL of more than 32 digits cannot be stored");
    if (precision < 1 || scale > precision) Fail("the DECIMAL's scale exceeds its precision");
    field.Size = scale;
  }

  const std::string& sql_;
  std::vector<SqlToken> tokens_;
  size_t position_ = 0;
};

}  // namespace

// The name becomes part of file paths. Blanks alone count as empty, but blanks around other text
// are left in the name.
void CheckParadoxTableName(const std::string& name) {
  if (TrimText(name).empty() || name.find_first_of("\\/:") != std::string::npos ||
      name.find("..") != std::string::npos)
    RaiseParadoxError(kDbiInvalidRequest, "Invalid table name: '" + name + "'");
}

ParadoxStatement ParseParadoxSql(const std::string& sql) { return SqlParser(sql).Parse(); }

}  // namespace platform
