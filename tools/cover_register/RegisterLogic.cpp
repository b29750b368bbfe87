#include "tools/cover_register/RegisterLogic.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "platform/access/SqlQuoting.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TFieldDefs.h"
#include "platform/dialogs/DialogService.h"
#include "platform/errors/EAbort.h"
#include "platform/errors/RefusalText.h"
#include "platform/text/Gbk.h"
#include "tools/common/CDataOperate.h"
#include "tools/cover_register/RegisterKeyCount.h"
#include "tools/cover_register/RegisterKeyIndex.h"

namespace tools::cover_register {

namespace {

using platform::Gbk;
using platform::MessageAnswer;
using platform::MessageButtons;
using platform::MessageIcon;

// Runs `body` with a flag set, refusing to start while it is set (a button pressed
// again while its loop lets messages run).
template <typename Body>
void Guarded(bool& busy, Body body) {
  if (busy) return;
  busy = true;
  try {
    body();
  } catch (...) {
    busy = false;
    throw;
  }
  busy = false;
}

const std::string& ApprovalNumberColumn() {
  static const std::string column = Gbk("待遇批准文号");
  return column;
}

// Runs `edits` with the grid's controls off and the duplicate-number check suspended,
// since order numbers clash for a moment while they are swapped or renumbered. The
// check is back before `settle` finds the row to show and the controls come back after
// it; when an edit fails, both come back and the failure goes on.
template <typename Edits, typename Settle>
void RenumberQuietly(platform::TClientDataSet& client, bool& checkDuplicates, Edits edits, Settle settle) {
  client.DisableControls();
  checkDuplicates = false;
  try {
    edits();
  } catch (...) {
    checkDuplicates = true;
    client.EnableControls();
    throw;
  }
  checkDuplicates = true;
  settle();
  client.EnableControls();
}

}  // namespace

RegisterLogic::RegisterLogic(RegisterKind kind, ConnectionSource connection, CoverSource cover)
    : info_(KindInfo(kind)), connection_(std::move(connection)), cover_(std::move(cover)), keys_(info_) {
  query_ = std::make_unique<platform::access::TADOQuery>();
  // The client holds the only copy of the rows; the key set takes a whole load's keys
  // from each row as it is handed over.
  query_->SetHandOverAsRead(true);
  query_->AfterHandOverRow = [this] { keys_.TakeHandedOverRow(*query_); };
  provider_.SetKeyFields(Gbk("自动编号"));
  for (const SearchRowInfo& row : info_.searchRows) search_.Rows.emplace_back(row.column, row.column);
  client_.SetIndexFieldNames(info_.startIndex);
  client_.AfterInsert = [this](platform::TDataSet&) { OnAfterInsert(); };
  client_.BeforePost = [this](platform::TDataSet&) { OnBeforePost(); };
  client_.AfterPost = [this](platform::TDataSet&) { OnAfterPost(); };
  client_.AfterDelete = [this](platform::TDataSet&) { OnAfterDelete(); };
  client_.OnRowChange = [this](platform::TRowChange change) { FollowRowChange(change); };
}

RegisterLogic::~RegisterLogic() {
  client_.OnRowChange = nullptr;
  client_.Close();
  client_.SetProvider(nullptr);
}

std::string RegisterLogic::QueryString(const std::string& sql) { return CDataOperate::QueryString(connection_(), sql); }
int32_t RegisterLogic::QueryInteger(const std::string& sql) { return CDataOperate::QueryInteger(connection_(), sql); }

// --- Loading ---------------------------------------------------------------------------

std::string RegisterLogic::SearchCommand() { return search_.Command(); }

void RegisterLogic::ReloadRecords() {
  sortImageIndex_ = 0;
  const std::string command = SearchCommand();
  static const std::string orderBy = Gbk(" Order By 序号");
  const std::string sql = "Select * From " + info_.table + (command.empty() ? "" : " Where " + command) + orderBy;
  client_.Close();
  if (!indexesTried_) TryAddRegisterIndexes(*connection_(), info_.kind);
  indexesTried_ = true;
  provider_.SetDataSet(query_.get());
  query_->SetConnection(connection_());
  query_->SQL().SetText(sql);
  // The query reads the rows once for the client (which then finds it open). Read
  // whole, without a search, its rows are every row of the table: the key set takes
  // the keys from them as they are handed over instead of reading the file again.
  if (command.empty()) keys_.BeforeLoad(*connection_());
  query_->Open();
  if (client_.FieldCount() == 0) MakeFields();
  client_.SetProvider(&provider_);
  loadedWhole_ = command.empty() ? query_.get() : nullptr;
  try {
    client_.Open();
  } catch (...) {
    loadedWhole_ = nullptr;
    query_->Close();
    throw;
  }
  loadedWhole_ = nullptr;
  query_->Close();  // the client holds the rows; the next load reads them afresh
  client_.Last();
}

// The client's own fields: the table's columns but 套表编号 (which the tabs neither
// show nor write), and the calculated tick field Selected.
void RegisterLogic::MakeFields() {
  static const std::string setNumber = Gbk("套表编号");
  for (int i = 0; i < query_->FieldDefs().Count(); ++i) {
    const platform::TFieldDef& def = query_->FieldDefs()[i];
    if (def.Name == setNumber) continue;
    platform::TField* field = def.CreateField(&client_);
    field->SetDataSet(&client_);
  }
  auto* selected = new platform::TBooleanField(&client_);
  selected->SetFieldName("Selected");
  selected->SetDisplayLabel(Gbk("全选"));
  selected->SetFieldKind(platform::fkCalculated);
  selected->SetDataSet(&client_);
  // Every record read calculates its tick: the fields are found once.
  platform::TField* id = client_.FieldByName(Gbk("自动编号"));
  idField_ = id;
  approvalField_ = client_.FindField(ApprovalNumberColumn());
  keyFields_.clear();
  for (const std::string& column : info_.keyColumns) keyFields_.push_back(client_.FieldByName(column));
  client_.OnCalcFields = [this, selected, id](platform::TDataSet&) {
    selected->SetAsBoolean(IsTicked(id->AsInteger()));
  };
}

int32_t RegisterLogic::CurrentId() {
  if (!client_.Active() || client_.IsEmpty()) return 0;
  return client_.FieldByName(Gbk("自动编号"))->AsInteger();
}

bool RegisterLogic::LocateId(int32_t id) { return client_.Locate(Gbk("自动编号"), platform::Variant(id), 0); }

// --- New rows and posting --------------------------------------------------------------

void RegisterLogic::AddRecord() { client_.Append(); }

void RegisterLogic::OnAfterInsert() {
  client_.FieldByName(Gbk("自动编号"))->SetAsInteger(QueryInteger(Gbk("Select Max(自动编号) From ") + info_.table) + 1);
  client_.FieldByName(Gbk("序号"))->SetAsInteger(QueryInteger(Gbk("Select Max(序号) From ") + info_.table) + 1);
  const CoverUnit unit = cover_();
  client_.FieldByName(Gbk("填报单位代码"))->SetAsString(unit.code);
  client_.FieldByName(Gbk("填报单位"))->SetAsString(unit.name);
  if (info_.kind == RegisterKind::LX) client_.FieldByName(ApprovalNumberColumn())->SetAsString(ApprovalNumberTemplate());
}

std::string RegisterLogic::KeyConditions(const std::vector<std::string>& values) const {
  std::string conditions;
  for (size_t i = 0; i < info_.keyColumns.size(); ++i) {
    const std::string quoted = platform::access::QuoteText(values[i]);
    conditions += (i ? " and " : "") + KeyColumnCondition(info_.keyColumns[i], values[i].empty(), quoted);
  }
  return conditions;
}

void RegisterLogic::OnBeforePost() {
  postingNew_ = client_.State() == platform::dsInsert;
  if (info_.nullTextsToEmpty) {
    for (int i = 0; i < client_.FieldCount(); ++i) {
      platform::TField* field = client_.Fields(i);
      const bool text = field->DataType() == platform::ftString || field->DataType() == platform::ftWideString ||
                        field->DataType() == platform::ftFixedChar;
      if (field->FieldKind() == platform::fkData && text && field->IsNull())
        field->SetAsString("");
    }
  }
  if (info_.kind == RegisterKind::LX) {
    platform::TField* number = approvalField_ ? approvalField_ : client_.FieldByName(ApprovalNumberColumn());
    std::string text = number->AsString();
    if (text != ApprovalNumberTemplate() && text.find(' ') != std::string::npos) {
      std::erase(text, ' ');
      number->SetAsString(text);
    }
  }
  if (!checkDuplicates_) return;
  const std::vector<std::string> values = CurrentKey();
  const std::optional<int32_t> ownId = CurrentIdOrNone();
  platform::access::TADOConnection& connection = *connection_();
  // The key set answers while the file is as it knows it; otherwise the file does.
  const int known = ownId ? keys_.OtherRowHolds(connection, *ownId, values) : 0;
  const bool duplicate = known >= 0 ? known > 0 : CountOtherRowsWithKey(connection, info_, ownId, values) > 0;
  if (duplicate &&
      platform::Dialogs().MessageBox(info_.duplicateQuestion, "", MessageButtons::YesNo, MessageIcon::Question) !=
          MessageAnswer::Yes)
    platform::Abort();
}

// The key set follows the client's rows: read from the file as they load, each stored,
// deleted or written-back row told to it. A row whose 自动编号 is null cannot be
// followed (the file gives it one of its own when written): the file answers again.
void RegisterLogic::FollowRowChange(platform::TRowChange change) {
  using platform::TRowChange;
  switch (change) {
    case TRowChange::Fetched:
      // The rows just loaded tell about how many keys to make room for (a filter would
      // make counting them a walk).
      keys_.Build(*connection_(), client_.Filtered() ? 0 : static_cast<size_t>(client_.RecordCount()), loadedWhole_);
      break;
    case TRowChange::Closed:
      keys_.Forget();
      break;
    case TRowChange::Editing:
      editedId_ = CurrentIdOrNone();
      break;
    case TRowChange::Stored: {
      const std::optional<int32_t> id = CurrentIdOrNone();
      if (client_.State() == platform::dsEdit && editedId_ && editedId_ != id) keys_.Remove(*editedId_);
      if (id) keys_.Put(*id, CurrentKey());
      else keys_.Forget();
      break;
    }
    case TRowChange::Deleting:
      if (const std::optional<int32_t> id = CurrentIdOrNone()) keys_.Remove(*id);
      break;
    case TRowChange::Applying:
      keys_.BeforeOwnWrite(*connection_());
      break;
    case TRowChange::Applied:
      keys_.AfterOwnWrite(*connection_());
      break;
  }
}

std::vector<std::string> RegisterLogic::CurrentKey() const {
  std::vector<std::string> values;
  values.reserve(info_.keyColumns.size());
  for (size_t i = 0; i < info_.keyColumns.size(); ++i)
    values.push_back((i < keyFields_.size() ? keyFields_[i] : client_.FieldByName(info_.keyColumns[i]))->AsString());
  return values;
}

std::optional<int32_t> RegisterLogic::CurrentIdOrNone() const {
  static const std::string idName = Gbk("自动编号");
  const platform::TField* id = idField_ ? idField_ : client_.FindField(idName);
  if (!id || id->IsNull()) return std::nullopt;
  return id->AsInteger();
}

bool RegisterLogic::PostRecord() {
  try {
    client_.Post();
    return true;
  } catch (const platform::EAbort&) {
    return false;
  }
}

// Writes the pending changes; false, with the table's reason in `failure`, when the
// table refused them (nothing of them is then written).
bool RegisterLogic::TryApply(std::string& failure) {
  try {
    client_.ApplyUpdates(0);
    return true;
  } catch (const std::exception& error) {
    failure = platform::RefusalText(Gbk("保存修改"), error);
    return false;
  }
}

// Reads the rows again as the table holds them, dropping every change the table
// refused, so that none lingers to fail each later one; `id` stays current.
void RegisterLogic::ReadStoredRows(int32_t id) {
  client_.Close();
  query_->Close();  // read afresh, not the rows the query kept
  client_.Open();
  if (!LocateId(id)) client_.Last();
}

// After a post the row is written at once. When the table refuses it, the user is
// told, the rows are read again as stored and the refused row comes back in editing
// (as a new row, or over its stored self), to be mended and posted again or dropped
// with Esc; the post then ends silently, so that nothing moves on as if it were saved.
void RegisterLogic::OnAfterPost() {
  std::string failure;
  if (TryApply(failure)) return;
  std::vector<std::pair<std::string, platform::Variant>> values;
  for (int i = 0; i < client_.FieldCount(); ++i) {
    platform::TField* field = client_.Fields(i);
    if (field->FieldKind() == platform::fkData) values.emplace_back(field->FieldName(), field->AsVariant());
  }
  const int32_t id = CurrentId();
  const bool wasNew = postingNew_;
  platform::Dialogs().MessageBox(Gbk("这一行未能保存到“") + info_.table +
                                     Gbk("”：表中保存的记录已重新读出，这一行仍在编辑中，请改正后再保存，或按 Esc 放弃。") +
                                     "\r\n" + failure,
                                 Gbk("错误"), MessageButtons::Ok, MessageIcon::Error);
  ReadStoredRows(id);
  static const std::string idField = Gbk("自动编号"), numberField = Gbk("序号");
  const bool again = wasNew || !LocateId(id);
  // Again a new row: its numbers are fresh ones, as the refused ones may be taken.
  if (again) client_.Append();
  else client_.Edit();
  for (const auto& [name, value] : values) {
    if (again && (name == idField || name == numberField)) continue;
    platform::TField* field = client_.FieldByName(name);
    if (!(field->AsVariant() == value)) field->SetAsVariant(value);
  }
  platform::Abort();
}

// Deletions are written at once (退休) or after the loop; a refused one is told once and
// the rows read again, so that the refused rows show again.
void RegisterLogic::OnAfterDelete() {
  if (info_.applyEachDelete && deleteFailure_.empty()) TryApply(deleteFailure_);
}

void RegisterLogic::ApplyDeletions(int32_t current) {
  if (deleteFailure_.empty()) TryApply(deleteFailure_);
  if (deleteFailure_.empty()) return;
  const std::string failure = std::exchange(deleteFailure_, std::string());
  platform::Dialogs().MessageBox(Gbk("删除未能保存到“") + info_.table + Gbk("”：表中保存的记录已重新读出。") +
                                     "\r\n" + failure,
                                 Gbk("错误"), MessageButtons::Ok, MessageIcon::Error);
  ReadStoredRows(current);
}

// --- Deleting --------------------------------------------------------------------------

void RegisterLogic::SetTicked(int32_t id, bool ticked) {
  if (ticked) ticked_.insert(id);
  else ticked_.erase(id);
  RefreshTicks();
}

// The tick field is calculated when a record is read: the shown records read again.
void RegisterLogic::RefreshTicks() {
  if (client_.Active() && !client_.IsEmpty() && client_.State() == platform::dsBrowse) client_.Resync(false, false);
}

void RegisterLogic::DeleteTicked() {
  Guarded(busy_, [&] {
    if (ticked_.empty()) {
      platform::Dialogs().ShowMessage(Gbk("请勾选记录后，再按删除按钮"));
      return;
    }
    if (platform::Dialogs().MessageBox(Gbk("是否删除被勾选的记录？"), Gbk("提示"), MessageButtons::YesNo,
                                       MessageIcon::Question) != MessageAnswer::Yes)
      return;
    const int32_t remembered = CurrentId();
    client_.DisableControls();
    deleteFailure_.clear();
    try {
      for (int32_t id : std::vector<int32_t>(ticked_.begin(), ticked_.end())) {
        if (LocateId(id)) client_.Delete();
        if (pump_) pump_();
      }
    } catch (...) {
      client_.EnableControls();
      throw;
    }
    ticked_.clear();
    ApplyDeletions(remembered);
    LocateId(remembered);
    RefreshTicks();
    client_.EnableControls();
  });
}

void RegisterLogic::DeleteBlankRecords() {
  const std::string where = Gbk(" Where 出生年月='' or 出生年月 is null ");
  if (QueryInteger(Gbk("Select Count(*) From ") + info_.table + where) == 0) {
    platform::Dialogs().ShowMessage(Gbk("没有出生年月为空的记录，无需删除！"));
    return;
  }
  if (platform::Dialogs().MessageBox(Gbk("是否要删除出生年月为空的记录？"), Gbk("提示"), MessageButtons::YesNo,
                                     MessageIcon::Question) != MessageAnswer::Yes)
    return;
  CDataOperate::ExecuteSql(connection_(), "delete From " + info_.table + where);
  ReloadRecords();
  platform::Dialogs().ShowMessage(Gbk("完成"));
}

// Groups whose 姓名 is empty are no persons and are passed over; they would otherwise
// sort first and hide the real duplicates behind them.
void RegisterLogic::DeleteDuplicates() {
  Guarded(busy_, [&] {
    std::vector<std::vector<std::string>> groups;
    auto query = CDataOperate::OpenQuery(connection_(), info_.groupSql);
    if (!query) return;
    for (; !query->Eof(); query->Next()) {
      std::vector<std::string> values;
      for (size_t i = 0; i < info_.keyColumns.size(); ++i) values.push_back(query->Fields(static_cast<int>(i))->AsString());
      if (!values[0].empty()) groups.push_back(std::move(values));
    }
    query.reset();
    if (groups.empty()) {
      platform::Dialogs().ShowMessage(info_.noDuplicatesMessage);
      return;
    }
    if (platform::Dialogs().MessageBox(info_.deleteDuplicatesQuestion, "", MessageButtons::YesNo,
                                       MessageIcon::Question) != MessageAnswer::Yes)
      return;
    for (const std::vector<std::string>& values : groups) {
      const std::string conditions = KeyConditions(values);
      const std::string keep = QueryString(Gbk("Select 自动编号 From ") + info_.table + " Where " + conditions + info_.keepOrder);
      if (keep.empty()) continue;
      CDataOperate::ExecuteSql(connection_(), Gbk("Delete * From ") + info_.table + " Where " + conditions +
                                                  Gbk(" and 自动编号<>") + keep);
      if (pump_) pump_();
    }
    platform::Dialogs().ShowMessage(Gbk("完成"));
    ReloadRecords();
  });
}

// --- Order numbers ---------------------------------------------------------------------

// Swaps the 序号 of the current row with that of the row before or after it, so that
// no two rows share a number even after deletions left gaps.
void RegisterLogic::SwapNumberWith(bool previous) {
  if (!client_.Active() || client_.IsEmpty()) return;
  client_.CheckBrowseMode();
  const int32_t id = CurrentId();
  platform::TField* number = client_.FieldByName(Gbk("序号"));
  const platform::Variant own = number->AsVariant();
  if (previous) client_.Prior();
  else client_.Next();
  if (previous ? client_.Bof() : client_.Eof()) {
    LocateId(id);
    return;
  }
  const platform::Variant other = number->AsVariant();
  RenumberQuietly(
      client_, checkDuplicates_,
      [&] {
        client_.Edit();
        number->SetAsVariant(own);
        client_.Post();
        LocateId(id);
        client_.Edit();
        number->SetAsVariant(other);
        client_.Post();
      },
      [&] {
        // Without a column order the rows stand in the order they were read, which is
        // that of 序号: the two swapped rows change places.
        if (client_.IndexFieldNames().empty()) client_.SortOnFields(Gbk("序号"), platform::CompareDataSetTexts);
        LocateId(id);
      });
}

void RegisterLogic::MoveUp() { SwapNumberWith(true); }
void RegisterLogic::MoveDown() { SwapNumberWith(false); }

void RegisterLogic::RenumberRecords() {
  Guarded(busy_, [&] {
    if (!client_.Active()) return;
    client_.CheckBrowseMode();
    const int32_t remembered = CurrentId();
    std::vector<int32_t> order;
    for (client_.First(); !client_.Eof(); client_.Next()) order.push_back(CurrentId());
    RenumberQuietly(
        client_, checkDuplicates_,
        [&] {
          for (size_t i = 0; i < order.size(); ++i) {
            if (!LocateId(order[i])) continue;
            platform::TField* number = client_.FieldByName(Gbk("序号"));
            const int32_t position = static_cast<int32_t>(i + 1);
            if (!number->IsNull() && number->AsInteger() == position) continue;
            client_.Edit();
            number->SetAsInteger(position);
            client_.Post();
          }
        },
        [&] { LocateId(remembered); });
  });
}

void RegisterLogic::RebuildNumbers() {
  if (busy_) return;
  RenumberRecords();
  platform::Dialogs().ShowMessage(Gbk("完成"));
}

// --- Titles, cells, finding ------------------------------------------------------------

void RegisterLogic::TitleClick(const std::string& fieldName) {
  if (platform::GbkSameTextIgnoreAsciiCase(fieldName, "SELECTED")) {
    std::set<int32_t> all;
    const int32_t current = CurrentId();
    client_.DisableControls();
    for (client_.First(); !client_.Eof(); client_.Next()) all.insert(CurrentId());
    const bool allTicked = !all.empty() && std::includes(ticked_.begin(), ticked_.end(), all.begin(), all.end());
    if (allTicked) {
      ticked_.clear();
      LocateId(current);
    } else {
      ticked_ = all;
      client_.Last();  // the walk ends on the last row
    }
    RefreshTicks();
    client_.EnableControls();
    return;
  }
  static const std::string number = Gbk("序号");
  client_.SetIndexFieldNames(fieldName == number ? number : fieldName + ";" + number);
}

std::string RegisterLogic::SortedColumn() const {
  const std::string& names = client_.IndexFieldNames();
  return names.substr(0, names.find(';'));
}

bool RegisterLogic::CellIsRed(const std::string& column, const std::string& value) const {
  if (info_.kind != RegisterKind::LX || column != Gbk("现享受待遇")) return false;
  const auto& items = TreatChoices();
  return std::find(items.begin(), items.end(), value) == items.end();
}

std::vector<std::string> RegisterLogic::TreatmentChoices() {
  std::vector<std::string> items;
  auto query = CDataOperate::OpenQuery(connection_(), Gbk("Select * From (Select distinct(现享受待遇) as aaa From ") +
                                                          info_.table + ") order by aaa");
  if (!query) return items;
  for (; !query->Eof(); query->Next()) items.push_back(query->FieldByName("aaa")->AsString());
  return items;
}

void RegisterLogic::FindByName() {
  rememberedName_ = platform::Dialogs().InputBox(Gbk("查找"), Gbk("姓名：    "), rememberedName_);
  if (!rememberedName_.empty()) LocateNamePrefix(rememberedName_);
}

// The same search again: it lands on the first row whose 姓名 begins with the name.
void RegisterLogic::FindAgain() {
  if (rememberedName_.empty()) FindByName();
  else LocateNamePrefix(rememberedName_);
}

// Goes to the first row, in the current order and row set, whose 姓名 begins with
// `prefix` (byte for byte); stays where it was when there is none.
void RegisterLogic::LocateNamePrefix(const std::string& prefix) {
  if (!client_.Active()) return;
  client_.CheckBrowseMode();
  const int32_t current = CurrentId();
  platform::TField* name = client_.FieldByName(Gbk("姓名"));
  for (client_.First(); !client_.Eof(); client_.Next())
    if (name->AsString().starts_with(prefix)) return;
  LocateId(current);
}

bool RegisterLogic::AllRowsComplete() {
  if (!client_.Active()) return true;
  client_.CheckBrowseMode();
  for (client_.First(); !client_.Eof(); client_.Next()) {
    for (const std::string& column : info_.gridColumns) {
      if (std::find(info_.mayBeEmpty.begin(), info_.mayBeEmpty.end(), column) != info_.mayBeEmpty.end()) continue;
      if (client_.FieldByName(column)->AsString().empty()) return false;
    }
  }
  return true;
}

}  // namespace tools::cover_register
