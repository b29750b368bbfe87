/*
 * Keeps byte values in fixed-width slots: ftVarBytes puts a 16-bit length before the bytes and
 * reads back just that many, while other types read back all Size() bytes, zero padding included.
 */
#include <algorithm>
#include <cstring>

#include "platform/dataset/FieldKinds.h"
#include "platform/dataset/StoredForm.h"

namespace platform {

TBytesField::TBytesField(TComponent* owner, TFieldType type) : TField(owner, type) { SetSize(16); }

std::vector<uint8_t> TBytesField::GetAsBytes() const {
  std::vector<uint8_t> stored;
  if (!ReadStored(stored)) return {};
  if (DataType() != ftVarBytes) return std::vector<uint8_t>(stored.begin(), stored.begin() + Size());
  // The stored length is capped at Size(), which bounds the copy below.
  const size_t length = std::min<size_t>(LoadStored<uint16_t>(stored.data()), static_cast<size_t>(Size()));
  return std::vector<uint8_t>(stored.begin() + 2, stored.begin() + 2 + static_cast<std::ptrdiff_t>(length));
}

void TBytesField::SetAsBytesValue(const std::vector<uint8_t>& value) {
  std::vector<uint8_t> stored(static_cast<size_t>(DataSize()), 0);
  // Bytes past Size() are dropped silently: at the initial size of 16, a 20-byte value keeps its
  // first 16 and ftVarBytes records 16.
  const size_t length = std::min(value.size(), static_cast<size_t>(Size()));
  const size_t start = DataType() == ftVarBytes ? 2 : 0;
  if (start) StoreStored(stored.data(), static_cast<uint16_t>(length));
  std::copy_n(value.begin(), length, stored.begin() + static_cast<std::ptrdiff_t>(start));
  SetData(stored.data());
}

std::string TBytesField::GetAsString() const {
  const std::vector<uint8_t> bytes = GetAsBytes();
  return std::string(bytes.begin(), bytes.end());
}

void TBytesField::SetAsStringValue(const std::string& value) {
  SetAsBytesValue(std::vector<uint8_t>(value.begin(), value.end()));
}

}  // namespace platform
