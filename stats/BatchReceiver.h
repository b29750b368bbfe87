#pragma once
// BatchReceiver: takes in a batch submission, one submission table per report set
// holding a row for each of several units. Every chosen unit's row of every chosen
// set is merged into the local unit with the same 编号, which is made when missing
// (with the batch's name); a set whose table lacks the unit, or that is refused,
// leaves that unit's row of the set as it was. The units offered are the rows of the
// first listed set's table, copied to public\tmpdata. Cancelling ends the whole job.

#include <string>
#include <utility>
#include <vector>

#include "stats/ExchangeNames.h"
#include "stats/ExchangeProgress.h"
#include "stats/ReportSetReceiver.h"

namespace stats {

class BatchReceiver {
 public:
  BatchReceiver(const ExchangeNames& names, ExchangeProgress& progress);

  // The units of the batch as "<编号>.<单位>" with their numbers, from the submission
  // table of the first of `setItems`; empty when the manifest lists no set or that
  // table cannot be copied or read.
  static std::vector<std::pair<int, std::string>> BatchUnits(const ExchangeNames& names,
                                                             const std::vector<std::string>& setItems);
  // The units of the copy in public\tmpdata that BatchUnits made; empty when it cannot
  // be read.
  static std::vector<std::pair<int, std::string>> ReadBatchUnits(const ExchangeNames& names);

  // Receives every set of `setItems` for every unit of `unitItems`. False, after its
  // message, when a unit item is unusable: the job ends there.
  bool Receive(const std::vector<std::string>& unitItems, const std::vector<std::string>& setItems,
               const std::string& reporter, const std::string& phone);

 private:
  // One unit's sets; false once the operator cancelled.
  bool ReceiveUnit(const ReceiveUnit& unit, const std::vector<std::string>& setItems, const std::string& reporter,
                   const std::string& phone);

  const ExchangeNames& names_;
  ExchangeProgress& progress_;
  ReportSetReceiver sets_;
};

}  // namespace stats
