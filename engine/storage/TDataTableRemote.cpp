// A remote table keeps no files of its own: its header values come from the replies
// of the server that holds the files.

#include <vector>

#include "engine/base/EKORVELEngineError.h"
#include "engine/base/EngineErrors.h"
#include "engine/storage/BlobFileLayout.h"
#include "engine/storage/RemoteFrame.h"
#include "engine/storage/TDataTable.h"
#include "engine/storage/TDataSession.h"
#include "engine/storage/TOpenTableBlobFile.h"
#include "engine/storage/TOpenTableDataFile.h"
#include "engine/storage/TOpenTableIndexFile.h"
#include "engine/storage/TPage.h"

namespace korvel {
namespace {

// The first server version whose open reply says whether the table is read-only.
constexpr int64_t kReadOnlyFlagServerVersion = 30800;

[[noreturn]] void RaiseBadTableBlock() { RaiseErrorWithContext(KORVEL_UNCOMPRESS, ErrorContext{}); }

// Runs a local open's check of received header values: a header it refuses is a
// reply that cannot be read.
template <typename Check>
void RequireSound(Check check) {
  try {
    check();
  } catch (const EKORVELEngineError&) {
    RaiseBadTableBlock();
  }
}

}  // namespace

void TDataTable::ReadOpenReply(TRemoteFrame& reply) {
  const bool readOnlyFlag = Session().ServerVersion() >= kReadOnlyFlagServerVersion && reply.ReadNumber<uint8_t>() != 0;
  readOnlyAttribute_ = reply.ReadNumber<uint8_t>() != 0;
  readOnly_ = readOnlyFlag || readOnlyAttribute_;

  uint8_t image[kDataHeaderSize];
  reply.ReadFixed(image, sizeof image);
  const TDataHeader header = TDataHeader::LoadFromImage(image);
  if (header.FieldCount > kMaxFields || header.BlobFieldCount > kMaxBlobFields) RaiseBadTableBlock();
  // Each descriptor is a field of its own: the count is bounded by what arrived.
  if (size_t{header.FieldCount} * (4 + kFieldDescriptorSize) > reply.Remaining()) RaiseBadTableBlock();
  std::vector<TFieldDescriptor> descriptors;
  descriptors.reserve(header.FieldCount);
  uint8_t descriptorImage[kFieldDescriptorSize];
  for (uint16_t i = 0; i < header.FieldCount; ++i) {
    reply.ReadFixed(descriptorImage, sizeof descriptorImage);
    descriptors.push_back(TFieldDescriptor::LoadFromImage(descriptorImage));
  }
  TDataFile& data = static_cast<TOpenTableDataFile&>(*dataFile_).File();
  data.TakeRemoteHeader(header, std::move(descriptors));
  RequireSound([&] { data.VerifyDescriptors(); });

  uint8_t page[kIndexPageSize];
  reply.ReadFixed(page, sizeof page);
  TIndexFile& index = static_cast<TOpenTableIndexFile&>(*indexFile_).File();
  index.Header.TakeImage(page);
  RequireSound([&] { index.Header.VerifyHeader(dataFile_->FieldCatalog()); });

  TBlobHeader::Bytes blobHeader;
  reply.ReadFixed(blobHeader.data(), blobHeader.size());
  static_cast<TOpenTableBlobFile&>(*blobFile_).File().TakeRemoteHeader(blobHeader);
}

void TDataTable::ReadCountsReply(TRemoteFrame& reply) {
  const int32_t slotCount = reply.ReadNumber<int32_t>();
  const uint32_t lastAutoInc = reply.ReadNumber<uint32_t>();
  double lastUpdate = 0;
  reply.ReadFixed(&lastUpdate, sizeof lastUpdate);
  const int32_t recordCount = reply.ReadNumber<int32_t>();
  static_cast<TOpenTableDataFile&>(*dataFile_).File().SetRemoteCounts(slotCount, lastAutoInc, lastUpdate);
  static_cast<TOpenTableIndexFile&>(*indexFile_).File().Header.SetRecordCount(recordCount);
}

}  // namespace korvel
