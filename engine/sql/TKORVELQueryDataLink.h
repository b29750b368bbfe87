#pragma once
// TKORVELQueryDataLink: the link of a query to the master dataset that supplies its
// parameter values. When the master opens, closes or moves to another record, an
// active query runs again on the master's new values.

#include "platform/dataset/TDataSource.h"

namespace korvel {

class TKORVELQuery;

class TKORVELQueryDataLink : public platform::TDetailDataLink {
 public:
  explicit TKORVELQueryDataLink(TKORVELQuery& query) : query_(query) {}

  platform::TDataSet* GetDetailDataSet() override;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void RecordChanged(platform::TField* field) override;

 private:
  TKORVELQuery& query_;
};

}  // namespace korvel
