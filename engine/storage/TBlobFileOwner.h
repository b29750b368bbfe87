#pragma once
// What the blob file needs of the open table that owns it: what every table file
// needs, and whether the table has blob fields at all.

#include "engine/storage/TTableFileOwner.h"

namespace korvel {

class TBlobFileOwner : public TTableFileOwner {
 public:
  virtual bool HasBlobFields() const = 0;
};

}  // namespace korvel
