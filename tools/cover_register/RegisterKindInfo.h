#pragma once
// What tells the 离休 register from the 退休 register: its table, its grid columns, its
// duplicate key, its texts and its choice lists. One register logic serves both.

#include <string>
#include <vector>

#include "tools/cover_register/VkqSchema.h"

namespace tools::cover_register {

struct SearchRowInfo {
  std::string column;              // GBK
  bool withBetween;                // offers 介于
  std::vector<std::string> items;  // value choices (GBK); empty: free text
};

struct RegisterKindInfo {
  RegisterKind kind;
  std::string table;
  std::vector<std::string> gridColumns;    // after the tick column, in order
  std::vector<std::string> maskedColumns;  // the date columns with the mask "######[##]"
  std::vector<std::string> mayBeEmpty;     // columns the close check lets be empty
  std::vector<std::string> keyColumns;     // the duplicate rule
  std::string captionLabel;
  std::string duplicateQuestion;     // at post
  std::string noDuplicatesMessage;   // 删除重复记录 with nothing to delete
  std::string deleteDuplicatesQuestion;
  std::string groupSql;              // 删除重复记录's group query
  std::string keepOrder;             // what follows the conditions of the keep query
  std::string incompleteMessage;     // the close check's message
  std::vector<SearchRowInfo> searchRows;
  bool nullTextsToEmpty;             // before post (退休)
  bool applyEachDelete;              // after delete (退休)
  std::string startIndex;            // IndexFieldNames at start
};

const RegisterKindInfo& KindInfo(RegisterKind kind);

// The in-cell choice lists (GBK).
const std::vector<std::string>& SexChoices();        // cmb_Sexy
const std::vector<std::string>& InBeijingChoices();  // cmb_InBeijing
const std::vector<std::string>& TreatChoices();      // cmb_Treat
const std::vector<std::string>& UnitCatalogChoices();  // cmb_UnitCatalog
const std::vector<std::string>& LevelChoices();      // cmb_Level
// The choice list of a grid column, empty when it has none.
const std::vector<std::string>& ColumnChoices(RegisterKind kind, const std::string& column);

// 待遇批准文号's template text of a new 离休 row.
const std::string& ApprovalNumberTemplate();

}  // namespace tools::cover_register
