// A remote cursor's restructure: the new definition goes to the server, which changes
// its table and meanwhile calls back with its progress (kind 7) and with each value
// or record it cannot carry over (kind 8), answered from the cursor's hooks.

#include <vector>

#include "engine/storage/RemoteRequestCodes.h"
#include "engine/storage/TDataCursor.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TTableRestructureParams.h"

namespace korvel {
namespace {

// The first server version that takes the text index and its parameters.
constexpr int64_t kTextIndexServerVersion = 30400;

// A character set as the text of its members in ascending order.
std::string CharSetText(const CharSet256& set) {
  std::string text;
  for (size_t c = 0; c < set.size(); ++c) {
    if (set.test(c)) text.push_back(static_cast<char>(c));
  }
  return text;
}

}  // namespace

// The definition's encryption, texts, fields and indexes, as a creation sends them.
void TDataCursor::WriteRemoteDefinition(const TTableCreateParams& definition) {
  TRemoteFrame& request = RemoteRequest();
  request.WriteNumber<uint8_t>(definition.Encrypted ? 1 : 0);
  request.WriteText(definition.Password);
  request.WriteText(definition.Description);
  request.WriteNumber<uint16_t>(definition.BlobBlockSize);
  request.WriteNumber<uint16_t>(static_cast<uint16_t>(definition.Fields.size()));
  uint8_t field[kFieldDescriptorSize];
  for (const TFieldDescriptor& descriptor : definition.Fields) {
    descriptor.SaveToImage(field);
    request.WriteField(field, sizeof field);
  }
  request.WriteNumber<uint8_t>(definition.SecondaryCount);
  uint8_t index[kIndexDescriptorSize];
  for (size_t i = 0; i <= definition.SecondaryCount; ++i) {
    WriteIndexDescriptor(definition.Indexes[i], index);
    request.WriteField(index, sizeof index);
  }
  if (Session().ServerVersion() < kTextIndexServerVersion) return;
  WriteIndexDescriptor(definition.Indexes[kTextIndex], index);
  request.WriteField(index, sizeof index);
  request.WriteNumber<int32_t>(definition.HasStopWords ? static_cast<int32_t>(definition.StopWords.size()) : -1);
  if (definition.HasStopWords) {
    for (const std::string& word : definition.StopWords) request.WriteText(word);
  }
  request.WriteText(CharSetText(definition.SpaceChars));
  request.WriteText(CharSetText(definition.IncludeChars));
}

void TDataCursor::SendRestructure(const TTableRestructureParams& params) {
  const TTableCreateParams& definition = params.Definition;
  BeginRemoteRequest(REQUEST_RESTRUCTURETABLE);
  WriteRemoteId();
  TRemoteFrame& request = RemoteRequest();
  request.WriteText(tableName_);
  request.WriteNumber<uint8_t>(inMemory_ ? 1 : 0);
  request.WriteNumber<uint16_t>(definition.LanguageId);
  request.WriteNumber<uint16_t>(definition.SortId);
  request.WriteNumber<uint16_t>(definition.UserMinor);
  request.WriteNumber<uint16_t>(definition.UserMajor);
  WriteRemoteDefinition(definition);
  request.WriteNumber<uint8_t>(definition.RecordOrderPrimary ? 1 : 0);
  request.WriteNumber<int32_t>(params.LastAutoInc);
  request.WriteNumber<uint8_t>(params.NoBackup ? 1 : 0);
  request.WriteNumber<uint8_t>(params.ServerOptions[0]);
  request.WriteNumber<uint8_t>(params.ServerOptions[1]);
  RunRemoteRequest();
}

}  // namespace korvel
