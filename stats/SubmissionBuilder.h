#pragma once
// SubmissionBuilder: builds the submission tables of the chosen report sets in TEMP:
// for every set the table sb<set> after the structure of the set's data table, one
// row per chosen unit taken from it. The single submission stops at the first error;
// the batch submission skips the remaining units of a set whose unit is missing and
// goes on with the next set, but stops at a bad set number or a set without its data
// table. Both tables are closed when the building ends, so their files can be copied.

#include <functional>
#include <string>
#include <vector>

#include "engine/sql/TKORVELTable.h"

namespace stats {

class SubmissionBuilder {
 public:
  // `exeDir`: the program folder with its trailing "\".
  explicit SubmissionBuilder(std::string exeDir);
  ~SubmissionBuilder();

  // Builds the tables of `setItems` ("<编号>.<名称>") for the units `unitNumbers`
  // (each the text before the first "." of a unit's list text). `batch` chooses the
  // batch rules. Returns the last error (GBK, without line ends), empty on success.
  std::string Build(const std::vector<std::string>& unitNumbers, const std::vector<std::string>& setItems,
                    bool batch);

  // The numbers of the sets built, in list order.
  const std::vector<int>& sets() const { return sets_; }
  // Told before each set (the form turns its mark and lets messages run).
  std::function<void()> OnSet;

  // The unit's data table of a set (filtdata) and the submission table (sbdbf).
  korvel::TKORVELTable filtdata, sbdbf;

 private:
  enum class SetResult { Built, UnitMissing, Stop };
  SetResult BuildSet(const std::string& setItem, const std::vector<std::string>& unitNumbers, bool batch,
                     std::string& error);
  bool FindUnit(const std::string& unitNumber);
  void CloseTables();

  std::string exeDir_;
  std::vector<int> sets_;
};

}  // namespace stats
