// A remote cursor's table requests: creating, deleting, renaming and emptying a
// table, its data header, the auto-increment switch and the full-text parameters.

#include "engine/base/EngineErrors.h"
#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataHeader.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TTableCreateParams.h"

namespace korvel {
namespace {

// The first server version that knows the full-text index's parameters.
constexpr int64_t kTextIndexServerVersion = 30400;
constexpr size_t kCharSetMembers = 256;

void WriteIndexImage(TRemoteFrame& request, const TIndexDescriptor& descriptor) {
  uint8_t image[kIndexDescriptorSize];
  WriteIndexDescriptor(descriptor, image);
  request.WriteField(image, sizeof image);
}

}  // namespace

// The definition's encryption, texts, fields and indexes, as a creation and a
// restructure send them.
void TDataCursor::WriteRemoteDefinition(const TTableCreateParams& definition) {
  TRemoteFrame& request = RemoteRequest();
  request.WriteNumber<uint8_t>(definition.Encrypted ? 1 : 0);
  request.WriteText(definition.Password);
  request.WriteText(definition.Description);
  request.WriteNumber<uint16_t>(definition.BlobBlockSize);
  request.WriteNumber<uint16_t>(static_cast<uint16_t>(definition.Fields.size()));
  uint8_t image[kFieldDescriptorSize];
  for (const TFieldDescriptor& field : definition.Fields) {
    field.SaveToImage(image);
    request.WriteField(image, sizeof image);
  }
  request.WriteNumber<uint8_t>(definition.SecondaryCount);
  for (int i = 0; i <= definition.SecondaryCount; ++i) WriteIndexImage(request, definition.Indexes[i]);
  if (Session().ServerVersion() < kTextIndexServerVersion) return;
  WriteIndexImage(request, definition.Indexes[kTextIndex]);
  request.WriteNumber<int32_t>(definition.HasStopWords ? static_cast<int32_t>(definition.StopWords.size()) : -1);
  if (definition.HasStopWords) {
    for (const std::string& word : definition.StopWords) request.WriteText(word);
  }
  request.WriteText(CharSetToString(definition.SpaceChars));
  request.WriteText(CharSetToString(definition.IncludeChars));
}

void TDataCursor::CreateTableRemote(const TTableCreateParams& params) {
  BeginRemoteRequest(REQUEST_CREATETABLE);
  TRemoteFrame& request = RemoteRequest();
  WriteRemoteId();
  request.WriteText(tableName_);
  request.WriteNumber<uint8_t>(inMemory_ ? 1 : 0);
  request.WriteNumber<uint8_t>(temporary_ ? 1 : 0);
  request.WriteNumber<uint16_t>(params.LanguageId);
  request.WriteNumber<uint16_t>(params.SortId);
  request.WriteNumber<uint16_t>(params.UserMajor);
  request.WriteNumber<uint16_t>(params.UserMinor);
  WriteRemoteDefinition(params);
  request.WriteNumber<uint8_t>(params.RecordOrderPrimary ? 1 : 0);
  request.WriteNumber<uint8_t>(params.Overwrite ? 1 : 0);
  RunRemoteRequest();
}

// Deleting and renaming name the table: the cursor is closed.
void TDataCursor::SendTableNameRequest(uint16_t code, std::string_view newName) {
  BeginRemoteRequest(code);
  TRemoteFrame& request = RemoteRequest();
  WriteRemoteId();
  request.WriteText(tableName_);
  request.WriteNumber<uint8_t>(inMemory_ ? 1 : 0);
  if (code == REQUEST_RENAMETABLE) request.WriteText(newName);
  RunRemoteRequest();
}

// The server asks for the password of an encrypted table through the callbacks.
TDataHeader TDataCursor::GetDataHeaderRemote() {
  SendTableNameRequest(REQUEST_GETDATAHEADER, {});
  uint8_t image[kDataHeaderSize];
  Session().Reply().ReadFixed(image, sizeof image);
  return TDataHeader::LoadFromImage(image);
}

// Older servers keep no parameters: the defaults hold.
void TDataCursor::ReadTextIndexParamsRemote() {
  stopWords_.languageId = LanguageId();
  stopWords_.sortId = SortId();
  stopWords_.Clear();
  spaceChars_.reset();
  includeChars_.reset();
  if (Session().ServerVersion() < kTextIndexServerVersion) {
    std::vector<std::string> words;
    GetTextIndexDefaults(words, includeChars_, spaceChars_);
    for (const std::string& word : words) stopWords_.Add(word);
    return;
  }
  BeginRemoteRequest(REQUEST_TEXTINDEXPARAMS);
  WriteRemoteId();
  TRemoteFrame& reply = RunRemoteRequest();
  const uint32_t count = reply.ReadNumber<uint32_t>();
  // Each word is a field of at least its length word.
  if (size_t{count} * 4 > reply.Remaining()) RaiseErrorWithContext(KORVEL_UNCOMPRESS, ErrorContext{});
  for (uint32_t i = 0; i < count; ++i) stopWords_.Add(reply.ReadText());
  // A set has at most 256 members.
  spaceChars_ = StringToCharSet(reply.ReadText(kCharSetMembers));
  includeChars_ = StringToCharSet(reply.ReadText(kCharSetMembers));
}

}  // namespace korvel
