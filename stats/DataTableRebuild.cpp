#include "stats/DataTableRebuild.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>

#include "engine/sql/TKORVELDatabase.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/errors/RefusalText.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WinFile.h"
#include "platform/text/Gbk.h"
#include "stats/TmainData.h"

namespace stats {
namespace {

constexpr const char* kTableExtensions[] = {".dat", ".blb", ".idx"};

// The units are copied in batches of this many, each batch one transaction of the
// folder: its appends reach the new table's files in one write at its commit instead
// of one write per unit, and its reads of the old table take no lock each. A batch's
// texts stay well below what a transaction keeps in memory before it spills.
constexpr int kUnitsPerBatch = 100;

enum class GroupPart { None, Text, Appendix, Status };

bool ParseNumber(std::string_view digits, int& number) {
  if (digits.empty()) return false;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  return error == std::errc() && end == digits.data() + digits.size();
}

// Which field of a sub-table's group a data-table field name is, and the sub-table's
// number: 表N, 附表N or 表N标志.
GroupPart PartOf(std::string_view name, int& number) {
  static const std::string kTable = platform::Gbk("表");
  static const std::string kAppendix = platform::Gbk("附表");
  static const std::string kMark = platform::Gbk("标志");
  if (name.starts_with(kAppendix) && ParseNumber(name.substr(kAppendix.size()), number)) return GroupPart::Appendix;
  if (!name.starts_with(kTable)) return GroupPart::None;
  std::string_view rest = name.substr(kTable.size());
  if (ParseNumber(rest, number)) return GroupPart::Text;
  if (rest.ends_with(kMark) && ParseNumber(rest.substr(0, rest.size() - kMark.size()), number)) {
    return GroupPart::Status;
  }
  return GroupPart::None;
}

bool FileExists(const std::string& path) { return platform::WinGetFileAttributes(path) != -1; }

// The system's reason for the last failed file step, as the detail line under the
// program's own sentence, never inside it. Taken before anything else is asked of the
// files: naming the file as the user knows it looks at folders, which sets errno anew.
std::string SystemReason() { return "\n" + platform::DetailPrefix() + std::strerror(errno); }

// Removes what is left of a table of that name: through the engine while its data
// and index files are there (a journal of a killed writer goes with them), then any
// single file still lying about.
void RemoveTableFiles(const std::string& folder, const std::string& name) {
  if (FileExists(folder + name + ".dat") && FileExists(folder + name + ".idx")) {
    korvel::TKORVELTable table;
    table.SetDatabaseName(folder);
    table.SetTableName(name);
    table.DeleteTable();
  }
  for (const char* extension : kTableExtensions) {
    const std::string path = folder + name + extension;
    if (FileExists(path) && !platform::WinDeleteFile(path)) {
      const std::string reason = SystemReason();
      throw std::runtime_error(platform::Gbk("无法删除文件：") + platform::ShownPath(path) + reason);
    }
  }
}

}  // namespace

const char* const DataTableRebuild::kNewTableName = "datanew";

DataTableRebuild::DataTableRebuild(std::string folder, korvel::TKORVELTable& zb, korvel::TKORVELTable& data,
                                   korvel::TKORVELTable& tmp)
    : folder_(std::move(folder)), zb_(zb), data_(data), tmp_(tmp) {}

DataTableRebuild::Outcome DataTableRebuild::Run() {
  if (!zb_.Active()) zb_.Open();
  if (zb_.IsEmpty()) return Outcome::NoDefinitions;
  data_.Close();
  tmp_.Close();
  const std::vector<SubTableEntry> subTables = ReadSubTables(zb_);
  data_.SetDatabaseName(folder_);
  tmp_.SetDatabaseName(folder_);
  FinishInterruptedSwap();
  const bool rebuild = DataFilesComplete();
  if (rebuild && !CopyOldFiles()) return Outcome::CopyFailed;

  korvel::TKORVELTable built;
  built.SetDatabaseName(folder_);
  built.SetTableName(kNewTableName);
  RemoveTableFiles(folder_, kNewTableName);
  CreateNewTable(built, subTables);
  built.Open();
  if (rebuild) {
    CopyUnits(built, subTables);
  } else {
    AppendSummaryUnit(built);
  }
  built.Close();
  SwapInNewTable(built);
  data_.Open();
  return rebuild ? Outcome::Rebuilt : Outcome::Created;
}

bool DataTableRebuild::DataFilesComplete() const {
  for (const char* extension : kTableExtensions) {
    if (!FileExists(folder_ + "data" + extension)) return false;
  }
  return true;
}

// The new table is renamed only after it was filled and the old files were deleted,
// so new files beside an incomplete `data` are a finished table whose swap was cut
// short: the swap is completed file by file.
void DataTableRebuild::FinishInterruptedSwap() {
  if (DataFilesComplete()) return;
  bool newFiles = false;
  for (const char* extension : kTableExtensions) newFiles |= FileExists(folder_ + kNewTableName + extension);
  if (!newFiles) return;
  for (const char* extension : kTableExtensions) {
    const std::string from = folder_ + kNewTableName + extension;
    const std::string to = folder_ + "data" + extension;
    if (!FileExists(from)) continue;
    if ((FileExists(to) && !platform::WinDeleteFile(to)) || !platform::WinMoveFile(from, to)) {
      const std::string reason = SystemReason();
      throw std::runtime_error(platform::Gbk("无法完成数据表的替换：") + platform::ShownPath(from) + reason);
    }
  }
}

// The old files are kept as `tmp`, which the units are read from. A copy that fails
// is reported with its file and reason and stops the rebuild with `data` untouched.
bool DataTableRebuild::CopyOldFiles() {
  static const std::string kCopyFailed = platform::Gbk("数据表文件复制失败：");
  static const std::string kKept = platform::Gbk("\r\n构库未进行，原数据表没有改动。");
  for (const char* extension : kTableExtensions) {
    const std::string source = folder_ + "data" + extension;
    const std::string target = folder_ + "tmp" + extension;
    if (!TmainData::mycp(source, target)) {
      const std::string reason = SystemReason();
      platform::Dialogs().ShowMessage(kCopyFailed + platform::ShownPath(source) + " -> " + platform::ShownPath(target) +
                                      kKept + reason);
      return false;
    }
  }
  return true;
}

void DataTableRebuild::CreateNewTable(korvel::TKORVELTable& table, const std::vector<SubTableEntry>& subTables) {
  DefineDataTable(table, subTables);
  table.CreateTable();
}

void DataTableRebuild::CopyUnits(korvel::TKORVELTable& target, const std::vector<SubTableEntry>& subTables) {
  tmp_.SetTableName("tmp");
  tmp_.Open();
  const std::vector<OldGroup> groups = OldGroups();
  const std::vector<const OldGroup*> sources = SourcesOf(subTables, groups);
  const CopyPlan plan = PlanCopy(target, subTables, sources);
  const int total = static_cast<int>(subTables.size()) * tmp_.RecordCount();
  int step = 0;
  korvel::TKORVELDatabase& database = *target.Database();
  const bool batched = !database.InTransaction();
  int inBatch = 0;
  try {
    for (tmp_.First(); !tmp_.Eof(); tmp_.Next()) {
      if (batched && inBatch == 0) database.StartTransaction();
      CopyUnit(target, subTables, plan, step, total);
      if (batched && ++inBatch == kUnitsPerBatch) {
        database.Commit(false);
        inBatch = 0;
      }
    }
    if (batched && inBatch > 0) database.Commit(false);
  } catch (...) {
    if (batched && database.InTransaction()) database.Rollback();
    throw;
  }
  tmp_.Close();
}

std::vector<DataTableRebuild::OldGroup> DataTableRebuild::OldGroups() const {
  std::vector<OldGroup> groups;
  std::map<int, size_t> byNumber;
  for (int i = 0; i < tmp_.FieldCount(); ++i) {
    platform::TField* field = tmp_.Fields(i);
    int number = 0;
    const GroupPart part = PartOf(field->FieldName(), number);
    if (part == GroupPart::None) continue;
    auto [at, added] = byNumber.try_emplace(number, groups.size());
    if (added) groups.push_back({number});
    OldGroup& group = groups[at->second];
    (part == GroupPart::Text ? group.text : part == GroupPart::Appendix ? group.appendix : group.status) = field;
  }
  return groups;
}

// A sub-table takes the group of its own number; the groups no sub-table took go, in
// their old order, to the sub-tables that found none (a renumbered set keeps its
// texts by position, and no group is given twice).
std::vector<const DataTableRebuild::OldGroup*> DataTableRebuild::SourcesOf(const std::vector<SubTableEntry>& subTables,
                                                                          const std::vector<OldGroup>& groups) const {
  std::vector<const OldGroup*> sources(subTables.size(), nullptr);
  std::vector<bool> taken(groups.size(), false);
  for (size_t i = 0; i < subTables.size(); ++i) {
    for (size_t g = 0; g < groups.size(); ++g) {
      if (groups[g].number == subTables[i].number && groups[g].text != nullptr) {
        sources[i] = &groups[g];
        taken[g] = true;
      }
    }
  }
  size_t next = 0;
  for (size_t i = 0; i < subTables.size(); ++i) {
    if (sources[i] != nullptr) continue;
    while (next < groups.size() && taken[next]) ++next;
    if (next == groups.size()) break;
    sources[i] = &groups[next++];
  }
  return sources;
}

DataTableRebuild::CopyPlan DataTableRebuild::PlanCopy(korvel::TKORVELTable& target,
                                                      const std::vector<SubTableEntry>& subTables,
                                                      const std::vector<const OldGroup*>& sources) const {
  static const std::string kNumber = platform::Gbk("编号");
  static const std::string kUnit = platform::Gbk("单位");
  static const std::string kSelected = platform::Gbk("选择标志");
  static const std::string kCarried[] = {platform::Gbk("填报人"), platform::Gbk("电话号码")};
  CopyPlan plan;
  plan.oldUnit = tmp_.FieldByName(kUnit);
  plan.oldNumber = tmp_.FieldByName(kNumber);
  plan.unit = target.FieldByName(kUnit);
  plan.number = target.FieldByName(kNumber);
  plan.selected = target.FieldByName(kSelected);
  for (size_t i = 0; i < subTables.size(); ++i) {
    const SubTableEntry& entry = subTables[i];
    CopiedGroup group;
    group.source = sources[i];
    if (group.source != nullptr) {
      if (group.source->text) group.text = target.FieldByName(TableTextFieldName(entry.number));
      if (entry.appendixColumns > 0 && group.source->appendix) {
        group.appendix = target.FieldByName(AppendixFieldName(entry.number));
      }
      if (group.source->status) group.status = target.FieldByName(StatusFieldName(entry.number));
    }
    plan.groups.push_back(group);
  }
  for (const std::string& name : kCarried) {
    if (platform::TField* old = tmp_.FindField(name)) plan.carried.emplace_back(old, target.FieldByName(name));
  }
  return plan;
}

void DataTableRebuild::CopyUnit(korvel::TKORVELTable& target, const std::vector<SubTableEntry>& subTables,
                                const CopyPlan& plan, int& step, int total) {
  static const std::string kOpen = platform::Gbk("《");
  static const std::string kClose = platform::Gbk("》");
  target.Append();
  const std::string unit = plan.oldUnit->AsString();
  plan.unit->SetAsString(unit);
  plan.number->SetAsInteger(plan.oldNumber->AsInteger());
  for (size_t i = 0; i < subTables.size(); ++i) {
    if (OnProgress) OnProgress(unit + kOpen + subTables[i].title + kClose, ++step, total);
    const CopiedGroup& group = plan.groups[i];
    if (group.source == nullptr) continue;
    if (group.text) group.text->SetAsString(OldValue(group.source->text));
    if (group.appendix) group.appendix->SetAsString(OldValue(group.source->appendix));
    if (group.status) group.status->SetAsInteger(group.source->status->AsInteger());
  }
  for (const auto& [old, copy] : plan.carried) copy->SetAsString(old->AsString());
  plan.selected->SetAsBoolean(false);
  target.Post();
}

const std::string& DataTableRebuild::OldValue(platform::TField* field) {
  field->ReadValue(copied_);
  return copied_;
}

// Until here `data` was whole; from here a process that ends leaves the new table
// complete under its own name, which the next rebuild swaps in.
void DataTableRebuild::SwapInNewTable(korvel::TKORVELTable& built) {
  RemoveTableFiles(folder_, "data");
  built.RenameTable("data");
}

}  // namespace stats
