/*
 * Builds the shared state on the first call and hands out references to it.
 */
#include "stats/DatawheState.h"

namespace stats {

DatawheState& datawhe() {
  static DatawheState state;
  return state;
}

}  // namespace stats
