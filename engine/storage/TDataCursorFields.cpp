// The cursor's field descriptor copies (origin names, computed fields after the
// physical record) and the look-ups of field and index descriptors.

#include <string>

#include "engine/base/EngineErrors.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TIndexFile.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

// Keeps a cursor's own list of field descriptors apart from the list stored in the data file, and
// answers look-ups against either. LoadFieldDescs fills the copies from the file and SetFieldDescs
// replaces them with a caller's list and expression trees; SetFieldOrigins works on the copies
// already held. A plain field number is a position from 1, except on a restructure target, where
// it is matched against FieldNo. Changes to stored descriptors and index settings go to the file
// objects, which are then marked changed.
std::string CutText(std::string text, size_t limit) {
  if (text.size() > limit) text.resize(limit);
  return text;
}

}  // namespace

// Drops the computed expressions too, and leaves the record buffer's size alone: offsets of
// computed fields are laid out by SetFieldOrigins or SetFieldDescs.
void TDataCursor::LoadFieldDescs() {
  fields_.clear();
  computedExpressions_.clear();
  hasAutoInc_ = hasConstraints_ = hasDefaults_ = false;
  const int count = DataFile().FieldCount();
  for (int i = 1; i <= count; ++i) {
    TFieldDescriptor field = DataFile().FieldDescByPosition(i);
    if (field.IsAutoIncrement()) hasAutoInc_ = true;
    if (field.Required != 0 || !field.MinValue.empty() || !field.MaxValue.empty()) hasConstraints_ = true;
    if (!field.DefaultValue.empty()) hasDefaults_ = true;
    // A statement's result does not take this table as its origin. Without a statement source it
    // still gets its own field number; with one, the origins stay as the data file gave them.
    if (!statementResult_) {
      field.OriginName = CutText(tableName_ + "." + field.Name, kMaxOriginLength);
      field.OriginFieldNo = field.FieldNo;
      field.OriginDatabase = CutText(directory_.Folder(), kMaxOriginLength);
    } else if (!statementSource_) {
      field.OriginFieldNo = field.FieldNo;
    }
    fields_.push_back(std::move(field));
  }
  fieldCount_ = static_cast<uint16_t>(fields_.size());
}

void TDataCursor::SetFieldDescs(const std::vector<TFieldDescriptor>& descriptors) {
  SetFieldDescs(descriptors, {});
}

void TDataCursor::SetFieldDescs(const std::vector<TFieldDescriptor>& descriptors,
                                const std::vector<const TExpToken*>& expressions) {
  // The trees are cloned before any member changes: a failing clone leaves the cursor as it was,
  // and the given expressions may belong to the list that is freed below.
  std::vector<ExpressionHolder> trees;
  for (size_t i = 0; i < descriptors.size(); ++i) {
    // The expression list may be shorter than the descriptors, even empty; a field without a tree,
    // or one not computed, gets an empty holder, so both lists keep the same length.
    const TExpToken* tree = i < expressions.size() && descriptors[i].Computed != 0 ? expressions[i] : nullptr;
    trees.emplace_back(CloneExpression(tree));
  }
  fields_ = descriptors;
  computedExpressions_ = std::move(trees);
  for (size_t i = 0; i < fields_.size(); ++i) {
    // The handle is the field's position from 1, so 0 can mean no expression: the third field's
    // tree has handle 3.
    fields_[i].ExpressionHandle = computedExpressions_[i] ? static_cast<uint32_t>(i + 1) : 0;
  }
  fieldCount_ = static_cast<uint16_t>(fields_.size());
  recordBufferSize_ = physicalRecordSize_;
  hasComputedFields_ = false;
  for (TFieldDescriptor& field : fields_) {
    if (field.Computed == 0) continue;
    // Computed fields lie one after another behind the physical record, each taking PhysicalSize
    // plus one byte. With a physical record of 100 bytes, computed fields of 4 and 10 bytes start
    // at 100 and 105, and the buffer is 116 bytes long.
    field.Offset = recordBufferSize_;
    recordBufferSize_ = static_cast<uint16_t>(recordBufferSize_ + field.PhysicalSize + 1);
    hasComputedFields_ = true;
  }
  ResizeBuffer(recordBufferSize_, 64, record_);
}

void TDataCursor::SetFieldOrigins() {
  // Starting again from the physical size gives the same offsets however often this is called.
  recordBufferSize_ = physicalRecordSize_;
  for (TFieldDescriptor& field : fields_) {
    if (field.Computed != 0) {
      field.Offset = recordBufferSize_;
      recordBufferSize_ = static_cast<uint16_t>(recordBufferSize_ + field.PhysicalSize + 1);
      hasComputedFields_ = true;
    }
    // Tested after the layout above, because a statement's result needs offsets for its computed
    // fields but keeps the origins it has.
    if (statementResult_) continue;
    field.OriginName = CutText(tableName_ + "." + field.Name, kMaxOriginLength);
    field.OriginFieldNo = field.FieldNo;
    field.OriginDatabase = CutText(directory_.Folder(), kMaxOriginLength);
  }
  ResizeBuffer(recordBufferSize_, 64, record_);
}

// The reference points into the cursor's own list, so it must not be held across a call that
// reloads or replaces the descriptors.
const TFieldDescriptor& TDataCursor::GetFieldDesc(int n) const {
  return restructureTarget_ ? FindFieldDescByNumber(n) : GetFieldDescByPosition(n);
}

const TFieldDescriptor& TDataCursor::GetFieldDescByPosition(int n) const {
  if (n < 1 || n > fieldCount_) RaiseField(KORVEL_OUTOFRANGE, std::to_string(n));
  return fields_[static_cast<size_t>(n - 1)];
}

const TFieldDescriptor& TDataCursor::FindFieldDescByNumber(int n) const {
  for (const TFieldDescriptor& field : fields_) {
    if (field.FieldNo == n) return field;
  }
  RaiseField(KORVEL_OUTOFRANGE, std::to_string(n));
}

TFieldDescriptor TDataCursor::GetTableFieldDesc(int n) const {
  if (restructureTarget_) return FindTableFieldDescByNumber(n);
  if (n < 1 || n > DataFile().FieldCount()) RaiseField(KORVEL_OUTOFRANGE, std::to_string(n));
  return DataFile().FieldDescByPosition(n);
}

// Answers with null where GetTableFieldDesc raises, and also for a restructure target, whose
// numbers are not positions. The pointer is into the data file's own list, which spares the copy.
const TFieldDescriptor* TDataCursor::TableFieldInPlace(int n) const {
  if (restructureTarget_ || n < 1) return nullptr;
  const TDataFile& data = DataFile();
  const std::vector<TFieldDescriptor>& stored = data.Descriptors();
  if (n > data.FieldCount() || static_cast<size_t>(n) > stored.size()) return nullptr;
  return &stored[static_cast<size_t>(n) - 1];
}

TFieldDescriptor TDataCursor::FindTableFieldDescByNumber(int n) const {
  TFieldDescriptor field;
  // Numbers below 1 are refused before the cast, which would turn -1 into 65535.
  if (n < 1 || !DataFile().FieldDescByNumber(static_cast<uint16_t>(n), field)) {
    RaiseField(KORVEL_OUTOFRANGE, std::to_string(n));
  }
  return field;
}

const TFieldDescriptor& TDataCursor::TableFieldByNumber(int n) const {
  const TFieldDescriptor* field = n < 1 ? nullptr : DataFile().FieldByNumber(static_cast<uint16_t>(n));
  if (field == nullptr) RaiseField(KORVEL_OUTOFRANGE, std::to_string(n));
  return *field;
}

const TFieldDescriptor& TDataCursor::FindFieldDescByName(std::string_view name) const {
  for (const TFieldDescriptor& field : fields_) {
    // GBK text is compared by character, since the second byte of a two-byte character can have
    // the value of an ASCII letter and must not be case-folded.
    if (platform::GbkSameTextIgnoreAsciiCase(field.Name, name)) return field;
  }
  RaiseField(KORVEL_OUTOFRANGE, name);
}

// An unknown name raises an error; false means the cursor has the field but it comes from no table
// field, and the descriptor is then left untouched.
bool TDataCursor::FindFieldDesc(std::string_view name, TFieldDescriptor& descriptor) const {
  const TFieldDescriptor& field = FindFieldDescByName(name);
  if (field.OriginFieldNo == 0) return false;
  descriptor = FindTableFieldDescByNumber(field.OriginFieldNo);
  return true;
}

const TFieldDescriptor* TDataCursor::TableFieldNamed(std::string_view name) const {
  const int position = DataFile().FieldPosition(name);
  return position == 0 ? nullptr : &DataFile().Descriptors()[static_cast<size_t>(position - 1)];
}

// Gives the stored FieldNo, which need not be the field's position, or 0 when the table has no
// such field.
int TDataCursor::GetFieldNumber(std::string_view name) const {
  const TFieldDescriptor* field = TableFieldNamed(name);
  return field == nullptr ? 0 : field->FieldNo;
}

// The cursor's own copies are not refreshed here; they keep the earlier description until they are
// loaded or set again.
void TDataCursor::SetTableFieldDesc(int n, const TFieldDescriptor& descriptor) {
  DataFile().SetFieldInfo(n, descriptor);
  DataFile().MarkChanged();
}

TIndexDescriptor TDataCursor::GetIndexDesc(int index) const {
  // Record order has no descriptor in the index header, so an empty one stands for it.
  if (index == kRecordOrderIndex) return TIndexDescriptor();
  return IndexFile().Header.GetIndexDescriptor(index);
}

std::array<uint16_t, kMaxIndexKeyFields> TDataCursor::GetIndexFieldNumbers(int index) const {
  return IndexFile().Header.GetIndexFieldNumbers(index);
}

bool TDataCursor::PrimaryIndexIsRecordOrder() const { return IndexFile().Header.RecordOrder(); }

void TDataCursor::SetPrimaryRecordOrder(bool value) {
  IndexFile().Header.SetRecordOrder(value);
  IndexFile().Header.MarkChanged();
}

void TDataCursor::SetSecondaryIndexCount(uint8_t count) {
  IndexFile().Header.SetSecondaryCount(count);
  IndexFile().Header.MarkChanged();
}

int32_t TDataCursor::GetSlotCount() const { return DataFile().RecordCount(); }

}  // namespace korvel
