/*
 * Readies a pooled page for reuse, zeroing leftover pins rather than counting them down.
 */
#include "engine/storage/TPageStack.h"

namespace korvel {

void TPageStack::Reset(TPage& page) {
  page.Clear();
  page.PinCount = 0;
}

}  // namespace korvel
