// The copying restructure: every live record goes into a new table made in the work
// directory (the session's private directory, or the in-memory database), converted
// field by field to the new definition; the new table then takes the old one's place
// (TTableFileSwap). The old table is only read until the swap, so a failure or a stop
// before it leaves the table as it was.

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/ByteImage.h"
#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "engine/base/TFileList.h"
#include "engine/expr/ConvertFieldData.h"
#include "engine/expr/StoredValueForms.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TRestructurePlan.h"
#include "engine/storage/TTableFileSwap.h"
#include "engine/storage/TableFileNames.h"
#include "platform/text/Gbk.h"

namespace korvel {

namespace {

constexpr size_t kValueBufferSize = 256;  // a converted value and its zero end
constexpr size_t kCopyReadBytes = 65536;  // the old records read at once

// The new definition with its fields numbered by position (key fields following), as
// the new table is made.
TTableCreateParams NewTableDefinition(const TRestructurePlan& plan) {
  TTableCreateParams created = plan.Params.Definition;
  std::vector<TIndexDescriptor> indexes(created.Indexes.begin(), created.Indexes.end());
  TDataCursor::RenumberFields(created.Fields, indexes, created.SecondaryCount);
  std::copy(indexes.begin(), indexes.end(), created.Indexes.begin());
  created.Overwrite = true;
  created.HasStopWords = true;
  created.StopWords = plan.StopWords;
  created.SpaceChars = plan.SpaceChars;
  created.IncludeChars = plan.IncludeChars;
  return created;
}

// The position (from 1) of the new field that comes from the old field, 0 for none.
int NewPosition(const TRestructurePlan& plan, uint16_t oldNumber) {
  const std::vector<TFieldDescriptor>& fields = plan.Params.Definition.Fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].FieldNo == oldNumber) return static_cast<int>(i + 1);
  }
  return 0;
}

// Deletes whatever files of the table exist; a file that cannot be deleted stays.
void DeleteTableFiles(const std::string& folder, const std::string& name, bool inMemory) {
  for (std::string_view extension : {kDataFileExt, kIndexFileExt, kBlobFileExt, kJournalFileExt}) {
    const std::string path = TableFileName(folder, name, extension);
    if (ProcessFileList().FileExists(path, inMemory)) ProcessFileList().DeleteFile(path, inMemory);
  }
}

// See TCopiedField::Way. A value's bytes (at most the room the conversion keeps) or a
// text no longer than the new field's.
TCopiedField::TWay CopyWay(const TFieldDescriptor& old, const TFieldDescriptor& field) {
  if (old.Computed != 0 || old.IsAutoIncrement() || old.FieldType != field.FieldType ||
      old.PhysicalSize > kFieldValueRoom) {
    return TCopiedField::TWay::Converted;
  }
  if (TDataCursor::StoresValueAsItComes(old) && TDataCursor::StoresValueAsItComes(field) &&
      old.PhysicalSize == field.PhysicalSize) {
    return TCopiedField::TWay::Bytes;
  }
  if (old.FieldType == edtString && TDataCursor::StoresTextAsItComes(field) && old.PhysicalSize <= field.PhysicalSize) {
    return TCopiedField::TWay::Text;
  }
  return TCopiedField::TWay::Converted;
}

}  // namespace

void TDataCursor::RestructureByCopy(TRestructurePlan& plan, TDataLossReporter& losses) {
  TDataSession& session = directory_.Session();
  TDataDirectory* work = inMemory_ ? session.OpenDirectory("Memory", "", false)
                                   : session.OpenDirectory("", session.GetPrivateDir(), false);
  const TTableCreateParams& definition = plan.Params.Definition;
  const std::string password(platform::TrimText(definition.Password));
  const bool addsPassword = definition.Encrypted && !session.HasPassword(password);
  if (addsPassword) session.AddPassword(password);
  TDataCursor target(*work);
  std::string workName;
  try {
    workName = work->NewTempTableName(inMemory_);
    target.SetTableName(workName);
    target.SetExclusive(true);
    target.SetInMemory(inMemory_);
    target.SetRestructureTarget(true);
    target.CreateTable(NewTableDefinition(plan));
    target.Open();
    // Until the swap the new table is this copy's alone, and a failure throws it away:
    // what its caches give up mid-copy needs no old contents kept.
    target.table_->WriteWithoutJournal();
    // The records keep their identifiers.
    target.suppressAutoInc_ = true;
    target.SelectIndex(kRecordOrderIndex);
    target.DeferIndexKeys(GetTableRecordCount());
    const bool completed = CopyRecords(plan, target, losses);
    if (completed) target.BuildDeferredIndexes();
    target.DataFile().SetLastAutoInc(static_cast<uint32_t>(plan.LastAutoInc));
    target.DataFile().MarkChanged();
    target.suppressAutoInc_ = false;
    target.SetRestructureTarget(false);
    target.Close(1);
    Close(1);
    if (completed) {
      TTableFileSwap(directory_, tableName_, *work, workName, inMemory_, !plan.Params.NoBackup).Run();
    } else {
      DeleteTableFiles(work->Folder(), workName, inMemory_);
    }
  } catch (...) {
    try {
      target.suppressAutoInc_ = false;
      target.SetRestructureTarget(false);
      target.Close(0);
    } catch (...) {
    }
    if (addsPassword) session.RemovePassword(password);
    // A close that failed leaves the new table open in the work directory until the
    // directory lets go of it; then its files can go.
    const std::string workFolder = work->Folder();
    session.CloseDirectory(work, false);
    if (!workName.empty()) DeleteTableFiles(workFolder, workName, inMemory_);
    throw;
  }
  if (addsPassword) session.RemovePassword(password);
  session.CloseDirectory(work, false);
}

bool TDataCursor::CopyRecords(const TRestructurePlan& plan, TDataCursor& target, TDataLossReporter& losses) {
  const int32_t slots = GetSlotCount();
  int32_t reported = 0;
  std::vector<TCopiedField> fields;
  for (int i = 1; i <= DataFile().FieldCount(); ++i) {
    TCopiedField& copied = fields.emplace_back();
    copied.Old = DataFile().FieldDescByPosition(i);
    copied.Position = NewPosition(plan, copied.Old.FieldNo);
    if (copied.Position != 0) copied.New = target.FindTableFieldDescByNumber(copied.Position);
    if (copied.Position != 0) copied.Way = CopyWay(copied.Old, copied.New);
  }
  std::vector<uint8_t> buffer(target.RecordBufferSize(), 0);
  // The old records come in runs read straight from the file, each record once: the
  // copy keeps none of them, and one read a record would cost more than the copy.
  const size_t recordSize = physicalRecordSize_;
  const int32_t perRun = static_cast<int32_t>(std::max<size_t>(1, kCopyReadBytes / std::max<size_t>(recordSize, 1)));
  std::vector<uint8_t> images(static_cast<size_t>(perRun) * recordSize);
  std::vector<uint8_t> record;
  const bool asImages = target.TakeCopiedRecords();
  for (int32_t first = 1; first <= slots; first += perRun) {
    const int32_t count = std::min(perRun, slots - first + 1);
    const bool together = DataFile().ReadSlotImages(&files_, first, count, images.data());
    for (int32_t i = 0; i < count; ++i) {
      const int32_t slot = first + i;
      const uint8_t* image = images.data() + static_cast<size_t>(i) * recordSize;
      bool live = image[kRecordOffDeleted] == 0;
      if (!together) {
        live = ReadSlot(slot, record);
        image = record.data();
      }
      if (live && !CopyRecord(fields, target, image, buffer.data(), asImages, losses)) return false;
      ReportRestructureProgress(slot, slots, reported);
    }
  }
  return true;
}

bool TDataCursor::CopyRecord(const std::vector<TCopiedField>& fields, TDataCursor& target, const uint8_t* record,
                             uint8_t* buffer, bool asImages, TDataLossReporter& losses) {
  const bool goesOn = ConvertRecord(fields, target, record, buffer, losses);
  if (goesOn) {
    try {
      if (asImages) {
        target.AppendCopiedRecord(buffer);
      } else {
        target.AppendRecord(buffer, false);
      }
    } catch (const EKORVELEngineError& error) {
      target.FreeAllBlobs(true);
      const int32_t cause = error.ErrorCode == KORVEL_KEYVIOL ? kLossKeyViolation
                            : error.ErrorCode >= KORVEL_MINVALERR && error.ErrorCode <= KORVEL_REQDERR
                                ? kLossCheckFailed
                                : kLossNotWritten;
      const std::string& context = cause == kLossKeyViolation  ? error.ErrorIndex
                                   : cause == kLossCheckFailed ? error.ErrorField
                                                               : std::string();
      if (!losses.Report(cause, context)) {
        if (!losses.HasHook()) throw;
        return false;
      }
    }
  }
  // Blobs opened on the new table are freed with each record (they count against
  // the open-blob limit).
  target.FreeAllBlobs(true);
  return goesOn;
}

bool TDataCursor::ConvertRecord(const std::vector<TCopiedField>& fields, TDataCursor& target, const uint8_t* record,
                                uint8_t* buffer, TDataLossReporter& losses) {
  target.InitRecord(buffer);
  bool identifierGiven = false;
  const auto lost = [&](int32_t cause, const std::string& field) {
    if (losses.Report(cause, field)) return false;
    if (!losses.HasHook()) RaiseField(KORVEL_INVALIDFLDTYPE, field);
    return true;
  };
  std::array<uint8_t, kValueBufferSize> value{};
  for (const TCopiedField& copied : fields) {
    const TFieldDescriptor& old = copied.Old;
    const int position = copied.Position;
    if (position == 0) {
      if (lost(kLossFieldDropped, old.Name)) return false;
      continue;
    }
    const TFieldDescriptor& field = copied.New;
    if (field.IsAutoIncrement()) identifierGiven = true;
    const uint8_t* stored = record + old.Offset;
    if (copied.Way == TCopiedField::TWay::Bytes) {
      if (stored[0] == 0) continue;  // null: the new field keeps its default
      buffer[field.Offset] = 1;
      std::memcpy(buffer + field.Offset + 1, stored + 1, old.PhysicalSize);
      continue;
    }
    if (copied.Way == TCopiedField::TWay::Text && stored[0] != 0) {
      std::memcpy(value.data(), stored + 1, old.PhysicalSize);
      value[old.PhysicalSize] = 0;
      if (StoreTextAsItComes(buffer + field.Offset, reinterpret_cast<const char*>(value.data()), field)) continue;
    }
    if (old.FieldType == edtBlob) {
      const std::optional<std::string> value = MemoFieldText(old, record);
      if (!value) continue;
      if (field.FieldType != edtBlob) {
        if (lost(kLossNotConverted, field.Name)) return false;
        continue;
      }
      target.CheckResult(target.OpenBlob(position, buffer, false, nullptr, true, true, 2));
      target.CheckResult(target.PutBlob(position, buffer, true, static_cast<int32_t>(value->size()),
                                        reinterpret_cast<const uint8_t*>(value->data()), 0));
      continue;
    }
    std::fill(value.begin(), value.end(), 0);
    bool isNull = false;
    ReadFieldValue(old, record, isNull, value.data());
    if (isNull) continue;
    const bool converted = ConvertFieldData(old.FieldType, old.PhysicalSize, old.PhysicalScale, field.FieldType,
                                            field.PhysicalSize, field.PhysicalScale, value.data());
    if (!converted && lost(kLossNotConverted, field.Name)) return false;
    target.WriteFieldValue(field, buffer, false, false, value.data());
  }
  if (!identifierGiven) PutU32(buffer + kRecordOffIdentifier, GetU32(record + kRecordOffIdentifier));
  return true;
}

}  // namespace korvel
