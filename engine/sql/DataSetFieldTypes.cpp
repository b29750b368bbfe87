/*
 * Translates field types both ways between the engine's numeric type and subtype codes and the
 * dataset framework's enum. DataSetFieldShape serves fields read from a cursor and adds size and
 * precision where the framework type needs them; EngineFieldType serves the way back. The two are
 * not exact inverses, since several codes share one framework type: engine type 13 is offered as
 * ftInteger, which maps back to 6, and 19 comes back as 18.
 */
#include "engine/sql/DataSetFieldTypes.h"

namespace korvel {

using namespace platform;

namespace {

// A subtype without a case of its own still gives ftBlob, so such a field remains usable as a
// plain blob.
TFieldType BlobFieldType(uint8_t subType) {
  switch (subType) {
    case 22: return ftMemo;
    case 24: return ftFmtMemo;
    case 26: return ftGraphic;
    case 28: return ftTypedBinary;
    default: return ftBlob;
  }
}

}  // namespace

TDataSetFieldShape DataSetFieldShape(const TFieldDescriptor& d) {
  // Starts as ftUnknown with size and precision 0, so a case sets just what differs and an
  // unlisted engine type falls through unchanged.
  TDataSetFieldShape shape;
  switch (d.FieldType) {
    case 1:
      shape.type = d.SubType == 31 ? ftFixedChar : ftString;
      shape.size = d.Size;
      break;
    case 2: shape.type = ftDate; break;
    case 3: shape.type = BlobFieldType(d.SubType); break;
    case 4: shape.type = ftBoolean; break;
    case 5: shape.type = ftSmallint; break;
    case 6: shape.type = d.SubType == 29 ? ftAutoInc : ftInteger; break;
    case 7: shape.type = d.SubType == 21 ? ftCurrency : ftFloat; break;
    case 8:
      shape.type = ftBCD;
      // For ftBCD the size carries the number of decimals, not a length: a field with Scale 4 gets
      // size 4 and precision 32.
      shape.size = d.Scale;
      shape.precision = 32;
      break;
    case 9:
      shape.type = ftBytes;
      shape.size = d.Size;
      break;
    case 10: shape.type = ftTime; break;
    case 11: shape.type = ftDateTime; break;
    case 12: shape.type = ftWord; break;
    case 13: shape.type = ftInteger; break;
    case 15:
      shape.type = ftVarBytes;
      shape.size = d.Size;
      break;
    case 18:
    case 19: shape.type = ftLargeint; break;
    case 20: shape.type = ftADT; break;
    case 21: shape.type = ftArray; break;
    case 22: shape.type = ftReference; break;
    case 23: shape.type = ftDataSet; break;
    default: break;
  }
  return shape;
}

TEngineFieldType EngineFieldType(TFieldType type) {
  switch (type) {
    case ftString: return {1, 0};
    case ftFixedChar: return {1, 31};
    case ftWideString: return {1, 32};
    case ftSmallint: return {5, 0};
    case ftInteger: return {6, 0};
    case ftAutoInc: return {6, 29};
    case ftWord: return {12, 0};
    case ftBoolean: return {4, 0};
    case ftFloat: return {7, 0};
    case ftCurrency: return {7, 21};
    case ftBCD: return {8, 0};
    case ftDate: return {2, 0};
    case ftTime: return {10, 0};
    case ftDateTime: return {11, 0};
    case ftBytes: return {9, 0};
    case ftVarBytes: return {15, 0};
    // These three share subtype 0, so a ftParadoxOle column read back through DataSetFieldShape
    // appears as ftBlob.
    case ftBlob:
    case ftParadoxOle:
    case ftDBaseOle: return {3, 0};
    case ftMemo: return {3, 22};
    case ftFmtMemo: return {3, 24};
    case ftGraphic: return {3, 26};
    case ftTypedBinary: return {3, 28};
    case ftCursor: return {17, 0};
    case ftLargeint: return {18, 0};
    case ftADT: return {20, 0};
    case ftArray: return {21, 0};
    case ftReference: return {22, 0};
    case ftDataSet: return {23, 0};
    // Type 0 tells the caller that the engine has no counterpart; no case above gives it.
    default: return {0, 0};
  }
}

}  // namespace korvel
