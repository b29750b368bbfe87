#pragma once
// ReceivedTable: a submission table copied into temp\, read and checked whole before
// anything of the receiving unit changes. It yields the values the unit's row takes
// (by the local field's name), or says what is wrong with the table: a file cut
// short, bytes that are no table, a data file beside another table's index or blob
// file, a table of another layout (no field of the local data table, or a value the
// local field cannot take), or not the one row a single submission carries. The
// receive then leaves the unit as it was.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/Variant.h"

namespace stats {

enum class ReceivedDamage {
  None,
  Cut,            // the table's files end before their contents do
  NotATable,      // the bytes are no engine table
  Mismatched,     // the data file disagrees with its index or blob file (another table's file among them)
  ForeignLayout,  // no field of the local data table, or values of other types
  RowCount,       // a single submission that does not hold exactly one row
  Unreadable,     // any other engine refusal (a password, a lock)
};

// The line a refusal adds below the "接收失败" message (GBK, no line end).
const std::string& ReceivedDamageText(ReceivedDamage damage);

// The damage an engine error raised while reading a received table tells.
ReceivedDamage DamageOfEngineError(const std::exception& error);

// The values one received row gives a local row: field name and value, in the order
// of the local fields.
using ReceivedValues = std::vector<std::pair<std::string, platform::Variant>>;

struct ReceivedRow {
  ReceivedDamage damage = ReceivedDamage::None;
  bool unitMissing = false;  // a batch table without the unit's row: nothing to take
  ReceivedValues values;
};

// Opens `name` in `folder` in `table` and reads the row of the unit: the only row,
// or, when `unitNumber` is given, the unit's row by 编号. `localNames` are the fields
// of the local data table in order; those from the third to the fourth from last of
// the shorter field list (every 表N, 附表N, 表N标志) take the received field of the
// same name. A table holding none of them is of a foreign layout. The table is
// closed again.
ReceivedRow ReadReceivedRow(korvel::TKORVELTable& table, const std::string& folder, const std::string& name,
                            const std::vector<std::string>& localNames, std::optional<int> unitNumber);

// Stores `values` in the fields of `target`'s current record (in edit or insert);
// throws the engine's error when a value does not fit its field.
void StoreReceivedValues(korvel::TKORVELTable& target, const ReceivedValues& values);

}  // namespace stats
