#pragma once
// The engine's dataset over one table of the benchmark's folder: what a program reads
// a table through, fields found by name, memos as texts, filters by their text.

#include <string>

#include "engine/sql/TKORVELDataSet.h"

namespace korvel {
class TDataDirectory;
}

namespace bench {

class TBenchDataSet : public korvel::TKORVELDataSet {
 public:
  TBenchDataSet(korvel::TDataDirectory& directory, std::string table);
  ~TBenchDataSet() override;

 protected:
  korvel::TDataCursor* CreateCursor() override;

 private:
  korvel::TDataDirectory& directory_;
  std::string table_;
};

}  // namespace bench
