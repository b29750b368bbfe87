/*
 * Merges a batch submission into the local data, unit by unit and set by set. BatchUnits copies
 * the first set's table and reads from it the units to offer; the chosen ones go to Receive. For
 * each unit ReceiveUnit walks the sets and lets ReportSetReceiver copy the submission table and
 * then merge the unit's row. A cancelled copy travels back as false and stops the units that
 * follow, while other failures skip only a set or the rest of one unit.
 */
#include "stats/BatchReceiver.h"

#include <stdexcept>

#include "engine/sql/TKORVELTable.h"
#include "platform/dataset/TField.h"
#include "platform/text/Gbk.h"
#include "stats/ExchangeLists.h"
#include "stats/MediumWriter.h"
#include "stats/TmainData.h"

namespace stats {

// `names` and `progress` are kept as references, so both must outlive the receiver.
BatchReceiver::BatchReceiver(const ExchangeNames& names, ExchangeProgress& progress)
    : names_(names), progress_(progress), sets_(names, ReportSetReceiver::Mode::Engine, progress) {}

std::vector<std::pair<int, std::string>> BatchReceiver::BatchUnits(const ExchangeNames& names,
                                                                  const std::vector<std::string>& setItems) {
  std::vector<std::pair<int, std::string>> units;
  if (setItems.empty()) return units;
  const std::optional<int> set = ExchangeSetNumberOfItem(setItems.front());
  if (!set) return units;
  // One table consists of several files, one per extension; if a single one cannot be copied, no
  // unit is offered, rather than reading an incomplete table.
  for (const char* ext : ExchangeNames::kTableExtensions)
    if (!TmainData::mycp(names.MediumTableBase(*set) + ext, names.BatchUnitsBase() + ext)) return units;
  return ReadBatchUnits(names);
}

std::vector<std::pair<int, std::string>> BatchReceiver::ReadBatchUnits(const ExchangeNames& names) {
  std::vector<std::pair<int, std::string>> units;
  korvel::TKORVELTable tmpdata;
  try {
    tmpdata.SetDatabaseName(names.exeDir() + "public\\");
    tmpdata.SetTableName("tmpdata");
    tmpdata.Open();
    // Inside the try because reading the rows can fail as well as opening the table.
    units = UnitItemsOf(tmpdata);
  } catch (const std::runtime_error&) {
    units.clear();  // a table that cannot be read offers no unit
  }
  // Stands after the catch so that the table is closed on both paths.
  tmpdata.Close();
  return units;
}

bool BatchReceiver::Receive(const std::vector<std::string>& unitItems, const std::vector<std::string>& setItems,
                            const std::string& reporter, const std::string& phone) {
  static const std::string kBadUnit = platform::Gbk("\r\n套 表 接 收 单 位 编 号 错 误 !\r\n");
  for (const std::string& item : unitItems) {
    // The type needs its namespace, since the method ReceiveUnit hides the name inside this class.
    // An item is parsed only when its turn comes, so units before an unusable one are already
    // merged.
    const std::optional<stats::ReceiveUnit> unit = ParseReceiveUnit(item);
    if (!unit) {
      ExchangeWarning(kBadUnit);
      return false;
    }
    // The progress starts again for each unit; four sets give a range of 12.
    progress_.SetRange(static_cast<int>(setItems.size()) * 3);
    progress_.SetPosition(0);
    CreateFolderLevels(names_.TempFolder());
    // A cancel leaves the loop but still closes the tables and returns true, so true does not mean
    // that every unit was received.
    if (!ReceiveUnit(*unit, setItems, reporter, phone)) break;
  }
  sets_.jsdbf.Close();
  sets_.Adbf.Close();
  return true;
}

bool BatchReceiver::ReceiveUnit(const stats::ReceiveUnit& unit, const std::vector<std::string>& setItems,
                                const std::string& reporter, const std::string& phone) {
  // The table is copied anew for each unit: two units and three sets make up to six copies.
  for (const std::string& item : setItems) {
    const std::optional<int> set = ExchangeSetNumberOfItem(item);
    if (!set) continue;
    if (!sets_.SetCreated(*set)) return true;  // the unit's remaining sets are skipped
    bool cancelled = false;
    if (!sets_.CopySubmissionTable(*set, cancelled)) {
      // `cancelled` tells the operator's stop, which ends the job, from a copy that failed, which
      // costs only this set.
      if (cancelled) return false;
      continue;
    }
    sets_.MergeSubmissionTable(*set, unit, reporter, phone, true);
  }
  return true;
}

}  // namespace stats
