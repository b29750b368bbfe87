/*
 * Builds the record-access query text from the condition rows. BuildSQL reads the dictionary codes
 * once, then walks the rows: each appends its piece to the condition text, and a row with a known
 * item also adds its information set to the FROM list. After the loop the FROM list is reduced to
 * distinct sets, the join is made from it, and the parts are put together. The text is only built
 * here, not run.
 */
#include "shell/security/Ut_sys_rcdaccess.h"

#include <set>
#include <utility>

#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_gvar.h"
#include "shell/Ut_string.h"
#include "shell/databases/Ut_functions.h"

namespace shell {

namespace {

// The item codes of the data dictionary.
std::set<std::string> DictionaryCodes() {
  // Read once as a set, so that testing a condition's item needs no further query.
  platform::access::TADOQuery query;
  query.SetConnection(gDatConnection);
  query.SQL().Add("Select * From Stan");
  query.Open();
  std::set<std::string> codes;
  platform::TField* code = query.FieldByName("fcode");
  for (query.First(); !query.Eof(); query.Next()) codes.insert(code->AsString());
  return codes;
}

// The first `count` characters of a GBK text.
std::string FirstCharacters(const std::string& text, int count) {
  // Steps over a two-byte character as a whole, so the cut never splits one; a shorter text comes
  // back complete. "A01001" with count 3 gives "A01".
  size_t at = 0;
  for (int i = 0; i < count && at < text.size(); ++i)
    at += platform::IsGbkLeadPairAt(text, at) ? 2 : 1;
  return text.substr(0, at);
}

// "SubString(column,1,n)" for a quoted value of more than two characters, n leaving
// out its two quotes; the column itself otherwise.
std::string ComparedColumn(const std::string& column, bool quoted, const std::string& value) {
  // The value '01' with its quotes has 4 characters, so column A01.A01001 becomes
  // SubString(A01.A01001,1,2): the comparison looks only at the start of the stored text, and
  // "0102" equals '01' too.
  const int length = GbkCharacterCount(value);
  if (!quoted || length <= 2) return column;
  return "SubString(" + column + ",1," + std::to_string(length - 2) + ")";
}

// Null means the operator is not a plain comparison; BuildSQL then tries the range and Like
// operators.
const char* ComparisonOperator(const std::string& op) {
  static const std::pair<std::string, const char*> operators[] = {
      {platform::Gbk("等于"), " = "},   {platform::Gbk("不等于"), " != "}, {platform::Gbk("大于"), " > "},
      {platform::Gbk("大于等于"), " >= "}, {platform::Gbk("小于"), " < "},  {platform::Gbk("小于等于"), " <= "},
  };
  for (const auto& [name, sql] : operators)
    if (op == name) return sql;
  return nullptr;
}

}  // namespace

CRcdAccess::CRcdAccess(platform::TMemTable* conditions, std::string mainSetCode)
    : Conditions(conditions), mainSetCode_(std::move(mainSetCode)) {}

std::string CRcdAccess::BuildSQL() {
  static const std::string between = platform::Gbk("介于");
  static const std::string contains = platform::Gbk("包含");
  static const std::string leftContains = platform::Gbk("左边包含");
  static const std::string rightContains = platform::Gbk("右边包含");
  const std::string& main = mainSetCode_;
  // The results are reset first, so BuildSQL can be called again on the same object.
  SelectList = "Distinct " + main + ".A0000";
  FromList = main;
  WhereText.clear();
  const std::set<std::string> dictionary = DictionaryCodes();
  for (Conditions->First(); !Conditions->Eof(); Conditions->Next()) {
    auto text = [this](const char* name) { return Conditions->FieldByName(name)->AsString(); };
    std::string lop = text("fLOP");
    const std::string lb = text("fLeftBracket"), code = text("fFcode"), op = text("fCOP");
    const std::string value1 = text("fValue1"), value2 = text("fValue2"), rb = text("fRightBracket");
    // The first condition has nothing before it to be linked to, so its And or Or is dropped.
    if (WhereText.empty()) lop.clear();
    const std::string matchesNothing = lop + " " + lb + "(1=0) " + rb;
    if (!dictionary.count(code)) {
      WhereText += matchesNothing;
      continue;
    }
    const std::string set = FirstCharacters(code, 3);
    // A set used by several conditions is added each time; DistinctList below removes the repeats.
    FromList += "," + set;
    const std::string column = set + "." + code;
    const bool quoted = !value1.empty() && value1[0] == '\'';
    if (const char* sql = ComparisonOperator(op)) {
      WhereText += lop + " " + lb + "(" + ComparedColumn(column, quoted, value1) + sql + value1 + ") " + rb;
    } else if (op == between) {
      // Each bound cuts the column to its own length: '01' compares two characters, '0305' four.
      const std::string c1 = ComparedColumn(column, quoted, value1);
      const std::string c2 = ComparedColumn(column, quoted, value2);
      WhereText += lop + " " + lb;
      if (!(value1 > value2))
        WhereText += "(" + c1 + " >= " + value1 + " And " + c2 + " <= " + value2 + ") ";
      else
        WhereText += "(" + c2 + " >= " + value2 + " And " + c1 + " <= " + value1 + ") ";
      WhereText += rb;
    } else if (op == contains) {
      // The containing operators all yield a plain Like, so wildcards must already be in the
      // stored value.
      WhereText += lop + " " + lb + "( " + column + " Like " + value1 + ") " + rb;
    } else if (op == leftContains || op == rightContains) {
      WhereText += lop + " " + lb + "(" + column + " Like " + value1 + ") " + rb;
    } else {
      WhereText += matchesNothing;
    }
  }
  FromList = DistinctList(FromList);
  JoinText = BuildA0000Join(FromList, main);
  SQLText = "Select " + SelectList + " From " + FromList;
  // The brackets around both parts matter: without them "join And a Or b" would read as "(join And
  // a) Or b", and rows matching b would escape the join.
  const bool hasJoin = !platform::TrimText(JoinText).empty();
  const bool hasWhere = !platform::TrimText(WhereText).empty();
  if (hasJoin && hasWhere)
    SQLText += " Where (" + JoinText + ") And (" + WhereText + ")";
  else if (hasJoin)
    SQLText += " Where " + JoinText;
  else if (hasWhere)
    SQLText += " Where " + WhereText;
  return SQLText;
}

}  // namespace shell
