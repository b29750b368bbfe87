#pragma once
// Tlist2: the choice of the submission ("套表数据上报"): the one unit to submit and
// the report sets of the current system. OK writes the manifest
// public\sbtb<system number>.dat; a unit without a name cannot be submitted.

#include "stats/forms/ExchangeSelectForm.h"

namespace stats {

class Tlist2 : public ExchangeSelectForm {
 public:
  Tlist2(TmainData& main, Tdhk& dhk, QWidget* parent = nullptr);

 protected:
  void FormShow() override;
  void Confirm() override;
};

// Lists the units of the set's data table and the sets of the system, as both
// submission choices begin; the data table and zb unfiltered.
void ListSubmissionChoice(ExchangeSelectForm& form, TmainData& main);
// Writes the manifest of a submission from the form's checked sets; false when it
// could not be written.
bool WriteSubmissionManifest(ExchangeSelectForm& form, TmainData& main, const std::string& unitLine);

}  // namespace stats
