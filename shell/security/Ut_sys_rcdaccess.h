#pragma once
// CRcdAccess: turns a group's record-access conditions (the rows of its conditions
// table: fXH, fLOP, fLeftBracket, fFcode, fCOP, fValue1, fValue2, fRightBracket) into
// one query over the information sets of the current subsystem database that yields
// the identity numbers (A0000) of the persons the group may see. The query is handed
// to the modules, which run it; the values go in as the administrator stored them, in
// the modules' dialect ("!=", "SubString(", "Like").
//
// A condition that cannot be built (its item is not in the data dictionary Stan, or
// its operator is none of the ten) becomes "(1=0)" with its operator and brackets: it
// matches nothing, so access never widens and the brackets stay balanced.

#include <string>

namespace platform {
class TMemTable;
}

namespace shell {

class CRcdAccess {
 public:
  // The conditions table is not owned. The main information set is the data
  // dictionary's main set (the global variables' MainSetCode).
  CRcdAccess(platform::TMemTable* conditions, std::string mainSetCode);

  // Builds the query from the conditions and the dictionary on gDatConnection; also
  // fills the select list, the FROM list, the condition text and the join.
  std::string BuildSQL();

  std::string SelectList;
  std::string FromList;
  std::string WhereText;
  std::string JoinText;
  platform::TMemTable* Conditions;
  std::string SQLText;

 private:
  std::string mainSetCode_;
};

}  // namespace shell
