#pragma once
// TickSelection: the records ticked in a list grid, kept as bookmarks of its dataset in
// the order the user ticked them. In single mode at most one record is ticked and moving
// to another record clears it, so a tick never stays on a record other than the current
// one; in multi mode ticks add up. A hook may refuse a tick before it is made (the
// record to tick is then the current one).

#include <functional>
#include <vector>

#include "platform/dataset/DataSetTypes.h"

namespace platform {

class TDataSet;

class TickSelection {
 public:
  enum class Mode { Single, Multi };

  TickSelection(TDataSet& dataset, Mode mode) : dataset_(dataset), mode_(mode) {}

  // Before the current record is ticked; false refuses the tick (the hook shows why).
  std::function<bool()> BeforeTick;

  // Ticks the current record, or unticks it when ticked. False when refused.
  bool Toggle();
  // Ticks the current record unless it is ticked; false when refused.
  bool Tick();
  // Ticks the current record as the program chooses it, without asking the hook.
  void TickWithoutAsking();
  bool IsTicked(const TBookmark& bookmark) const;
  // Whether the current record is ticked.
  bool CurrentTicked() const;
  // The ticked records, in tick order.
  const std::vector<TBookmark>& Ticked() const { return ticked_; }
  void Clear() { ticked_.clear(); }
  // Multi mode: every record, in list order, asking the hook for each; the current
  // record stays where it was.
  void TickAll();
  // The current record moved: single mode forgets its tick.
  void Scrolled();

 private:
  TDataSet& dataset_;
  Mode mode_;
  std::vector<TBookmark> ticked_;
};

}  // namespace platform
