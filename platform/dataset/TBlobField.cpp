#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/FieldKinds.h"
#include "platform/dataset/TDataSet.h"

namespace platform {

TBlobField::TBlobField(TComponent* owner, TFieldType type) : TField(owner, type) {}

std::unique_ptr<TStream> TBlobField::OpenStream(TBlobStreamMode mode) const {
  if (!DataSet()) DatabaseErrorFmt(dbtext::kFieldNoDataSet, {DisplayName()});
  std::unique_ptr<TStream> stream = DataSet()->CreateBlobStream(const_cast<TBlobField*>(this), mode);
  if (!stream) DatabaseErrorFmt(dbtext::kNoBlobStream, {DisplayName()}, DataSet());
  return stream;
}

// The dataset's whole value when it keeps one; nullptr when the field has no dataset or
// the value is read through a stream.
const std::string* TBlobField::HeldValue() const { return DataSet() ? DataSet()->BlobFieldValue(this) : nullptr; }

int TBlobField::BlobSize() const {
  if (const std::string* value = HeldValue()) return static_cast<int>(value->size());
  return static_cast<int>(OpenStream(bmRead)->Size());
}

bool TBlobField::IsNull() const {
  // Unposted changes live in the open blob, not yet in the record's null mark.
  if (modified_) return BlobSize() == 0;
  return TField::IsNull();
}

void TBlobField::Clear() { OpenStream(bmWrite); }

std::vector<uint8_t> TBlobField::GetAsBytes() const {
  std::vector<uint8_t> bytes;
  ReadWhole(bytes);
  return bytes;
}

void TBlobField::WriteValue(const void* bytes, size_t count) {
  if (DataSet() != nullptr && DataSet()->SetBlobFieldData(this, bytes, count)) return;
  std::unique_ptr<TStream> stream = OpenStream(bmWrite);
  stream->WriteBuffer(bytes, static_cast<int64_t>(count));
}

void TBlobField::SetAsBytesValue(const std::vector<uint8_t>& value) { WriteValue(value.data(), value.size()); }

std::string TBlobField::GetAsString() const {
  std::string text;
  ReadValue(text);
  return text;
}

void TBlobField::ReadValue(std::string& text) const { ReadWhole(text); }

// A stored value goes from the dataset straight into the buffer; one being changed is
// read through the field's stream.
template <typename Buffer>
void TBlobField::ReadWhole(Buffer& buffer) const {
  if (const std::string* value = HeldValue()) {
    buffer.assign(value->begin(), value->end());
    return;
  }
  if (FieldNo() > 0 && !modified_) {
    buffer.resize(static_cast<size_t>(DataSet()->GetBlobFieldData(FieldNo(), buffer)));
    return;
  }
  std::unique_ptr<TStream> stream = OpenStream(bmRead);
  buffer.resize(static_cast<size_t>(stream->Size()));
  stream->ReadBuffer(buffer.data(), static_cast<int64_t>(buffer.size()));
}

// The text goes to the blob from its own bytes: no byte vector made of it first.
void TBlobField::SetAsStringValue(const std::string& value) { WriteValue(value.data(), value.size()); }

Variant TBlobField::GetAsVariant() const {
  if (DataType() == ftMemo || DataType() == ftFmtMemo) return Variant(GetAsString());
  return Variant::FromBytes(GetAsBytes());
}

void TBlobField::LoadFromStream(TStream& source) {
  std::unique_ptr<TStream> stream = OpenStream(bmWrite);
  stream->CopyFrom(source, 0);
}

void TBlobField::SaveToStream(TStream& target) const {
  const std::vector<uint8_t> bytes = GetAsBytes();
  target.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

void TBlobField::FreeBuffers() {
  if (!modified_) return;
  if (DataSet()) DataSet()->CloseBlob(this);
  modified_ = false;
}

}  // namespace platform
