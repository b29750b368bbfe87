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

void TDataCursor::CreateTableRemote(const TTableCreateParams& params) {
  const bool withTextIndex = Session().ServerVersion() >= kTextIndexServerVersion;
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
  request.WriteNumber<uint8_t>(params.Encrypted ? 1 : 0);
  request.WriteText(params.Password);
  request.WriteText(params.Description);
  request.WriteNumber<uint16_t>(params.BlobBlockSize);
  request.WriteNumber<uint16_t>(static_cast<uint16_t>(params.Fields.size()));
  uint8_t image[kFieldDescriptorSize];
  for (const TFieldDescriptor& field : params.Fields) {
    field.SaveToImage(image);
    request.WriteField(image, sizeof image);
  }
  request.WriteNumber<uint8_t>(params.SecondaryCount);
  for (int i = 0; i <= params.SecondaryCount; ++i) WriteIndexImage(request, params.Indexes[i]);
  if (withTextIndex) {
    WriteIndexImage(request, params.Indexes[kTextIndex]);
    request.WriteNumber<int32_t>(params.HasStopWords ? static_cast<int32_t>(params.StopWords.size()) : -1);
    if (params.HasStopWords) {
      for (const std::string& word : params.StopWords) request.WriteText(word);
    }
    request.WriteText(CharSetToString(params.SpaceChars));
    request.WriteText(CharSetToString(params.IncludeChars));
  }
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
