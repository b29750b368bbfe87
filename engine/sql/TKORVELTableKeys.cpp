// Key searches of TKORVELTable: FindKey and GotoKey on the active index, and the
// lookup cursor, a clone of the table's cursor on an index that starts with the
// fields Locate and Lookup search.
#include <cstring>

#include "engine/base/EngineRelease.h"
#include "engine/sql/TKORVELTable.h"
#include "engine/storage/TDataCursor.h"
#include "platform/dataset/TField.h"

namespace korvel {

using namespace platform;

bool TKORVELTable::FindKey(const std::vector<Variant>& values) {
  CheckBrowseMode();
  SetKeyFields(kiLookup, values);
  return GotoKey();
}

bool TKORVELTable::GotoKey() {
  CheckBrowseMode();
  DoBeforeScroll();
  CursorPosChanged();
  TDataCursor* cursor = Handle();
  if (cursor == nullptr) return false;
  const uint8_t* keyBuffer = GetKeyBuffer(kiLookup);
  int32_t fieldCount = 0;
  std::memcpy(&fieldCount, keyBuffer + 4, 4);
  std::vector<uint8_t> key(cursor->GetKeySize(), 0);
  cursor->BuildKey(keyBuffer + kKeyHeaderSize, key.data());
  const bool found = cursor->Find(true, key.data(), nullptr, 0, false, fieldCount);
  if (found) {
    Resync(true, true);
    DoAfterScroll();
  }
  return found;
}

// --- The lookup cursor ------------------------------------------------------------------

void TKORVELTable::FreeLookupCursor() {
  lookupCursor_.reset();
  lookupFields_.clear();
  lookupMade_ = false;
}

TDataCursor* TKORVELTable::GetLookupCursor(std::string_view keyFields, bool caseInsensitive) {
  if (lookupMade_ && keyFields == lookupFields_ && caseInsensitive == lookupCaseInsensitive_)
    return lookupCursor_.get();
  FreeLookupCursor();
  // Under a range a clone would search outside it.
  if (Handle() == nullptr || GetKeyBuffer(kiCurRangeStart)[0] != 0 || GetKeyBuffer(kiCurRangeEnd)[0] != 0)
    return nullptr;
  if (const TIndexDef* index = LookupIndexForFields(keyFields, caseInsensitive)) {
    lookupCursor_ = Handle()->Clone();
    lookupCursor_->SetIndexName(index->Name);
  }
  lookupFields_ = std::string(keyFields);
  lookupCaseInsensitive_ = caseInsensitive;
  lookupMade_ = true;
  return lookupCursor_.get();
}

// Release 3.12: the index's case must be the one asked for. Release 3.24 asks that only
// of indexes over a string field; others serve either case.
const TIndexDef* TKORVELTable::LookupIndexForFields(std::string_view fields, bool caseInsensitive) {
  if (!IsRelease324()) {
    const TIndexDef* index = IndexDefs().GetIndexForFields(fields, caseInsensitive);
    if (index == nullptr || ((index->Options & ixCaseInsensitive) != 0) != caseInsensitive) return nullptr;
    return index;
  }
  return IndexDefs().FindIndexForFields(fields, [&](const TIndexDef& def) {
    if (def.Options & (ixDescending | ixExpression)) return false;
    return !IndexHasStringField(def) || ((def.Options & ixCaseInsensitive) != 0) == caseInsensitive;
  });
}

bool TKORVELTable::IndexHasStringField(const TIndexDef& index) {
  std::string_view rest = index.Fields;
  while (!rest.empty()) {
    const size_t end = rest.find(';');
    const TFieldDef& def = FieldDefs().Find(rest.substr(0, end));
    if (def.DataType == ftString || def.DataType == ftFixedChar) return true;
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return false;
}

}  // namespace korvel
