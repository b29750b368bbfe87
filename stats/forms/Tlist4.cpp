/*
 * Lets the user choose the unit and the sub-tables that take over received data. The mode has no
 * field of its own: SetMode writes it into Label7 and mode() reads it back, so it must be set
 * before the show. FormShow fills both lists and then shows the medium's information, or runs
 * showPartyInformation for the party import. Confirm looks the unit number up in the data table
 * before it sets chosenUnit.
 */
#include "stats/forms/Tlist4.h"

#include <QLabel>
#include <QListWidget>
#include <QTextEdit>

#include "platform/dataset/Variant.h"
#include "platform/files/WinFile.h"
#include "platform/qt/QtText.h"
#include "platform/text/Gbk.h"
#include "stats/ExchangeLists.h"
#include "stats/ExchangeProgress.h"
#include "stats/ReportSetReceiver.h"
#include "stats/SubmissionManifest.h"
#include "stats/TmainData.h"
#include "stats/forms/Tlist3.h"

namespace stats {
namespace {

const std::string& PartyCaption() {
  static const std::string kCaption = platform::Gbk("党内统计上报盘");
  return kCaption;
}

}  // namespace

Tlist4::Tlist4(TmainData& main, Tdhk& dhk, QWidget* parent)
    : ExchangeSelectForm(main, dhk, "Tlist4", "子表数据接收", "单位选择列表", "子表选择列表", "&R.子表全选", true,
                         parent) {}

Tlist4::Mode Tlist4::mode() const {
  // isHidden reports the label's own setting; isVisible would be false in every mode while the
  // form itself is not yet shown.
  if (Label7->isHidden()) return Mode::Engine;
  return platform::ToGbk(Label7->text()) == PartyCaption() ? Mode::Party : Mode::Dos;
}

void Tlist4::SetMode(Mode mode) {
  Label7->setVisible(mode != Mode::Engine);
  Label7->setText(platform::ToQString(mode == Mode::Party ? PartyCaption() : platform::Gbk("DOS版干部统计上报盘")));
}

void Tlist4::FormShow() {
  ClearInformation();
  chosenUnit = -1;
  main_.data.SetFiltered(false);
  main_.zb.SetFiltered(false);
  std::vector<std::string> unitItems;
  for (const auto& unit : UnitItemsOf(main_.data)) unitItems.push_back(unit.second);
  units = Items(unitItems, false);
  second = Items(SubTableItemsOf(main_.zb), false);
  // Reset before the callback runs, since the callback may set the row that showEvent selects.
  partyCurrentUnit = -1;
  if (mode() == Mode::Party) {
    if (showPartyInformation) showPartyInformation(*this);
    return;
  }
  if (!names) return;
  const std::string file = mode() == Mode::Engine ? names->ReceivedManifest() : names->LocalDosUnit();
  // -1 means that the attributes cannot be read, as when the file does not exist.
  if (platform::WinGetFileAttributes(file) == -1) {
    RichEdit1->setPlainText(platform::ToQString(platform::Gbk("批量接收")));
  } else if (mode() == Mode::Engine) {
    ShowManifest(SubmissionManifest::Load(file).value_or(SubmissionManifest{}));
  } else {
    ShowDosUnitText(*this, file);
  }
}

void Tlist4::showEvent(QShowEvent* event) {
  ExchangeSelectForm::showEvent(event);
  // Selecting a row works only once the list widget is filled, hence after the base handler.
  if (mode() == Mode::Party && partyCurrentUnit >= 0) CheckListBox1->setCurrentRow(partyCurrentUnit);
}

void Tlist4::Confirm() {
  static const std::string kBadUnit = platform::Gbk("\r\n子 表 接 收 单 位 编 号 错 误 !\r\n");
  const std::vector<std::string> chosen = CheckedUnits();
  if (chosen.size() != 1 || CheckedSecond().empty()) return;
  const std::optional<ReceiveUnit> unit = ParseReceiveUnit(chosen.front());
  if (!unit || !main_.data.FindKey({platform::Variant(static_cast<int32_t>(unit->number))})) {
    ExchangeWarning(kBadUnit);
    return;
  }
  chosenUnit = unit->number;
  accept();
}

}  // namespace stats
