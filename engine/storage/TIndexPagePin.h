#pragma once
// Unpins a page fetched from an index file on every way out of a page walk.

#include "engine/storage/TIndexFile.h"

namespace korvel {

class TIndexPagePin {
 public:
  TIndexPagePin(TIndexFile& file, TPage* page) : file_(file), page_(page) {}
  ~TIndexPagePin() { file_.ReleasePage(page_); }
  TIndexPagePin(const TIndexPagePin&) = delete;
  TIndexPagePin& operator=(const TIndexPagePin&) = delete;

 private:
  TIndexFile& file_;
  TPage* page_;
};

}  // namespace korvel
