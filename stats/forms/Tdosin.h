#pragma once
// Tdosin: the DOS-version import ("DOS版数据导入") of the current report set from the
// folder of a DOS-version installation. No menu row opens it: a caller gives the
// folder to ImportFrom. The job runs at the first timer tick and cannot be cancelled.

#include <string>

#include "stats/forms/ExchangeJobForm.h"

namespace stats {

class TmainData;

class Tdosin : public ExchangeJobForm {
 public:
  explicit Tdosin(TmainData& main, QWidget* parent = nullptr);

  // The DOS installation's folder.
  std::string folder;
  // Sets the folder and shows the form until the import is done.
  void ImportFrom(const std::string& installationFolder);

 protected:
  void Run() override;

 private:
  TmainData& main_;
};

}  // namespace stats
