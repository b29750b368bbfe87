/*
 * Hands out one function-local static holder, built on the first call and returned by reference
 * ever after.
 */
#include "stats/SubTableGrids.h"

namespace stats {

SubTableGrids& SharedSubTableGrids() {
  static SubTableGrids grids;
  return grids;
}

}  // namespace stats
