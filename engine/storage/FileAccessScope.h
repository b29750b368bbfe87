#pragma once
// Holds a file object's access section for the life of a scope, so that a seek and the
// transfers that follow it are never split by another table sharing the file object.

#include "engine/base/TFileHandler.h"

namespace korvel {

class FileAccessScope {
 public:
  explicit FileAccessScope(TFileHandler& file) : file_(file) { file_.EnterAccess(); }
  ~FileAccessScope() { file_.LeaveAccess(); }
  FileAccessScope(const FileAccessScope&) = delete;
  FileAccessScope& operator=(const FileAccessScope&) = delete;

 private:
  TFileHandler& file_;
};

}  // namespace korvel
