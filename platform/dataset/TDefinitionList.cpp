/*
 * Passes definition changes on to the dataset, except while a reread runs; the flag is lowered
 * even when the reread throws.
 */
#include "platform/dataset/TDefinitionList.h"

#include "platform/dataset/TDataSet.h"

namespace platform {

void TDefinitionList::Changed() {
  if (dataSet_ && !rereading_) dataSet_->DefChanged();
}

void TDefinitionList::Reread(const std::function<void()>& reread) {
  rereading_ = true;
  try {
    reread();
  } catch (...) {
    rereading_ = false;
    throw;
  }
  rereading_ = false;
}

}  // namespace platform
