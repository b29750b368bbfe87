/*
 * Receives the chosen sets one after another, through two tables kept as members: jsdbf on the
 * local data table and Adbf on the copy in the temp folder. Receive picks the path by mode. The
 * engine path copies the table's files and merges one checked row; the DOS path gathers the texts
 * of many small files in memory first. Both then fill the unit's row through EditUnitRow and end
 * in a single Post, with CancelEdit undoing the edit on an error. In the per-set methods a false
 * result means the operator cancelled, while a refused set returns true so that the next one is
 * tried.
 */
#include "stats/ReportSetReceiver.h"

#include <cmath>
#include <stdexcept>

#include "platform/dataset/TField.h"
#include "platform/dataset/Variant.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WinFile.h"
#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"
#include "platform/text/NumberText.h"
#include "stats/DosCellText.h"
#include "stats/MediumWriter.h"
#include "stats/TmainData.h"
#include "stats/UnitNumberRanges.h"

namespace stats {
namespace {

struct Texts {
  std::string number = platform::Gbk("编号");
  std::string unit = platform::Gbk("单位");
  std::string reporter = platform::Gbk("填报人");
  std::string phone = platform::Gbk("电话号码");
  std::string status = platform::Gbk("标志");
  std::string table = platform::Gbk("表");
  std::string appendix = platform::Gbk("附表");
};
const Texts& T() {
  static const Texts kTexts;
  return kTexts;
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// A sub-table number as a field name carries it: decimal digits of a zb 编号.
std::optional<int> SubTableNumber(const std::string& text) {
  // The checks for digits and for at most five characters come first, so that stoi can neither
  // throw nor overflow.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  const int value = std::stoi(text);
  if (value > kHighestUnitNumber) return std::nullopt;
  return value;
}

// Called from the error handlers, where the failure may have come before Edit or Append took
// effect; outside those states there is nothing to cancel.
void CancelEdit(korvel::TKORVELTable& table) {
  if (table.State() == platform::dsEdit || table.State() == platform::dsInsert) table.Cancel();
}

}  // namespace

// Splits at the first dot only, so "12.A.B" gives number 12 and name "A.B". Number 0 is accepted,
// and so is an empty name after the dot.
std::optional<ReceiveUnit> ParseReceiveUnit(const std::string& item) {
  const size_t dot = item.find('.');
  if (dot == std::string::npos) return std::nullopt;
  const std::optional<int64_t> number = platform::TextToInt(item.substr(0, dot));
  if (!number || *number < 0 || *number > kHighestUnitNumber) return std::nullopt;
  return ReceiveUnit{static_cast<int>(*number), item.substr(dot + 1)};
}

ReportSetReceiver::ReportSetReceiver(const ExchangeNames& names, Mode mode, ExchangeProgress& progress)
    : names_(names), mode_(mode), progress_(progress) {}

ReportSetReceiver::~ReportSetReceiver() {
  jsdbf.Close();
  Adbf.Close();
}

bool ReportSetReceiver::Receive(const std::string& unitItem, const std::vector<std::string>& setItems,
                                const std::string& reporter, const std::string& phone) {
  static const std::string kBadUnit = platform::Gbk("\r\n套 表 接 收 单 位 编 号 错 误 !\r\n");
  const std::optional<ReceiveUnit> unit = ParseReceiveUnit(unitItem);
  if (!unit) {
    ExchangeWarning(kBadUnit);
    return false;
  }
  // An engine set takes one step per copied table file; a DOS set takes 100 units, shared out
  // among its fields.
  progress_.SetRange(static_cast<int>(setItems.size()) * (mode_ == Mode::Dos ? 100 : 3));
  progress_.SetPosition(0);
  CreateFolderLevels(names_.TempFolder());
  for (const std::string& item : setItems) {
    const std::optional<int> set = ExchangeSetNumberOfItem(item);
    // An unusable item or a set not created here is passed over, and the rest still run.
    if (!set || !SetCreated(*set)) continue;
    bool goOn = true;
    if (mode_ == Mode::Engine) {
      goOn = ReceiveEngineSet(*set, *unit, reporter, phone);
    } else {
      goOn = ReceiveDosSet(*set, *unit, reporter, phone);
    }
    if (!goOn) break;
  }
  jsdbf.Close();
  Adbf.Close();
  // True also after a cancel: sets merged before it stay merged.
  return true;
}

bool ReportSetReceiver::SetCreated(int set) {
  static const std::string kMissing1 = platform::Gbk("\r\n  系 统 未 创 建 套 表 (");
  static const std::string kMissing2 = platform::Gbk(")!  \r\n");
  const std::string folder = names_.SetFolder(set);
  if (platform::WinGetFileAttributes(folder + "zb.dat") != -1 &&
      platform::WinGetFileAttributes(folder + "data.dat") != -1)
    return true;
  ExchangeWarning(kMissing1 + std::to_string(set) + kMissing2);
  return false;
}

void ReportSetReceiver::OpenDataTable(int set) {
  // jsdbf is used again for each set, so it is closed before it is pointed at another folder.
  jsdbf.Close();
  jsdbf.SetDatabaseName(names_.SetFolder(set));
  jsdbf.SetTableName("data");
  jsdbf.Open();
}

// Leaves jsdbf in edit or insert without posting, so that the caller can add the figures to the
// same record. The caller must then post or cancel.
void ReportSetReceiver::EditUnitRow(const ReceiveUnit& unit, const std::string& reporter, const std::string& phone) {
  if (jsdbf.FindKey({platform::Variant(static_cast<int32_t>(unit.number))})) {
    jsdbf.Edit();
    if (jsdbf.FieldByName(T().unit)->AsString().empty()) jsdbf.FieldByName(T().unit)->SetAsString(unit.name);
  } else {
    jsdbf.Append();
    jsdbf.FieldByName(T().number)->SetAsInteger(unit.number);
    jsdbf.FieldByName(T().unit)->SetAsString(unit.name);
  }
  jsdbf.FieldByName(T().reporter)->SetAsString(reporter);
  jsdbf.FieldByName(T().phone)->SetAsString(phone);
}

bool ReportSetReceiver::ReceiveEngineSet(int set, const ReceiveUnit& unit, const std::string& reporter,
                                         const std::string& phone) {
  bool cancelled = false;
  // A failed copy returns true and the job goes on; only a cancel returns false.
  if (!CopySubmissionTable(set, cancelled)) return !cancelled;
  MergeSubmissionTable(set, unit, reporter, phone, false);
  return true;
}

bool ReportSetReceiver::CopySubmissionTable(int set, bool& cancelled) {
  Adbf.Close();
  for (const char* ext : ExchangeNames::kTableExtensions) {
    const std::string source = names_.MediumTableBase(set) + ext;
    progress_.ShowFile(source);
    if (!TmainData::mycp(source, names_.TempTableBase(set) + ext)) {
      SayCopyFailed(set, ext);
      return false;
    }
    progress_.Step();
    // Asked after the last file too, so a cancel during the final copy still prevents the merge.
    if (!progress_.Proceed()) {
      cancelled = true;
      return false;
    }
  }
  return true;
}

// Each stage has its own handler, because the message depends on where it failed. Up to
// EditUnitRow the local table is only read, so the early returns need no cancel.
void ReportSetReceiver::MergeSubmissionTable(int set, const ReceiveUnit& unit, const std::string& reporter,
                                             const std::string& phone, bool batch) {
  std::vector<std::string> localNames;
  try {
    OpenDataTable(set);
    // The local names are collected first because they decide which received fields are looked up.
    for (int i = 0; i < jsdbf.FieldCount(); ++i) localNames.push_back(jsdbf.Fields(i)->FieldName());
  } catch (const std::runtime_error&) {
    SayCopyFailed(set, ".dat");
    return;
  }
  const ReceivedRow row = ReadReceivedRow(Adbf, names_.TempFolder(), SubmissionTableName(set), localNames,
                                          batch ? std::optional<int>(unit.number) : std::nullopt);
  if (row.unitMissing) return;  // a unit the batch does not hold for this set takes nothing
  // Must stay ahead of EditUnitRow, so that a damaged table never opens an edit.
  if (row.damage != ReceivedDamage::None) {
    SayCopyFailed(set, ".dat", row.damage);
    return;
  }
  // The unit's row, its reporter and its figures change in one post, or not at all.
  try {
    EditUnitRow(unit, reporter, phone);
  } catch (const std::runtime_error&) {
    CancelEdit(jsdbf);
    SayCopyFailed(set, ".dat");
    return;
  }
  try {
    // An error here means a value did not fit its local field, hence the foreign layout in the
    // message rather than a plain failure.
    StoreReceivedValues(jsdbf, row.values);
  } catch (const std::runtime_error&) {
    CancelEdit(jsdbf);
    SayCopyFailed(set, ".dat", ReceivedDamage::ForeignLayout);
    return;
  }
  try {
    jsdbf.Post();
  } catch (const std::runtime_error&) {
    CancelEdit(jsdbf);
    SayCopyFailed(set, ".dat");
  }
}

// Works in two passes: the first reads every file into memory and notes the status fields, the
// second writes them all. jsdbf stays open between them, since the noted field indexes refer to
// it.
bool ReportSetReceiver::ReceiveDosSet(int set, const ReceiveUnit& unit, const std::string& reporter,
                                      const std::string& phone) {
  try {
    OpenDataTable(set);
  } catch (const std::runtime_error&) {
    SayCopyFailed(set, ".dat");
    return true;
  }
  const int count = jsdbf.FieldCount();
  int withFiles = 0;
  // Counts each field in the range that is not a status field, even one that turns out to have no
  // file, since the loop below advances the bar for those too.
  for (int i = 2; i <= count - 2; ++i)
    if (!platform::GbkContains(jsdbf.Fields(i)->FieldName(), T().status)) ++withFiles;
  const int start = progress_.Position();
  // Every file is read before anything is written: a file that cannot be read refuses
  // the set, and a cancelled set is not changed either.
  std::vector<std::pair<int, std::string>> texts;
  std::vector<int> statuses;
  double share = 0;
  for (int i = 2; i <= count - 2; ++i) {
    const std::string& name = jsdbf.Fields(i)->FieldName();
    if (platform::GbkContains(name, T().status)) {
      statuses.push_back(i);
      continue;
    }
    std::string source, text;
    const DosRead read = ReadDosField(set, name, source, text);
    if (read == DosRead::Cancelled || read == DosRead::Refused) {
      if (read == DosRead::Refused) SayReceiveFailed(DataFileHead(), source);
      // Fills this set's part of the bar even when it ends early, so the next set starts at its
      // own hundred.
      progress_.SetPosition(start + 100);
      return read == DosRead::Refused;
    }
    // A missing file adds no entry, so its field is not touched by the write below.
    if (read == DosRead::Read) texts.emplace_back(i, std::move(text));
    progress_.SetPosition(start + static_cast<int>(std::lround(share)));
    // Added after the position is set: with four fields the bar stands at 0, 25, 50 and 75, and
    // the end of the set brings 100. The division is reached only for a counted field, so
    // withFiles is not zero.
    share += 100.0 / withFiles;
  }
  // The unit's row, its reporter, its texts and its statuses change in one post.
  try {
    EditUnitRow(unit, reporter, phone);
    for (const auto& [i, text] : texts) jsdbf.Fields(i)->SetAsString(text);
    for (const int i : statuses) jsdbf.Fields(i)->SetAsInteger(9);
    jsdbf.Post();
  } catch (const std::runtime_error&) {
    CancelEdit(jsdbf);
    SayCopyFailed(set, ".dat");
  }
  progress_.SetPosition(start + 100);
  return true;
}

// Derives the file name from the field name: 表12 reads 12.dbf and 附表12 reads 12b.dbf, each with
// its own row-end character. Any other name leaves number empty and comes back as Missing, before
// a path is built.
ReportSetReceiver::DosRead ReportSetReceiver::ReadDosField(int set, const std::string& name, std::string& source,
                                                           std::string& text) {
  std::string number;
  std::string fileName;
  char recordEnd = kDosRowEnd;
  if (StartsWith(name, T().table)) {
    number = name.substr(T().table.size());
    fileName = number + ".dbf";
  } else if (StartsWith(name, T().appendix)) {
    number = name.substr(T().appendix.size());
    fileName = number + "b.dbf";
    recordEnd = kDosAppendixEnd;
  }
  if (!SubTableNumber(number)) return DosRead::Missing;
  source = names_.MediumDosFile(set, fileName);
  progress_.ShowFile(source);
  // Checked before the attributes, so a missing file cannot hide a cancel. Keeping Missing apart
  // from a failed copy matters: the first leaves one field alone, the second refuses the whole
  // set.
  if (!progress_.Proceed()) return DosRead::Cancelled;
  // A sub-table the medium does not hold keeps its text.
  if (platform::WinGetFileAttributes(source) == -1) return DosRead::Missing;
  const std::string copy = names_.TempFile(fileName);
  if (!TmainData::mycp(source, copy)) return DosRead::Refused;
  std::optional<std::string> read = ReadDosCellText(copy, recordEnd);
  if (!read) return DosRead::Refused;  // the reader refuses the file, or it is cut short
  text = std::move(*read);
  return DosRead::Read;
}

void ReportSetReceiver::SayCopyFailed(int set, const char* ext, ReceivedDamage damage) {
  static const std::string kIndex = platform::Gbk("\r\n套表数据索引文件(");
  // Only .idx has its own wording; .dat and .blb are both named as the data file.
  const std::string head = std::string(ext) == ".idx" ? kIndex : DataFileHead();
  SayReceiveFailed(head, names_.MediumTableBase(set) + ext, damage);
}

const std::string& ReportSetReceiver::DataFileHead() {
  static const std::string kData = platform::Gbk("\r\n套表数据文件(");
  return kData;
}

void SayReceiveFailed(const std::string& head, const std::string& file, ReceivedDamage damage) {
  static const std::string kFailed = platform::Gbk(")接收失败!\r\n");
  // The head must end with an opening bracket, which the failure text closes after the path.
  std::string text = head + platform::ShownPath(file) + kFailed;
  if (damage != ReceivedDamage::None) text += ReceivedDamageText(damage) + "\r\n";
  ExchangeWarning(text);
}

}  // namespace stats
