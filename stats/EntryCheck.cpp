#include "stats/EntryCheck.h"

#include "stats/SubTableRecord.h"

namespace stats {

CheckOutcome SaveAndCheck(korvel::TKORVELTable& data, korvel::TKORVELTable& zb, SubTableGrids& grids) {
  my_svld(data, zb, true, grids);
  return {};
}

}  // namespace stats
