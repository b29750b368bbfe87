// Creating, deleting, renaming and emptying the cursor's table, the checks made on a
// new table's definition, and the header properties a cursor reports open or closed.
//
// A definition is refused rather than cut: a field or index name longer than the 30
// bytes a descriptor stores, or an index over more key fields than a descriptor
// keeps, is an error like any other invalid definition.

#include <algorithm>
#include <string>

#include "engine/base/EngineErrors.h"
#include "engine/base/FieldKeys.h"
#include "engine/base/LocaleRoutines.h"
#include "engine/base/TFileHandler.h"
#include "engine/base/TableCipher.h"
#include "engine/expr/IsValidFieldValueText.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataDirectory.h"
#include "engine/storage/TDataFile.h"
#include "engine/storage/TDataHeader.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TIndexFile.h"
#include "engine/storage/TTableCreateParams.h"
#include "engine/storage/TTableDefinition.h"
#include "engine/storage/TableFileNames.h"
#include "platform/text/Gbk.h"

namespace korvel {
namespace {

constexpr int kMinBlobBlockSize = 64;
// The limit is inclusive and covers the whole key, with its per-field extra bytes and any record
// identifier: a key of 522 bytes passes and one of 523 is refused.
constexpr int kMaxNewKeySize = 522;
constexpr uint16_t kTextIndexKeySize = 68;
constexpr uint8_t kMaxDeclaredSize = 250;

// Types for which this is false have their Size forced to 0, so a Size the caller left in such a
// field never reaches the physical layout.
bool DeclaresSize(uint8_t type) { return type == edtString || type == edtBytes || type == 15; }

// The empty test comes first because front() on an empty view is undefined.
bool StartsLikeIdentifier(std::string_view name) {
  return !name.empty() && IsIdentStartChar(static_cast<unsigned char>(name.front()));
}

// The primary index has its name cleared during validation, so errors about it need a fixed word
// to show which index failed.
std::string IndexContext(int index, const TIndexDescriptor& descriptor) {
  return index == kPrimaryIndex ? std::string("Primary") : descriptor.Name;
}

}  // namespace

void TDataCursor::RequireExclusive() const {
  if (!exclusive_) Raise(KORVEL_NEEDEXCLACCESS);
}

void TDataCursor::RequireWritable() const {
  if (readOnly_) Raise(KORVEL_OSEACCES);
}

// A closed cursor answers false without looking at the stored table, so false means "absent" only
// while open. The search starts at 1 because the primary index carries no name.
bool TDataCursor::IndexExists(std::string_view name) const {
  if (!open_) return false;
  for (int i = 1; i <= GetSecondaryIndexCount(); ++i) {
    if (platform::GbkSameTextIgnoreAsciiCase(GetIndexDesc(i).Name, name)) return true;
  }
  return false;
}

// --- Checks of a definition ---

void TDataCursor::ValidateTableDefinition(TTableCreateParams& params, int32_t newLastAutoInc) const {
  // The checks also normalize: params comes back with trimmed names, physical sizes, offsets and
  // key lengths filled in. If a check raises, params may be left partly changed, which is why
  // CreateTable works on its own copy.
  if (params.Encrypted) {
    const std::string_view password = platform::TrimText(params.Password);
    if (password.empty() || password.size() > kMaxPasswordLength) Raise(KORVEL_INVALIDPASSWORD);
  }
  // Language 0 skips the locale lookup altogether, whatever SortId holds.
  if (params.LanguageId != 0 && !IsLocaleInstalled(MakeLocaleId(params.LanguageId, params.SortId))) {
    Raise(KORVEL_CANNOTLOADLDDRV);
  }
  if (params.Fields.size() > static_cast<size_t>(kMaxFields) || newLastAutoInc < -1) Raise(KORVEL_FLDLIMIT);
  if (params.SecondaryCount > 32) Raise(KORVEL_INDEXLIMIT);
  if (params.BlobBlockSize < kMinBlobBlockSize) Raise(KORVEL_BLOBLIMIT);
  // Fields go before indexes because index key sizes are computed from each field's shape, which
  // is right only once Size and Scale have been normalized here.
  ValidateFieldDescs(params.Fields, true);
  std::vector<TIndexDescriptor> indexes(params.Indexes.begin(), params.Indexes.end());
  ValidateIndexDescs(indexes, params.SecondaryCount, params.Fields, params.RecordOrderPrimary);
  // The index checks work on a vector copy, so the cleaned names, recounted fields and key lengths
  // have to be copied back for the caller to see them.
  std::copy(indexes.begin(), indexes.end(), params.Indexes.begin());
}

// Offsets are handed out in list order from the end of the record prefix. Each stored field takes
// its physical size plus one byte: with physical sizes 4 and 8, the first field lies at
// kRecordPrefixSize, the second 5 bytes further, and a third would start 14 bytes after the
// prefix. With assignOffsets false the sizes are still set but existing offsets stay as they are.
void TDataCursor::ValidateFieldDescs(std::vector<TFieldDescriptor>& fields, bool assignOffsets) const {
  uint32_t offset = kRecordPrefixSize;
  for (size_t i = 0; i < fields.size(); ++i) {
    TFieldDescriptor& field = fields[i];
    const std::string name(platform::TrimText(field.Name));
    if (!StartsLikeIdentifier(name) || name.size() > kMaxFieldNameLength) {
      RaiseField(KORVEL_INVALIDFIELDNAME, name);
    }
    field.Name = name;
    // Comparing with earlier fields alone covers every pair once, and their names are already
    // trimmed by then. ASCII case is ignored, so "Id" and "ID" clash. Field numbers must be unique
    // too, since indexes refer to fields by number.
    for (size_t j = 0; j < i; ++j) {
      if (platform::GbkSameTextIgnoreAsciiCase(fields[j].Name, name)) RaiseField(KORVEL_INVALIDFIELDNAME, name);
      if (fields[j].FieldNo == field.FieldNo) RaiseField(KORVEL_INVALIDFLDTYPE, name);
    }
    if (field.FieldType == 0) RaiseField(KORVEL_INVALIDFLDTYPE, name);
    if (DeclaresSize(field.FieldType)) {
      if (field.Size > kMaxDeclaredSize) RaiseField(KORVEL_INVALIDFLDTYPE, name);
    } else {
      field.Size = 0;
    }
    for (const std::string* text : {&field.DefaultValue, &field.MinValue, &field.MaxValue}) {
      if (!IsValidFieldValueText(*text, field.FieldType)) RaiseField(KORVEL_INVALIDVCHKSTRUCT, name);
    }
    if (field.FieldType != edtBCD) field.Scale = 0;
    // The shape is taken only after Size and Scale have been reset for types that do not use them;
    // taken earlier, a stray value could change the physical size.
    FieldKeyShape shape = field.KeyShape();
    SetFieldPhysicalSize(shape);
    field.PhysicalSize = shape.physicalSize;
    field.PhysicalScale = field.Scale;
    if (!statementResult_) field.Computed = 0;
    // A computed field occupies no room in the record, so it gets no offset and does not move the
    // fields after it. Only a statement result can reach this with the flag set, as it was just
    // cleared for other tables.
    if (field.Computed != 0) continue;
    if (assignOffsets) {
      // An auto-increment field shares the record identifier's place in the record prefix. It
      // therefore leaves the running offset alone, and the next field starts where this one would
      // have.
      field.Offset = static_cast<uint16_t>(field.IsAutoIncrement() ? kRecordOffIdentifier : offset);
    }
    if (!field.IsAutoIncrement()) offset += field.PhysicalSize + 1u;
  }
}

// The vector must hold entries 0 to secondaryCount as well as the one at kTextIndex. The fields
// must already have passed ValidateFieldDescs, because key lengths are derived from their shapes.
void TDataCursor::ValidateIndexDescs(std::vector<TIndexDescriptor>& indexes, uint8_t secondaryCount,
                                     const std::vector<TFieldDescriptor>& fields, bool recordOrderPrimary) const {
  if (secondaryCount > kMaxSecondaryIndexes) Raise(KORVEL_INDEXLIMIT);
  const auto findField = [&](uint16_t number) -> const TFieldDescriptor* {
    for (const TFieldDescriptor& field : fields) {
      if (field.FieldNo == number) return &field;
    }
    return nullptr;
  };
  for (int i = 0; i <= secondaryCount; ++i) {
    TIndexDescriptor& index = indexes[static_cast<size_t>(i)];
    if (i == kPrimaryIndex) {
      index.Name.clear();
      index.Unique = true;
    } else {
      const std::string name(platform::TrimText(index.Name));
      if (!StartsLikeIdentifier(platform::GbkUpperAscii(name)) || name.size() > kMaxIndexNameLength) {
        RaiseIndex(KORVEL_INVALIDINDEXNAME, name);
      }
      index.Name = name;
      // Starting at 1 leaves out the primary index, whose name is empty.
      for (int j = 1; j < i; ++j) {
        if (platform::GbkSameTextIgnoreAsciiCase(indexes[static_cast<size_t>(j)].Name, name)) {
          RaiseIndex(KORVEL_INDEXEXISTS, name);
        }
      }
    }
    const std::string context = IndexContext(i, index);
    if (index.FieldCount > kMaxIndexKeyFields) RaiseIndex(KORVEL_INDEXLIMIT, context);
    int keyFields = 0;
    // A key that need not be unique also carries the record identifier, and its size counts toward
    // the limit. For a unique index over fields with key sizes 4 and 10 the sum is 5 + 11 = 16; a
    // non-unique one adds kRecordIdentifierKeySize to that.
    int keySize = index.Unique ? 0 : kRecordIdentifierKeySize;
    bool ended = false;
    for (int k = 0; k < kMaxIndexKeyFields; ++k) {
      const uint16_t number = index.FieldNumbers[static_cast<size_t>(k)];
      // The first zero ends the key list, and a later number is an error rather than being
      // skipped: 3, 0, 5 is refused at the 5. The scan covers all slots regardless of the given
      // FieldCount, which is replaced below by the number of fields found.
      if (number == 0) {
        ended = true;
        continue;
      }
      if (ended) RaiseErrorWithContext(KORVEL_INVALIDIDXDESC, ErrorContext{.database = GetDatabaseLocation(),
                                                                            .table = tableName_,
                                                                            .field = std::to_string(number),
                                                                            .index = context});
      const TFieldDescriptor* field = findField(number);
      if (field == nullptr) {
        // With a record-order primary, an unknown field number ends the key list instead of
        // failing. If it is the first number, no key fields are counted and the key length becomes
        // 0, which the check below accepts for this index alone.
        if (i == kPrimaryIndex && recordOrderPrimary) break;
        RaiseErrorWithContext(KORVEL_INVALIDIDXDESC, ErrorContext{.database = GetDatabaseLocation(),
                                                                  .table = tableName_,
                                                                  .field = std::to_string(number),
                                                                  .index = context});
      }
      if (field->FieldType == edtBlob) {
        RaiseErrorWithContext(KORVEL_SEARCHCOLREQD, ErrorContext{.database = GetDatabaseLocation(),
                                                                 .table = tableName_,
                                                                 .field = field->Name,
                                                                 .index = context});
      }
      keySize += FieldKeySize(field->KeyShape()) + 1;
      ++keyFields;
    }
    // A primary index without key fields leaves the table in record order; a secondary
    // index without them has nothing to order by, whatever its suffix.
    if (keyFields == 0) keySize = 0;
    if ((keySize == 0 && (i != kPrimaryIndex || !recordOrderPrimary)) || keySize > kMaxNewKeySize) {
      RaiseIndex(KORVEL_INVALIDKEY, context);
    }
    index.KeyLength = static_cast<uint16_t>(keySize);
    index.FieldCount = static_cast<uint8_t>(keyFields);
    // Page numbers the caller's descriptor may carry, for instance when it was taken from an
    // existing table, mean nothing in a new index, so they are cleared.
    index.RootPage = 0;
    index.FreePageHead = 0;
    index.ParameterPage = 0;
  }
  // The text index lies outside the loop above and follows other rules: its FieldCount is taken as
  // given, and memo blobs, refused as ordinary keys, are allowed beside strings. A FieldCount of 0
  // means no text index, and its key length is then left alone.
  TIndexDescriptor& text = indexes[kTextIndex];
  for (int k = 0; k < text.FieldCount && k < kMaxIndexKeyFields; ++k) {
    const uint16_t number = text.FieldNumbers[static_cast<size_t>(k)];
    const TFieldDescriptor* field = findField(number);
    if (field == nullptr) RaiseIndex(KORVEL_INVALIDIDXDESC, text.Name);
    if (field->FieldType != edtString && !(field->FieldType == edtBlob && field->SubType == edsMemo)) {
      RaiseIndex(KORVEL_SEARCHCOLREQD, text.Name);
    }
  }
  if (text.FieldCount > 0) text.KeyLength = kTextIndexKeySize;
}

// --- Creation, deletion, renaming, emptying ---

void TDataCursor::CreateTable(const TTableCreateParams& given) {
  // The cursor must be closed on entry and is closed again on return, whether creation succeeds or
  // fails; it is open in between only so that the text index settings can be written.
  RequireClosed();
  RequireExclusive();
  RequireWritable();
  TTableCreateParams params = given;
  ValidateTableDefinition(params, 0);
  if (!params.Overwrite && directory_.TableExists(tableName_, inMemory_)) Raise(KORVEL_TABLEEXISTS);

  TTableDefinition definition;
  definition.LanguageId = params.LanguageId;
  definition.SortId = params.SortId;
  definition.UserMajor = params.UserMajor;
  definition.UserMinor = params.UserMinor;
  definition.Encrypted = params.Encrypted;
  // The password is trimmed just as it was for the length check, so the stored form is the one
  // that was validated. A password given for an unencrypted table is dropped.
  definition.Password = params.Encrypted ? std::string(platform::TrimText(params.Password)) : std::string();
  definition.Description = params.Description;
  definition.BlobBlockSize = params.BlobBlockSize;
  definition.Fields = params.Fields;
  definition.PrimaryIndex = params.Indexes[kPrimaryIndex];
  for (int i = 1; i <= params.SecondaryCount; ++i) definition.SecondaryIndexes.push_back(params.Indexes[i]);
  definition.TextIndex = params.Indexes[kTextIndex];

  TDataTable* table = nullptr;
  CheckResult(directory_.CreateTable(tableName_, inMemory_, temporary_, definition, table));
  table_ = table;
  // Set before anything that can raise, so that the Close in the handler deals with an open
  // cursor.
  open_ = true;
  try {
    if (IsRemote()) {
      CreateTableRemote(params);
      Close(0);
      return;
    }
    recordOrder_.SetLanguage(params.LanguageId, params.SortId);
    std::vector<std::string> stopWords;
    CharSet256 include, space;
    GetTextIndexDefaults(stopWords, include, space);
    // An explicit flag lets an empty stop word list replace the defaults. The character sets have
    // no such flag: an empty set means the default is kept, so a caller cannot ask for no
    // characters at all.
    if (params.HasStopWords) stopWords = params.StopWords;
    if (params.IncludeChars.any()) include = params.IncludeChars;
    if (params.SpaceChars.any()) space = params.SpaceChars;
    // The space set comes before the include set here, the reverse of GetTextIndexDefaults. Both
    // have the same type, so the compiler would not notice a swap.
    SetTextIndexParams(&stopWords, space, include);
  } catch (...) {
    Close(0);
    throw;
  }
  Close(0);
}

void TDataCursor::DeleteTable() {
  RequireClosed();
  // The header is read for its checks and then discarded: a missing local table raises here, and
  // an encrypted one requires its password before anything is deleted. RequireClosed must come
  // first, since an open cursor's header is returned without the password test.
  GetDataHeader();
  if (IsRemote()) {
    SendTableNameRequest(REQUEST_DELETETABLE, {});
    return;
  }
  CheckResult(directory_.DeleteTable(tableName_, inMemory_));
}

void TDataCursor::RenameTable(std::string_view newName) {
  RequireClosed();
  // As in DeleteTable, the call is made for the existence and password checks, not for the header
  // itself.
  GetDataHeader();
  if (IsRemote()) {
    SendTableNameRequest(REQUEST_RENAMETABLE, newName);
    return;
  }
  CheckResult(directory_.RenameTable(tableName_, newName, false, inMemory_));
}

void TDataCursor::EmptyTable() {
  RequireExclusive();
  RequireWritable();
  if (!open_) Raise(KORVEL_NOTINITIALIZED);
  if (IsRemote()) {
    BeginRemoteRequest(REQUEST_EMPTYTABLE);
    WriteRemoteId();
    ReadStateReply(RunRemoteRequest());
    return;
  }
  FreeAllBlobs(true);
  // Owed keys refer to slots that are about to vanish. OweDeletedKeysFrom keeps an earlier start,
  // so if keys were owed from slot 40 and that survived the emptying, new records in slots 1 to 39
  // would never get their deleted-slot keys.
  ForgetOwedKeys();
  // A table that keeps its writes in the cache is emptied without a flush; for others the headers
  // are written through to disk at once.
  if (KeepsWritesInCache()) {
    table_->Empty(true);
  } else {
    table_->Empty();
    table_->FlushBuffers({.DataHeader = true, .IndexHeader = true, .BlobHeader = true, .ToDisk = true});
  }
  RememberChangeCounters();
  RecomputeView();
  SetToBeginOfEmptied();
}

// --- Header properties ---

TDataHeader TDataCursor::GetDataHeader() {
  if (open_) return DataFile().Header();
  if (IsRemote()) return GetDataHeaderRemote();
  TFileHandler file;
  file.Path = TableFileName(directory_.Folder(), tableName_, kDataFileExt);
  file.InMemory = inMemory_;
  if (!file.Exists()) Raise(KORVEL_OSENOENT);
  uint8_t image[kDataHeaderSize] = {};
  file.Open();
  try {
    file.Read(0, image, kDataHeaderSize, true);
  } catch (...) {
    file.Close();
    throw;
  }
  // Closed before the password loop, so the file is not held open while the handler runs.
  file.Close();
  TDataHeader header = TDataHeader::LoadFromImage(image);
  if (header.Encrypted != 0) {
    std::string password = header.Password;
    // The password held in the header must pass through the cipher before it can be compared with
    // those the session knows.
    EncipherBlock(reinterpret_cast<uint8_t*>(password.data()), static_cast<uint32_t>(password.size()),
                  kHeaderSeedPair);
    TDataSession& session = directory_.Session();
    while (!session.HasPassword(password)) {
      const uint64_t version = session.PasswordListVersion();
      // The handler may be called repeatedly, but each round must change the session's password
      // list. If the list version stays the same, another try would compare the same passwords
      // again, so the loop gives up instead of running forever.
      if (!CallPasswordHandler() || session.PasswordListVersion() == version) Raise(KORVEL_NOTSUFFTABLERIGHTS);
    }
  }
  return header;
}

int32_t TDataCursor::GetLastAutoInc() { return static_cast<int32_t>(GetDataHeader().LastRecordId); }

uint16_t TDataCursor::GetBlobBlockSize() {
  if (open_) return static_cast<uint16_t>(DataFile().BlobBlockSize());
  return static_cast<uint16_t>(GetDataHeader().BlobBlockSize);
}

// While open, the language comes from the cursor's own record order; while closed it takes a
// header read, with the errors and password request that may bring.
uint16_t TDataCursor::GetLanguageId() { return open_ ? recordOrder_.LanguageId() : GetDataHeader().LanguageId; }

uint16_t TDataCursor::GetSortId() { return open_ ? recordOrder_.SortId() : GetDataHeader().SortId; }

uint16_t TDataCursor::GetUserMajorVersion() { return GetDataHeader().UserMajor; }

uint16_t TDataCursor::GetUserMinorVersion() { return GetDataHeader().UserMinor; }

// Works only on an open table. A password is validated just when the table is encrypted, while an
// overlong description is cut to kMaxFieldTextLength bytes rather than refused. The change is
// marked but not flushed here.
void TDataCursor::SetHeaderProperties(std::string_view password, std::string_view description, uint16_t userMinor,
                                      uint16_t userMajor, int32_t lastAutoInc) {
  if (!open_) Raise(KORVEL_NOTINITIALIZED);
  if (DataFile().Encrypted()) {
    const std::string_view trimmed = platform::TrimText(password);
    if (trimmed.empty() || trimmed.size() > kMaxPasswordLength) Raise(KORVEL_INVALIDPASSWORD);
  }
  if (description.size() > kMaxFieldTextLength) description = description.substr(0, kMaxFieldTextLength);
  DataFile().SetTableInfo(password, description, userMajor, userMinor, static_cast<uint32_t>(lastAutoInc));
  DataFile().MarkChanged();
}

}  // namespace korvel
