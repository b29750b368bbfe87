#pragma once
// MediumWriter: copies the submission tables built in TEMP and the manifest onto a
// submission medium: <medium>\dat<n>\sb<set>.dat, .blb, .idx for every set, then
// <medium>\sbtb<n>.dat. A medium holds a manifest only beside a whole submission: the
// old manifest is removed before the first table is copied, and the new one is
// written only when every table copy worked and the operator did not cancel, so a
// receiver never takes in half a submission or tables left by an older one.

#include <string>
#include <vector>

#include "stats/ExchangeNames.h"
#include "stats/ExchangeProgress.h"

namespace stats {

class MediumWriter {
 public:
  enum class Outcome { Written, Failed, Cancelled };

  // `allLevels`: every missing folder level of the medium's table folder is made (a
  // chosen folder); otherwise only the table folder itself, so an absent floppy
  // stays absent.
  MediumWriter(const ExchangeNames& names, std::vector<int> sets, bool allLevels = true);

  // Makes the table folder, copies, and reports progress (range 0 to 3 per set, one
  // step per file) and asks for cancel after each file.
  Outcome Write(ExchangeProgress& progress);
  // The message after a write to the medium of `names`: success or failure (naming
  // the folder the medium stands for); nothing after a cancel.
  static void Report(Outcome outcome, const ExchangeNames& names);

 private:
  bool CopyTables(ExchangeProgress& progress, bool& cancelled);

  const ExchangeNames& names_;
  std::vector<int> sets_;
  bool allLevels_;
};

// "(上报盘文件夹: <folder>)": the folder the medium of `names` stands for.
std::string MediumFolderLine(const ExchangeNames& names);

// Creates each level of a Windows-form folder in turn; failures are left to the
// copies that follow.
void CreateFolderLevels(const std::string& winFolder);

}  // namespace stats
