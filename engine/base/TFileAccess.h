#pragma once
// Holds a file handler's access (the shared file object's critical section) for a
// scope: a seek and the reads or writes that follow it, released on every path.

#include "engine/base/TFileHandler.h"

namespace korvel {

class TFileAccess {
 public:
  explicit TFileAccess(TFileHandler& file) : file_(file) { file_.EnterAccess(); }
  ~TFileAccess() { file_.LeaveAccess(); }
  TFileAccess(const TFileAccess&) = delete;
  TFileAccess& operator=(const TFileAccess&) = delete;

 private:
  TFileHandler& file_;
};

}  // namespace korvel
