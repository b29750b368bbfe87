#pragma once
// Temporary stand-in for the file layer's TFileHandler, with the operations the data
// file uses; replaced by the real class when the file layer is merged.

#include <cstdint>
#include <mutex>
#include <string>

namespace korvel {

class TFileHandler {
 public:
  TFileHandler() = default;
  virtual ~TFileHandler();
  TFileHandler(const TFileHandler&) = delete;
  TFileHandler& operator=(const TFileHandler&) = delete;

  virtual void Open();
  virtual void Close();
  virtual void CreateNew();
  virtual int32_t Read(void* buffer, int32_t count, bool allowShort);
  virtual void Write(const void* buffer, int32_t count);
  virtual void Flush();
  int64_t Seek(int origin, int64_t offset);
  int64_t GetSize();
  void EnterAccess() { access_.lock(); }
  void LeaveAccess() { access_.unlock(); }

  bool InMemory = false;
  std::string Path;
  bool Exclusive = false;
  bool ReadOnly = false;
  bool ReadOnlyAttribute = false;
  bool Opened = false;
  bool Temporary = false;

 private:
  int fd_ = -1;
  std::recursive_mutex access_;
};

}  // namespace korvel
