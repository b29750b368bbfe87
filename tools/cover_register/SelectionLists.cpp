/*
 * Fills the lists of the two selection dialogs and checks the choice of a subsystem. SubsystemList
 * copies an Access table into a client dataset and keeps the tick outside it, as the number in
 * tickedAno_; the Selected column is calculated from that number, so ToggleCurrent changes the
 * number and has the rows recalculated. Confirm then tests the ticked subsystem's database. Report
 * sets and units are read through a short-lived engine database that exists for one query.
 */
#include "tools/cover_register/SelectionLists.h"

#include <memory>

#include "engine/sql/TKORVELDatabase.h"
#include "engine/sql/TKORVELQuery.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TFieldDefs.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/common/CGlobalVariant.h"

namespace tools::cover_register {

namespace {

using platform::Gbk;

// Runs `sql` on a fresh engine database over `folder`, named so that no other use in
// the process meets it, and calls `row` for each result row.
template <typename RowFn>
void ForEachEngineRow(const std::string& folder, const std::string& sql, RowFn row) {
  auto database = std::make_unique<korvel::TKORVELDatabase>(nullptr);
  database->SetDatabaseName("KORVELSelectTBUnit" + CDataOperate::NewGuidString());
  database->SetDirectory(folder);
  database->SetConnected(true);
  {
    // The inner block ends the query before its database is disconnected; when `row` throws, the
    // query is likewise destroyed ahead of the database.
    korvel::TKORVELQuery query;
    query.SetDatabaseName(database->DatabaseName());
    query.SetRequestLive(true);
    query.SetSQL(sql);
    query.Open();
    for (; !query.Eof(); query.Next()) row(query);
    query.Close();
  }
  database->SetConnected(false);
}

}  // namespace

SubsystemList::SubsystemList(std::string exeDir, std::string mode)
    : exeDir_(std::move(exeDir)), mode_(std::move(mode)) {}

void SubsystemList::Load() {
  platform::access::TADOConnection connection;
  connection.SetLoginPrompt(false);
  connection.SetConnectionString(AccessConnectionString(exeDir_ + "Data\\Tovu_SYS.mdb"));
  std::unique_ptr<CDataOperate::Query> query = CDataOperate::CreateQuery(&connection, "Select * From TOVU_SysName Order By ANO");
  query->Open();
  // The table's columns and the calculated tick.
  list_.Close();
  for (int i = 0; i < query->FieldDefs().Count(); ++i) query->FieldDefs()[i].CreateField(&list_)->SetDataSet(&list_);
  auto* selected = new platform::TBooleanField(&list_);
  selected->SetFieldName("Selected");
  selected->SetFieldKind(platform::fkCalculated);
  selected->SetDataSet(&list_);
  // The handler keeps `this`, so the object must not move while the list is in use. The test for
  // an empty tickedAno_ keeps a row with an empty ANO from showing a tick when nothing is ticked.
  list_.OnCalcFields = [this](platform::TDataSet& data) {
    data.FieldByName("Selected")->SetAsBoolean(!tickedAno_.empty() && data.FieldByName("ANO")->AsString() == tickedAno_);
  };
  // Provider, query and connection are locals and list_ outlives them, hence the provider is taken
  // off again before the return.
  platform::TDataSetProvider provider;
  provider.SetDataSet(query.get());
  list_.SetProvider(&provider);
  list_.Open();
  // The rows stay the list's own once the provider goes.
  list_.SetProvider(nullptr);
}

std::string SubsystemList::CurrentAno() const {
  return list_.Active() && !list_.IsEmpty() ? list_.FieldByName("ANO")->AsString() : std::string();
}

void SubsystemList::ToggleCurrent() {
  const std::string ano = CurrentAno();
  if (ano.empty()) return;
  // With 01 ticked, a call on row 02 moves the tick there, and a second call clears it.
  tickedAno_ = tickedAno_ == ano ? std::string() : ano;
  if (list_.State() == platform::dsBrowse) list_.Resync(false, false);
}

std::string SubsystemList::DatabasePath(const std::string& ano) const { return exeDir_ + "Data\\TOVU_DAT" + ano + ".mdb"; }

std::string SubsystemList::Confirm() {
  if (tickedAno_.empty()) return Gbk("请勾选子系统");
  list_.Locate("ANO", platform::Variant(tickedAno_), 0);
  // Another mode leaves `table` null: the database is still opened, so a failure to open it is
  // raised, but no table is required. tickedAno_ stays set after a refusal, so ChosenAno counts as
  // accepted only once Confirm has returned an empty text.
  const char* table = mode_ == Gbk("离休子系统") ? "A51" : mode_ == Gbk("退休子系统") ? "A61" : nullptr;
  platform::access::TADOConnection connection;
  connection.SetLoginPrompt(false);
  connection.SetConnectionString(AccessConnectionString(DatabasePath(tickedAno_)));
  connection.Open();
  const bool held = !table || CDataOperate::TableExists(&connection, table);
  connection.Close();
  if (held) return {};
  return Gbk(table == std::string("A51") ? "请勾选离休子系统！" : "请勾选退休子系统！");
}

std::vector<ReportSetItem> ReadReportSets(const std::string& exeDir) {
  std::vector<ReportSetItem> sets;
  ForEachEngineRow(exeDir + "public", Gbk("Select * From TB Where 归口<>0 Order By 编号"), [&](korvel::TKORVELQuery& row) {
    const std::string number = row.FieldByName(Gbk("编号"))->AsString();
    sets.push_back({row.FieldByName(Gbk("编号"))->AsInteger(), number + ". " + row.FieldByName(Gbk("名称"))->AsString()});
  });
  return sets;
}

std::vector<ReportUnitItem> ReadReportSetUnits(const std::string& exeDir, int set) {
  std::vector<ReportUnitItem> units;
  ForEachEngineRow(exeDir + "data\\" + std::to_string(set), Gbk("Select * From Data Order By 编号"),
                   [&](korvel::TKORVELQuery& row) {
                     units.push_back({row.FieldByName(Gbk("编号"))->AsInteger(), row.FieldByName(Gbk("单位"))->AsString()});
                   });
  return units;
}

}  // namespace tools::cover_register
