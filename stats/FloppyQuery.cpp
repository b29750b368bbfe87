/*
 * Lends the main window's data table to a query on the medium's files and then takes it back. Show
 * copies the set's table files, points data at the copy and runs the caller's grid.
 * RestoreCurrentSet undoes this by setting folder, filter and table name afresh, so it needs no
 * record of the earlier state.
 */
#include "stats/FloppyQuery.h"

#include "platform/files/ShownPath.h"
#include "platform/text/Gbk.h"
#include "stats/ExchangeProgress.h"
#include "stats/ReceiveMedium.h"
#include "stats/TmainData.h"

namespace stats {

FloppyQuery::FloppyQuery(TmainData& main, const ExchangeNames& names) : main_(main), names_(names) {}

bool FloppyQuery::TakeManifest() {
  static const std::string kUnreadable1 = platform::Gbk("\r\n    读取文件“a:\\sbtb");
  static const std::string kUnreadable2 = platform::Gbk(".dat”错误！   \r\n");
  if (TmainData::mycp(names_.MediumManifest(), names_.ReceivedManifest()))
    return ReceivedManifestSound(names_.MediumManifest(), names_.ReceivedManifest());
  ExchangeWarning(kUnreadable1 + names_.n() + kUnreadable2);
  return false;
}

void FloppyQuery::Show(int set, const std::function<void()>& showEntryGrid) {
  // The destructor runs on every way out of Show, including a failed copy, which has already
  // closed data, and an exception from showEntryGrid.
  struct Restore {
    FloppyQuery& query;
    ~Restore() { query.RestoreCurrentSet(); }
  } restore{*this};
  if (!CopyQueryTable(set)) return;
  main_.data.Close();
  main_.data.SetFiltered(false);
  main_.data.SetDatabaseName(names_.SetFolder(set));
  main_.data.SetTableName("tmp.dat");
  main_.data.Open();
  showEntryGrid();
}

bool FloppyQuery::CopyQueryTable(int set) {
  static const std::string kUnreadable1 = platform::Gbk("\r\n     读取文件“");
  static const std::string kUnreadable2 = platform::Gbk("”错误!     \r\n");
  // The data table may stand on the same files from an earlier query.
  main_.data.Close();
  // The first file that fails ends the copying; files copied before it stay in place.
  for (const char* ext : ExchangeNames::kTableExtensions) {
    const std::string source = names_.MediumTableBase(set) + ext;
    if (!TmainData::mycp(source, names_.QueryTableBase(set) + ext)) {
      ExchangeWarning(kUnreadable1 + platform::ShownPath(source) + kUnreadable2);
      return false;
    }
  }
  return true;
}

void FloppyQuery::RestoreCurrentSet() {
  const std::string folder = main_.SetFolder();
  main_.zb.Close();
  main_.zb.SetFiltered(false);
  main_.zb.SetDatabaseName(folder);
  main_.data.Close();
  main_.data.SetFiltered(false);
  main_.data.SetDatabaseName(folder);
  // Show changed the table name to tmp.dat, so the folder alone would not bring the current set
  // back.
  main_.data.SetTableName("data.dat");
  // When the set's tables are absent, both stay closed but already point at the current folder.
  if (!main_.SetTablesPresent()) return;
  main_.zb.Open();
  main_.data.Open();
}

}  // namespace stats
