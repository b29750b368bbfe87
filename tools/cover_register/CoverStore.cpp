/*
 * Loads, checks and saves the texts of the unit's own cover. Load reads the database row first and
 * turns to the settings file for some of the texts that are still empty. Save posts the row before
 * it rewrites the settings file, and a refused date leaves the date in both as it was.
 * FirstEmptyCoverEdit and FirstTooLong only report a problem; Save calls neither, so the caller
 * has to run them beforehand.
 */
#include "tools/cover_register/CoverStore.h"

#include <iterator>
#include <utility>
#include <vector>

#include "platform/dataset/TField.h"
#include "platform/files/WholeFile.h"
#include "platform/settings/SettingsFile.h"
#include "platform/text/Gbk.h"
#include "platform/text/GbkFind.h"
#include "platform/text/TextLines.h"
#include "tools/common/CDataOperate.h"
#include "tools/cover_register/CoverDate.h"

namespace tools::cover_register {

namespace {

using platform::Gbk;

// Save appends this to the year to form 封面标题 and Load cuts it off again, so both must use the same
// text.
const std::string& TitleSuffix() {
  static const std::string suffix = Gbk("年离（退）休干部统计表");
  return suffix;
}

const std::string& OwnCoverSql() {
  static const std::string sql = Gbk("Select * From 封面信息 Where 序号=1");
  return sql;
}

// The settings file's lines, none when it is missing.
std::vector<std::string> SettingsLines(const std::string& exeDir) {
  // A file that cannot be read gives no lines, so callers must check the size before they index.
  std::string bytes;
  if (!platform::ReadWholeFile(platform::SettingsFile(exeDir).DataPath(), bytes)) return {};
  return platform::SplitTextLines(bytes);
}

std::string WithoutBlanks(std::string text) {
  // Removing single bytes is harmless to GBK text, as the second byte of a character is never a
  // blank.
  std::erase(text, ' ');
  return text;
}

std::string FieldText(platform::TDataSet& query, const char* name) {
  // With no cover row the result is empty, so Load then works from the settings file alone.
  return query.Eof() ? std::string() : query.FieldByName(Gbk(name))->AsString();
}

}  // namespace

std::optional<CoverEdit> FirstEmptyCoverEdit(const CoverEdits& edits) {
  const std::pair<CoverEdit, const std::string*> order[] = {
      {CoverEdit::Year, &edits.year},         {CoverEdit::UnitName, &edits.unitName},
      {CoverEdit::UnitLeader, &edits.unitLeader}, {CoverEdit::Reporter, &edits.reporter},
      {CoverEdit::Time, &edits.time},         {CoverEdit::Tel, &edits.tel},
      {CoverEdit::Mobile, &edits.mobile}};
  // The unit code is not among the edits checked. The date placeholder counts as filled, since it
  // is not blank.
  for (const auto& [edit, text] : order)
    if (platform::TrimText(*text).empty()) return edit;
  return std::nullopt;
}

const std::string& CoverEditMessage(CoverEdit edit) {
  static const std::string messages[] = {
      Gbk("请填写‘统计年度’"), Gbk("请填写‘填报单位’"), Gbk("请填写‘负责人’"), Gbk("请填写‘填表人’"),
      Gbk("请填写‘报出时间’"), Gbk("请填写‘联系电话’"), Gbk("请填写‘手机’")};
  // The messages are indexed by the enumerator's value, so they must stay in the order of
  // CoverEdit.
  return messages[static_cast<int>(edit)];
}

CoverStore::CoverStore(ConnectionSource connection, std::string exeDir)
    : connection_(std::move(connection)), exeDir_(std::move(exeDir)) {}

CoverEdits CoverStore::Load() const {
  CoverEdits edits;
  {
    auto query = CDataOperate::CreateQuery(connection_(), OwnCoverSql());
    query->Open();
    edits.year = FieldText(*query, "封面标题");
    // 2008年离（退）休干部统计表 becomes 2008; a title without the suffix is shown whole.
    if (const size_t at = platform::GbkFind(edits.year, TitleSuffix()); at != std::string::npos)
      edits.year.erase(at, TitleSuffix().size());
    edits.unitNo = FieldText(*query, "填报单位代码");
    edits.unitName = FieldText(*query, "填报单位");
    edits.unitLeader = FieldText(*query, "负责人");
    edits.reporter = FieldText(*query, "填表人");
    edits.time = CoverDateText(FieldText(*query, "报出时间"));
    edits.tel = FieldText(*query, "联系电话");
    edits.mobile = FieldText(*query, "手机");
  }
  static const std::string noDate = Gbk("    年  月  日");
  const std::vector<std::string> lines = SettingsLines(exeDir_);
  // The indexes count from 0, and each is used only when the file has that many lines and the row
  // gave no text, so the database wins over the file.
  if (lines.size() > 4 && edits.unitName.empty()) edits.unitName = lines[4];
  if (lines.size() > 6 && edits.time == CoverDatePlaceholder() && lines[6] != noDate)
    edits.time = WithoutBlanks(lines[6]);
  if (lines.size() > 7 && edits.reporter.empty()) edits.reporter = lines[7];
  if (lines.size() > 8 && edits.tel.empty()) edits.tel = lines[8];
  return edits;
}

std::optional<CoverTextTooLong> CoverStore::FirstTooLong(const CoverEdits& edits) const {
  const std::pair<CoverEdit, const std::string*> texts[] = {
      {CoverEdit::UnitName, &edits.unitName}, {CoverEdit::UnitLeader, &edits.unitLeader},
      {CoverEdit::Reporter, &edits.reporter}, {CoverEdit::Tel, &edits.tel}, {CoverEdit::Mobile, &edits.mobile}};
  static const char* const columns[] = {"填报单位", "负责人", "填表人", "联系电话", "手机"};
  auto query = CDataOperate::CreateQuery(connection_(), OwnCoverSql());
  query->Open();
  // The two arrays run in parallel and must keep the same order. Lengths are compared in bytes, so
  // a Chinese character counts as two; a column that reports no width is skipped.
  for (size_t i = 0; i < std::size(texts); ++i) {
    const std::string column = Gbk(columns[i]);
    const int width = query->FieldByName(column)->Size();
    if (width > 0 && texts[i].second->size() > static_cast<size_t>(width))
      return CoverTextTooLong{texts[i].first, column, width};
  }
  return std::nullopt;
}

CoverSaveResult CoverStore::Save(const CoverEdits& edits) const {
  CoverSaveResult result;
  const std::optional<CoverDate> date = SplitCoverDate(edits.time);
  result.dateStored = date.has_value();
  {
    auto query = CDataOperate::CreateQuery(connection_(), OwnCoverSql());
    query->Open();
    // The row is added on the first save and changed afterwards. Writing 序号 as 1 is what lets
    // OwnCoverSql find the new row again.
    if (query->Eof()) query->Append();
    else query->Edit();
    auto set = [&](const char* name, const std::string& value) { query->FieldByName(Gbk(name))->SetAsString(value); };
    query->FieldByName(Gbk("序号"))->SetAsInteger(1);
    set("封面标题", edits.year + TitleSuffix());
    set("填报单位代码", edits.unitNo);
    set("填报单位", edits.unitName);
    set("负责人", edits.unitLeader);
    set("填表人", edits.reporter);
    // A refused date leaves the field untouched while the other texts are still saved; dateStored
    // tells the caller.
    if (date) set("报出时间", date->stored);
    set("联系电话", edits.tel);
    set("手机", edits.mobile);
    // An exception up to this point leaves the settings file unchanged. If the rewrite below fails
    // instead, the row is already stored and settingsError carries the message.
    query->Post();
  }

  platform::Settings settings;
  settings.periodFrom = edits.year + Gbk("年1月1日");
  settings.periodTo = edits.year + Gbk("年12月31日");
  settings.reportUnit = edits.unitName;
  settings.coverDate = edits.year + Gbk("年9月");
  if (date) {
    settings.submitDate = date->settingsLine;
  } else {
    // The rewrite needs a value for this line too, so the present one is read back and passed on
    // unchanged.
    const std::vector<std::string> lines = SettingsLines(exeDir_);
    if (lines.size() > 6) settings.submitDate = lines[6];
  }
  settings.reporter = edits.reporter;
  settings.phone = edits.tel;
  // Lines past the cover's own are added only by the statistics program.
  constexpr size_t kCoverFileLines = 9;
  platform::SettingsFile(exeDir_).Rewrite(settings, platform::SettingsPart::Cover, result.settingsError, kCoverFileLines);
  return result;
}

}  // namespace tools::cover_register
