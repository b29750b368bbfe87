/*
 * Resets a spare block; Clear keeps pins, so they are dropped separately.
 */
#include "engine/storage/TBlockStack.h"

namespace korvel {

void TBlockStack::Reset(TBlock& block) {
  block.Clear();
  block.ClearPins();
}

}  // namespace korvel
