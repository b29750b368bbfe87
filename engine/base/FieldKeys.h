#pragma once
// The small field routines of the key encoding: a field's physical size and scale
// from its type and declared size, the number of bytes its value takes in a key,
// and the key bytes of one field value.

#include <cstdint>

namespace korvel {

// The field-descriptor bytes these routines read and write: type, declared size
// (strings, bytes and type 15 only), declared scale (BCD only), and the physical
// size and scale they compute.
struct FieldKeyShape {
  uint8_t type = 0;
  uint8_t size = 0;
  uint8_t scale = 0;
  uint8_t physicalSize = 0;
  uint8_t physicalScale = 0;
};

// Physical size by type: string declared size + 1; date, integer, time and 13: 4;
// blob, float, timestamp, large integer: 8; boolean, small integer, word: 2;
// BCD: 34; 14: 10; any other type (bytes among them) its declared size.
void SetFieldPhysicalSize(FieldKeyShape& field);
// The physical scale is the declared scale.
void SetFieldPhysicalScale(FieldKeyShape& field);
// Value bytes the field takes in a key: 8 for BCD (a currency number), otherwise
// the physical size.
int FieldKeySize(const FieldKeyShape& field);

// Writes the key bytes of one field value behind keyPosition, where the caller has
// put the field's null byte; `value` holds the field's physical-size stored bytes.
// A string is copied with its terminating zero and zero-filled to its key size;
// with upperCase its ASCII letters outside GBK characters are upper-cased first, in
// the caller's value buffer (so no two Chinese characters share a key). When
// descending and the table has no language (language id 0), the null byte and the
// value bytes are complemented (a string's last byte, always zero, stays zero); a
// table with a language keeps them as they are and its comparison applies the order.
void EncodeFieldKey(const FieldKeyShape& field, uint8_t* value, uint8_t* keyPosition, bool upperCase,
                    bool descending, uint16_t languageId, uint16_t sortId);

}  // namespace korvel
