// Handing records out: the current record (with the edit lock of either protocol), an
// editable copy with its own blobs, and blocks of records onwards.

#include <cstring>
#include <vector>

#include "engine/base/EngineErrors.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TRecord.h"
#include "engine/storage/TDataSession.h"

namespace korvel {
namespace {

// Runs the read between PrepareRead and UnlockRead, the unlock on every way out.
template <typename Work>
int32_t UnderRead(TDataCursor& cursor, Work work) {
  cursor.PrepareRead();
  int32_t result = 0;
  try {
    result = work();
  } catch (...) {
    cursor.UnlockRead();
    throw;
  }
  cursor.UnlockRead();
  return result;
}

}  // namespace

// 8709 without a current record, 8705 before the first and 8706 after the last
// record of the view, else 0.
int32_t TDataCursor::NoCurrentRecordCode() const {
  if (atBeginning_ && atEnd_) return KORVEL_NOCURRREC;
  if (atBeginning_) return KORVEL_BOF;
  if (atEnd_) return KORVEL_EOF;
  return 0;
}

int32_t TDataCursor::GetCurrentRecord(uint8_t* buffer, bool lockForEdit) {
  if (IsRemote()) return RemoteGetCurrentRecord(buffer, lockForEdit);
  return UnderRead(*this, [&]() -> int32_t {
    // Without a current record there is nothing to edit: the answer is that of every
    // read, and no lock is taken (the slot the cursor would name is no record of the
    // view, and on an empty view there is none at all).
    if (lockForEdit && NoCurrentRecordCode() == 0) {
      const bool pessimistic = directory_.Session().LockProtocol() == 0;
      if (pessimistic) {
        const int32_t locked = exclusive_ ? 0 : GetPhysicalRecordNo();
        const int32_t earlier = lockedRecord_;
        LockRecord(0);
        ReleaseEarlierEditLock(earlier);
        if (!exclusive_ && buffer != nullptr) {
          ReadCurrent(1);
          if (std::memcmp(record_.data(), buffer, recordBufferSize_) != 0) {
            UnlockRecord(locked);
            Raise(KORVEL_KEYORRECDELETED);
          }
        }
      } else if (buffer != nullptr) {
        ReadCurrent(1);
        if (std::memcmp(record_.data(), buffer, recordBufferSize_) != 0) Raise(KORVEL_KEYORRECDELETED);
      }
    }
    if (const int32_t result = NoCurrentRecordCode(); result != 0) {
      if (buffer != nullptr) std::memset(buffer, 0, recordBufferSize_);
      return result;
    }
    ReadCurrent(1);
    if (buffer != nullptr) std::memcpy(buffer, record_.data(), recordBufferSize_);
    return 0;
  });
}

int32_t TDataCursor::CloneCurrentRecord(uint8_t* buffer) {
  if (IsRemote()) return RemoteCloneCurrentRecord(buffer);
  return UnderRead(*this, [&]() -> int32_t {
    if (atBeginning_ && atEnd_) return KORVEL_NOCURRREC;
    ReadCurrent(1);
    if (buffer == nullptr) return 0;
    std::memset(buffer, 0, recordBufferSize_);
    std::vector<uint8_t> current(record_.begin(), record_.begin() + recordBufferSize_);
    std::vector<uint8_t> value(kKeyBufferSize, 0);
    for (int n = 1; n <= fieldCount_; ++n) {
      const TFieldDescriptor& field = GetFieldDesc(n);
      bool isNull = false;
      ReadFieldValue(field, current.data(), isNull, value.data());
      if (isNull) continue;
      if (field.FieldType != edtBlob) {
        WriteFieldValue(field, buffer, false, true, value.data());
        continue;
      }
      int32_t size = 0;
      CheckResult(OpenBlob(n, current.data(), false, &size, true, false, 1));
      std::vector<uint8_t> data(static_cast<size_t>(size));
      int32_t read = 0;
      int32_t code = GetBlob(n, current.data(), false, read, size, data.data(), 0);
      if (code == 0) code = OpenBlob(n, buffer, false, nullptr, false, false, 2);
      if (code == 0) code = PutBlob(n, buffer, false, size, data.data(), 0);
      const int32_t freed = FreeBlob(n, current.data(), 0, false);
      CheckResult(code != 0 ? code : freed);
    }
    if (suppressAutoInc_) std::memcpy(buffer + kRecordOffIdentifier, current.data() + kRecordOffIdentifier, 4);
    return 0;
  });
}

int32_t TDataCursor::ReadRecordBlock(int32_t& count, uint8_t* buffers) {
  if (IsRemote()) return RemoteReadRecordBlock(count, buffers);
  return UnderRead(*this, [&]() -> int32_t {
    for (int32_t i = 0; i < count; ++i) {
      if (atBeginning_) {
        MoveToFirst();
      } else {
        Skip(1);
      }
      if (atEnd_) {
        count = i;
        return KORVEL_EOF;
      }
      ReadCurrent(1);
      std::memcpy(buffers + static_cast<size_t>(i) * recordBufferSize_, record_.data(), recordBufferSize_);
    }
    return 0;
  });
}

}  // namespace korvel
