#pragma once
// TRecordKeyBuilder: index-layout keys built straight from record images, as the table
// sort and the GROUP BY fold build one key per record. What a key's fields need is
// worked out once: where each value lies in the record, and the key bytes of a null
// value. A value is then encoded from the record where it lies; only a string that
// goes into the key upper-cased is copied first, as the encoding changes it in place.
// The keys are the bytes BuildIndexKey gives for the same values.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/IndexKeys.h"
#include "engine/base/TFieldDescriptor.h"

namespace korvel {

class TRecordKeyBuilder {
 public:
  TRecordKeyBuilder() = default;
  // `layout` describes `fields` (one key field each, in order), the descriptors say
  // where their values lie. An auto-increment field's value is the record identifier.
  TRecordKeyBuilder(const IndexKeyLayout& layout, const std::vector<TFieldDescriptor>& fields);

  size_t Length() const { return length_; }
  // Writes the key of the record image `record` (its identifier put last unless the
  // layout is unique) into `key`, Length() bytes.
  void Build(const uint8_t* record, uint8_t* key) const;

  // Where a key's one field is a 32-bit integer compared as plain bytes (no language
  // turns it round): its null byte, its value, and whether its key bytes are
  // complemented (descending).
  struct TNumberField {
    size_t nullOffset = 0;
    size_t valueOffset = 0;
    bool complement = false;
  };
  // Whether the key is such a field stored in the record and the record identifier
  // after it; if so, `field` says where it lies.
  bool IsOneNumber(TNumberField& field) const;

 private:
  struct TField {
    FieldKeyShape shape;
    size_t valueOffset = 0;   // the value's first byte in the record
    size_t nullOffset = 0;    // the null byte's place in the record
    size_t keyOffset = 0;     // the field's null byte in the key
    size_t keyBytes = 0;      // null byte and value bytes in the key
    bool autoIncrement = false;
    bool complement = false;  // descending bytes complemented as they are built
    bool copyFirst = false;   // a string upper-cased on a copy
    bool plainInteger = false;  // a 32-bit integer in ascending order, encoded here
  };

  IndexKeyLayout layout_;
  std::vector<TField> fields_;
  size_t length_ = 0;
  // The key of a record whose every field is null: a null field's bytes are taken from it.
  std::vector<uint8_t> nullKey_;
  // The copy a string is upper-cased in.
  mutable std::array<uint8_t, 256> scratch_{};
};

}  // namespace korvel
