/*
 * Builds one submission table per chosen report set in the TEMP folder, copying the rows of the
 * wanted units from each set's data table. Build runs BuildSet for every item and closes both
 * tables before each set and at the end, so the two shared table members serve one set at a time.
 * sets_ collects the sets that were completed, and the error text comes back as the return value.
 */
#include "stats/SubmissionBuilder.h"

#include <filesystem>

#include <stdexcept>
#include "platform/dataset/Variant.h"
#include "platform/files/WinFile.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "platform/text/NumberText.h"
#include "stats/ExchangeNames.h"
#include "stats/SubmissionTable.h"
#include "stats/UnitNumberRanges.h"

namespace stats {

SubmissionBuilder::SubmissionBuilder(std::string exeDir) : exeDir_(std::move(exeDir)) {}

SubmissionBuilder::~SubmissionBuilder() { CloseTables(); }

void SubmissionBuilder::CloseTables() {
  filtdata.Close();
  sbdbf.Close();
}

std::string SubmissionBuilder::Build(const std::vector<std::string>& unitNumbers,
                                     const std::vector<std::string>& setItems, bool batch) {
  sets_.clear();
  std::string error;
  const std::string temp = exeDir_ + "TEMP\\";
  std::error_code ignored;
  std::filesystem::create_directories(platform::WinPathToLinux(temp), ignored);
  for (const std::string& item : setItems) {
    if (OnSet) OnSet();
    CloseTables();
    const SetResult result = BuildSet(item, unitNumbers, batch, error);
    // A bad set or an engine error ends the run in either mode, while a missing unit ends it only
    // outside batch mode. With three sets and the unit missing from the second, a batch still
    // builds the third and returns the second's message, so a returned text does not mean that
    // nothing was built.
    if (result == SetResult::Stop || (result == SetResult::UnitMissing && !batch)) break;
  }
  CloseTables();
  return error;
}

SubmissionBuilder::SetResult SubmissionBuilder::BuildSet(const std::string& setItem,
                                                         const std::vector<std::string>& unitNumbers, bool batch,
                                                         std::string& error) {
  static const std::string kBadSet = platform::Gbk("上报套表编号错误!");
  static const std::string kNoSet1 = platform::Gbk("系统没有找到");
  static const std::string kNoSet2 = platform::Gbk("套表!");
  static const std::string kNoUnit1 = platform::Gbk("套表");
  static const std::string kNoUnit2 = platform::Gbk("没有找到相应单位(");
  static const std::string kNoUnit3 = platform::Gbk(")的数据!");
  const std::optional<int> set = ExchangeSetNumberOfItem(setItem);
  if (!set) {
    error = kBadSet;
    return SetResult::Stop;
  }
  const std::string setText = std::to_string(*set);
  const std::string folder = exeDir_ + "data\\" + setText + "\\";
  // Tested before opening so that an absent set gets its own message instead of the engine's
  // error.
  if (platform::WinGetFileAttributes(folder + "data.dat") == -1) {
    error = kNoSet1 + setText + kNoSet2;
    return SetResult::Stop;
  }
  try {
    filtdata.SetDatabaseName(folder);
    filtdata.SetTableName("data");
    filtdata.Open();
    CreateSubmissionTable(sbdbf, exeDir_ + "TEMP\\", *set, filtdata);
    for (const std::string& unit : unitNumbers) {
      if (!FindUnit(unit)) {
        error = kNoUnit1 + setText + kNoUnit2 + unit + kNoUnit3;
        // Leaves before the set is recorded, so a table holding only some of the units is not
        // counted as built.
        return SetResult::UnitMissing;
      }
      AppendSubmissionRow(sbdbf, filtdata);
    }
  } catch (const std::runtime_error& e) {
    // An error may strike while a new row is being filled; the cancel drops that row before the
    // table is closed.
    if (sbdbf.Active()) sbdbf.Cancel();
    error = e.what();
    return SetResult::Stop;
  }
  sets_.push_back(*set);
  return SetResult::Built;
}

bool SubmissionBuilder::FindUnit(const std::string& unitNumber) {
  // Parsed and range-checked as a 64-bit number, before the cast to the key's 32 bits. Text that
  // is no number counts as a unit not found.
  const std::optional<int64_t> number = platform::TextToInt(unitNumber);
  if (!number || *number < 0 || *number > kHighestUnitNumber) return false;
  return filtdata.FindKey({platform::Variant(static_cast<int32_t>(*number))});
}

}  // namespace stats
