// Key buffers and ranges of TKORVELDataSet. A key buffer is an 8-byte header (byte 0:
// it holds a key; 32-bit count of key fields given at byte 4) and a record image whose
// key fields carry the key.
#include <cstring>

#include "engine/sql/TKORVELDataSet.h"
#include "engine/storage/TDataCursor.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/TField.h"

namespace korvel {

using namespace platform;

namespace {

bool KeyModified(const std::vector<uint8_t>& buffer) { return buffer[0] != 0; }

// The count sits inside a byte vector, so it is copied out with memcpy instead of being read
// through a cast pointer, which would break the alignment and aliasing rules.
int32_t KeyFieldCount(const std::vector<uint8_t>& buffer) {
  int32_t count = 0;
  std::memcpy(&count, buffer.data() + 4, 4);
  return count;
}

void SetKeyHeader(std::vector<uint8_t>& buffer, bool modified, int32_t fieldCount) {
  buffer[0] = modified ? 1 : 0;
  std::memcpy(buffer.data() + 4, &fieldCount, 4);
}

}  // namespace

// `index` is a position in the current index, not in the field list: with indexFields_ holding 3
// and 1, index 0 gives the field whose FieldNo is 3. An index field may have a definition but no
// field object; the definitions are then searched only to name it in the error.
TField* TKORVELDataSet::GetIndexField(int index) {
  if (index < 0 || index >= indexFieldCount_) DatabaseError("Field index out of range.", this);
  const int fieldNo = indexFields_[index];
  for (int i = 0; i < FieldCount(); ++i)
    if (Fields(i)->FieldNo() == fieldNo) return Fields(i);
  std::string name;
  for (int i = 0; i < FieldDefs().Count(); ++i)
    if (FieldDefs()[i].FieldNo == fieldNo) name = FieldDefs()[i].Name;
  DatabaseErrorFmt("Cannot access index field %s.", {name}, this);
}

void TKORVELDataSet::SetIndexField(int index, const Variant& value) { GetIndexField(index)->SetAsVariant(value); }

// Builds a range that holds just the records matching the master's values. Master field i goes to
// index field i, so the list must follow the index order and be no longer than the index.
void TKORVELDataSet::SetLinkRange(const std::vector<TField*>& masterFields) {
  const TDataSetState previous = SetTempState(dsSetKey);
  try {
    currentKey_ = kiRangeStart;
    InitKeyBuffer(kiRangeStart);
    keyBuffers_[kiRangeStart][0] = 1;
    for (size_t i = 0; i < masterFields.size(); ++i)
      GetIndexField(static_cast<int>(i))->SetAsVariant(masterFields[i]->AsVariant());
    // The count limits the comparison: two master fields on a three-field index give a count of 2,
    // and the third index field stays free.
    SetKeyHeader(keyBuffers_[kiRangeStart], true, static_cast<int32_t>(masterFields.size()));
  } catch (...) {
    RestoreState(previous);
    throw;
  }
  RestoreState(previous);
  // Start and end are the same key, so the range takes in only records equal to it on the counted
  // fields.
  keyBuffers_[kiRangeEnd] = keyBuffers_[kiRangeStart];
}

// Applies the range buffers to the cursor and returns whether anything changed. The kiCurRange
// buffers record what the cursor has now, so an equal pair costs no new range.
bool TKORVELDataSet::SetCursorRange() {
  std::vector<uint8_t>& start = keyBuffers_[kiRangeStart];
  std::vector<uint8_t>& end = keyBuffers_[kiRangeEnd];
  if (start == keyBuffers_[kiCurRangeStart] && end == keyBuffers_[kiCurRangeEnd]) return false;
  const size_t keySize = cursor_->GetKeySize();
  // One block holds both keys: with a key size of 12 it has 24 bytes, the start key at 0 and the
  // end key at 12. A bound whose buffer holds no key stays null.
  std::vector<uint8_t> keys(2 * keySize, 0);
  const uint8_t* startKey = nullptr;
  const uint8_t* endKey = nullptr;
  if (KeyModified(start)) {
    cursor_->BuildKey(start.data() + kKeyHeaderSize, keys.data());
    startKey = keys.data();
  }
  if (KeyModified(end)) {
    cursor_->BuildKey(end.data() + kKeyHeaderSize, keys.data() + keySize);
    endKey = keys.data() + keySize;
  }
  // Each key is compared on the number of fields its own buffer was given.
  cursor_->SetRange(true, startKey, KeyFieldCount(start), endKey, KeyFieldCount(end));
  // Recorded only after SetRange has returned, so a range that failed is not taken for the current
  // one on the next call.
  keyBuffers_[kiCurRangeStart] = start;
  keyBuffers_[kiCurRangeEnd] = end;
  FreeLookupCursor();
  return true;
}

// Clears the range of the cursor but leaves kiRangeStart and kiRangeEnd alone, so a later
// SetCursorRange can apply them again.
bool TKORVELDataSet::ResetCursorRange() {
  if (!KeyModified(keyBuffers_[kiCurRangeStart]) && !KeyModified(keyBuffers_[kiCurRangeEnd])) return false;
  cursor_->ResetRange();
  InitKeyBuffer(kiCurRangeStart);
  InitKeyBuffer(kiCurRangeEnd);
  FreeLookupCursor();
  return true;
}

void TKORVELDataSet::EndKeyEdit(bool commit) {
  // Sent before Modified() is read, so that a change made in answer to the event still counts.
  DataEvent(deCheckBrowseMode);
  std::vector<uint8_t>& current = keyBuffers_[currentKey_];
  if (commit)
    current[0] = Modified() ? 1 : 0;
  else
    current = keyBuffers_[kiSave];
  SetState(dsBrowse);
  DataEvent(deDataSetChange);
}

// Fewer values than index fields give a partial key, whose length is kept in the header. One value
// too many raises in GetIndexField.
void TKORVELDataSet::SetKeyFields(int index, const std::vector<Variant>& values) {
  if (indexFieldCount_ == 0) DatabaseError("No fields defined for the current index.", this);
  GetKeyBuffer(index);  // an index that names no key buffer raises here
  const TDataSetState previous = SetTempState(dsSetKey);
  try {
    currentKey_ = index;
    InitKeyBuffer(index);
    for (size_t j = 0; j < values.size(); ++j) GetIndexField(static_cast<int>(j))->SetAsVariant(values[j]);
    SetKeyHeader(keyBuffers_.at(static_cast<size_t>(index)), Modified(), static_cast<int32_t>(values.size()));
  } catch (...) {
    RestoreState(previous);
    throw;
  }
  RestoreState(previous);
}

void TKORVELDataSet::SwitchToIndex(std::string_view indexName) {
  // The range is made of keys of the old index, so it goes before the index changes.
  ResetCursorRange();
  UpdateCursorPos();
  cursor_->SetIndexName(indexName);
  ClearIndexInfo();
  // Bookmarks change size with the order: the buffers are laid out again.
  SetBufferListSize(0);
  ClearBuffers();
  try {
    recordSize_ = cursor_->RecordBufferSize();
    SetBookmarkSize(cursor_->GetKeySize());
    ComputeBufferLayout();
    // Sized by the buffer layout, so it has to follow ComputeBufferLayout.
    oldValues_.assign(static_cast<size_t>(recordBufferSize_), 0);
    SetBufferListSize(BufferCount());
  } catch (...) {
    // The old buffers are already gone at this point, so the dataset cannot go back to its former
    // order; it is closed instead.
    SetState(dsInactive);
    CloseCursor();
    throw;
  }
  ReadIndexInfo();
}

}  // namespace korvel
