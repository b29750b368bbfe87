/*
 * Keeps bookmarks in tick order and works on the dataset's current record. Toggle adds through
 * Tick, which asks BeforeTick, and removes without asking. Bookmarks are matched by the dataset's
 * CompareBookmarks, not by their bytes.
 */
#include "platform/qt/TickSelection.h"

#include <algorithm>

#include "platform/dataset/TDataSet.h"

namespace platform {

bool TickSelection::IsTicked(const TBookmark& bookmark) const {
  return std::any_of(ticked_.begin(), ticked_.end(),
                     [&](const TBookmark& ticked) { return dataset_.CompareBookmarks(ticked, bookmark) == 0; });
}

bool TickSelection::CurrentTicked() const {
  if (dataset_.IsEmpty()) return false;
  return IsTicked(const_cast<TDataSet&>(dataset_).GetBookmark());
}

bool TickSelection::Tick() {
  if (dataset_.IsEmpty()) return false;
  if (CurrentTicked()) return true;
  if (BeforeTick && !BeforeTick()) return false;
  TickWithoutAsking();
  return true;
}

void TickSelection::TickWithoutAsking() {
  if (dataset_.IsEmpty() || CurrentTicked()) return;
  // Single mode drops the old tick first: with A ticked, ticking B leaves B alone in the list.
  if (mode_ == Mode::Single) ticked_.clear();
  ticked_.push_back(dataset_.GetBookmark());
}

bool TickSelection::Toggle() {
  if (dataset_.IsEmpty()) return false;
  const TBookmark current = dataset_.GetBookmark();
  const auto found = std::find_if(ticked_.begin(), ticked_.end(), [&](const TBookmark& ticked) {
    return dataset_.CompareBookmarks(ticked, current) == 0;
  });
  if (found == ticked_.end()) return Tick();
  ticked_.erase(found);
  return true;
}

void TickSelection::TickAll() {
  if (mode_ != Mode::Multi || dataset_.IsEmpty()) return;
  const TBookmark current = dataset_.GetBookmark();
  // Starting empty gives the list the dataset's order; a record the hook refuses is passed over
  // and the walk goes on.
  ticked_.clear();
  for (dataset_.First(); !dataset_.Eof(); dataset_.Next()) Tick();
  dataset_.GotoBookmark(current);
}

void TickSelection::Scrolled() {
  if (mode_ == Mode::Single) ticked_.clear();
}

}  // namespace platform
