// Field and index definitions of TKORVELTable, read through the table's cursor or a
// temporary one, and choosing the active index by name or by key fields.
#include "engine/sql/TKORVELTable.h"

#include "engine/storage/TDataCursor.h"
#include "platform/dataset/DatabaseError.h"

namespace korvel {

using namespace platform;

namespace {

const TFieldDef* FieldDefByNumber(TFieldDefs& defs, int fieldNo) {
  for (int i = 0; i < defs.Count(); ++i)
    if (defs[i].FieldNo == fieldNo) return &defs[i];
  return nullptr;
}

}  // namespace

// Prefers the dataset's open cursor, then the one CreateCursor is opening, and only then opens a
// shared temporary one. If work throws, the explicit Close is skipped and the unique_ptr disposes
// of the temporary cursor.
template <typename Work>
void TKORVELTable::WithDefinitionCursor(Work&& work) {
  if (TDataCursor* own = Handle() != nullptr ? Handle() : openingCursor_) {
    work(*own);
    return;
  }
  std::unique_ptr<TDataCursor> temporary = NewCursor(false, true);
  work(*temporary);
  temporary->Close(1);
}

void TKORVELTable::InitFieldDefs() {
  if (Handle() != nullptr) {
    InternalInitFieldDefs();
    return;
  }
  WithUseFlag(ufFieldDefs, [this] {
    CheckTableName();
    WithDefinitionCursor([this](TDataCursor& cursor) { FieldDefsFromCursor(cursor); });
  });
}

void TKORVELTable::UpdateIndexDefs() {
  if (IndexDefs().Updated()) return;
  WithUseFlag(ufIndexDefs, [this] {
    // Field definitions come first because FillIndexDefs translates the engine's field numbers
    // into their names.
    FieldDefs().Update();
    WithDefinitionCursor([this](TDataCursor& cursor) { FillIndexDefs(cursor); });
    // Set only after a complete fill, so a failure midway leaves the definitions stale and the
    // next call reads them again.
    IndexDefs().SetUpdated(true);
  });
}

void TKORVELTable::FillIndexDefs(TDataCursor& cursor) {
  IndexDefs().Clear();
  const int count = cursor.GetSecondaryIndexCount();
  // Slot 0 is the primary index and secondary ones run from 1 to count inclusive. With two
  // secondary indexes the loop visits 0, 1, 2, or just 1, 2 when the table keeps record order and
  // has no primary key to describe.
  for (int i = cursor.PrimaryIndexIsRecordOrder() ? 1 : 0; i <= count; ++i) {
    const TIndexDescriptor descriptor = cursor.GetIndexDesc(i);
    // Key fields are named by their field numbers: a field left out of the
    // definitions (an internal one) must not shift the names of the others.
    std::string fields;
    // Bounded by the array size as well as the stored count. Field numbers 3 and 1, named City and
    // Id, give "City;Id".
    for (int k = 0; k < descriptor.FieldCount && k < kMaxIndexKeyFields; ++k) {
      const TFieldDef* def = FieldDefByNumber(FieldDefs(), descriptor.FieldNumbers[static_cast<size_t>(k)]);
      if (def == nullptr) continue;
      if (!fields.empty()) fields += ';';
      fields += def->Name;
    }
    TIndexOptions options = i == kPrimaryIndex ? TIndexOptions{ixPrimary} : 0;
    if (descriptor.Descending) options |= ixDescending;
    if (descriptor.CaseInsensitive) options |= ixCaseInsensitive;
    if (descriptor.Unique) options |= ixUnique;
    IndexDefs().Add(descriptor.Name, fields, options);
  }
}

// --- Choosing the index -------------------------------------------------------------------

std::string TKORVELTable::IndexNameFor(const std::string& text, bool byFields) {
  // A name is passed on unchecked, and an empty one stands for the primary index.
  if (!byFields) return text;
  IndexDefs().Update();
  const TIndexDef* index = IndexDefs().GetIndexForFields(text, false);
  if (index == nullptr) DatabaseErrorFmt(dbtext::kNoIndexForFields, {text}, this);
  return index->Name;
}

void TKORVELTable::SetIndexName(const std::string& value) { SetIndex(value, false); }

// An empty field list falls back to selection by name, which with empty text means the primary
// index.
void TKORVELTable::SetIndexFieldNames(const std::string& value) { SetIndex(value, !value.empty()); }

void TKORVELTable::SetIndex(const std::string& text, bool byFields) {
  if (Active()) CheckBrowseMode();
  if (text == indexText_ && byFields == byFields_) return;
  if (Active()) {
    // Switching comes before the new text is stored, so an index that cannot be found leaves the
    // old setting in place. The master range is then applied again, because its key values belong
    // to the active index.
    SwitchToIndex(IndexNameFor(text, byFields));
    ApplyMasterRange();
  }
  // On a closed table this is all that happens; CreateCursor resolves the text at the next open.
  indexText_ = text;
  byFields_ = byFields;
  if (Active()) Resync(false, false);
}

}  // namespace korvel
