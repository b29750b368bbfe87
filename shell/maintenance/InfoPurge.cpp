/*
 * Lists the information sets found in the dictionary and empties the tables of those the user
 * ticks. OpenList fills an in-memory list, the tick methods mark its rows, and Clear works from
 * the ticked codes rather than from the rows. A tick is held twice, as a code in ticked_ and as
 * the row's Selected field, and SetTick changes both together. Clear takes one of two paths,
 * depending on whether the main set's code is ticked. On both, the questions come before the first
 * delete, so a No leaves the data as it was.
 */
#include "shell/maintenance/InfoPurge.h"

#include <algorithm>
#include <exception>

#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TFieldDefs.h"
#include "platform/dataset/TMemTable.h"
#include "platform/dialogs/DialogService.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/databases/Ut_functions.h"
#include "shell/security/Ut_log.h"

namespace shell {
namespace {

// The settings are addressed by field index, so labels and widths must stay in the order in which
// the three fields are added.
void DefineSetList(platform::TMemTable& list) {
  list.FieldDefs().Add("Selected", platform::ftBoolean);
  list.FieldDefs().Add("FCODE", platform::ftString, 7);
  list.FieldDefs().Add("FNAME", platform::ftString, 40);
  const char* const labels[] = {"请选择", "表名", "汉字描述"};
  const int widths[] = {7, 7, 45};
  for (int i = 0; i < 3; ++i) {
    list.FieldSettings(i).displayLabel = platform::Gbk(labels[i]);
    list.FieldSettings(i).displayWidth = widths[i];
  }
}

// Takes UTF-8 and converts the whole text to GBK, so any GBK piece must be turned into UTF-8
// before it is joined in. Any answer but Yes counts as a refusal.
bool AskClearWarning(const std::string& utf8Text) {
  return platform::Dialogs().MessageBox(platform::Gbk(utf8Text), platform::Gbk("警告！"),
                                        platform::MessageButtons::YesNo,
                                        platform::MessageIcon::Warning) == platform::MessageAnswer::Yes;
}

const char* const kClearWarning = "打“√”后呈天蓝色的信息集，其全部数据将被清除，无法恢复！是否继续？";

}  // namespace

InfoPurge::InfoPurge() : list_(std::make_unique<platform::TMemTable>()) { DefineSetList(*list_); }

InfoPurge::~InfoPurge() = default;

void InfoPurge::OpenList() {
  list_->Close();
  ticked_.clear();
  names_.clear();
  list_->Open();
  try {
    platform::access::TADOQuery sets;
    sets.SetConnection(gDatConnection);
    sets.SQL().Add(" Select * from stan where fmode='2'     ");
    // A set whose second character is V is left out: "AV1" would be skipped, "A01" listed.
    sets.SQL().Add(" And mid(fcode,2,1)<>'V' Order by Fcode ");
    sets.Open();
    for (sets.First(); !sets.Eof(); sets.Next()) {
      const std::string code = sets.FieldByName("fcode")->AsString();
      const std::string name = sets.FieldByName("fname")->AsString();
      list_->Append();
      list_->FieldByName("Selected")->SetAsBoolean(false);
      list_->FieldByName("FCODE")->SetAsString(code);
      list_->FieldByName("FNAME")->SetAsString(name);
      list_->Post();
      names_[code] = name;
    }
  } catch (const std::exception&) {
    // An unreadable dictionary shows as an empty list.
    list_->Close();
    list_->Open();
    names_.clear();
  }
  list_->First();
}

bool InfoPurge::IsTicked(const std::string& code) const {
  return std::find(ticked_.begin(), ticked_.end(), code) != ticked_.end();
}

// Works on the list's current row. The early return keeps a code from entering ticked_ twice, and
// it also guarantees that the find before erase hits an element.
void InfoPurge::SetTick(bool ticked) {
  const std::string code = list_->FieldByName("FCODE")->AsString();
  if (ticked == IsTicked(code)) return;
  if (ticked)
    ticked_.push_back(code);
  else
    ticked_.erase(std::find(ticked_.begin(), ticked_.end(), code));
  list_->Edit();
  list_->FieldByName("Selected")->SetAsBoolean(ticked);
  list_->Post();
}

void InfoPurge::ToggleCurrent() {
  if (list_->IsEmpty()) return;
  SetTick(!IsTicked(list_->FieldByName("FCODE")->AsString()));
}

void InfoPurge::SelectAll() {
  // Starting from no ticks makes ticked_ follow the list: with A05 ticked before A01, the result
  // is still A01, A05. Without this, A05 would keep its earlier place.
  UnselectAll();
  for (list_->First(); !list_->Eof(); list_->Next()) SetTick(true);
  list_->First();
}

void InfoPurge::UnselectAll() {
  // The loop moves the current row, so the user's place is kept and put back afterwards; an empty
  // bookmark means there is no place to return to.
  const platform::TBookmark place = list_->GetBookmark();
  for (list_->First(); !list_->Eof(); list_->Next()) SetTick(false);
  ticked_.clear();
  if (!place.empty()) list_->GotoBookmark(place);
}

InfoPurge::Outcome InfoPurge::Clear(SetDataProgress* progress, const std::function<void()>& pump) {
  if (ticked_.empty()) {
    platform::Dialogs().MessageBox(platform::Gbk("请选择要删除的信息集！"), platform::Gbk("确认"),
                                   platform::MessageButtons::Ok);
    return Outcome::StayOpen;
  }
  if (IsTicked(gGlobalVariant->MainSetCode)) return ClearEverything(progress, pump);
  return ClearTicked(progress);
}

InfoPurge::Outcome InfoPurge::ClearEverything(SetDataProgress* progress, const std::function<void()>& pump) {
  if (!AskClearWarning(kClearWarning)) return Outcome::StayOpen;
  // MainSetCode is held in GBK, while AskClearWarning expects UTF-8, hence the conversion.
  if (!AskClearWarning("选择基本信息集" + platform::GbkToUtf8(gGlobalVariant->MainSetCode) + "将清除全部数据！进行吗？"))
    return Outcome::StayOpen;
  if (pump) pump();
  try {
    ClearAllSetData(progress);
  } catch (...) {
    // The panel does not stay up over the error report.
    if (progress != nullptr) progress->Finish();
    throw;
  }
  // Reached only when ClearAllSetData did not throw; after an error the cut tables stay.
  DropAllCutTables();
  return Outcome::StayOpen;
}

InfoPurge::Outcome InfoPurge::ClearTicked(SetDataProgress* progress) {
  if (!AskClearWarning(kClearWarning)) return Outcome::StayOpen;
  if (progress != nullptr) progress->Start(static_cast<int>(ticked_.size()));
  std::vector<std::string> notCleared;
  // Each set is emptied by its own statement. A failure is noted and the loop goes on, so the sets
  // before and after it are still emptied.
  for (const std::string& code : ticked_) {
    try {
      // A code stored with blanks around it still names its table.
      gDatConnection->Execute("delete from " + platform::access::QuoteIdentifier(platform::TrimText(code)));
    } catch (const std::exception&) {
      notCleared.push_back(code);
    }
    // Steps for a failed set too, so the count reaches the total given to Start.
    if (progress != nullptr) progress->Step();
  }
  if (progress != nullptr) progress->Finish();
  WriteLog("Now", "Now", platform::Gbk("清除数据库中所有数据！"), "", "DatDB", "", "", "", "", "", 0, "MachineName");
  std::string message = platform::Gbk("清除完毕！");
  if (!notCleared.empty()) {
    message = platform::Gbk("清除未完成！下列信息集的数据未能清除：");
    for (const std::string& code : notCleared) message += "\r\n" + code + " " + names_[code];
  }
  platform::Dialogs().MessageBox(message, platform::Gbk("确认"), platform::MessageButtons::Ok);
  return Outcome::Close;
}

}  // namespace shell
