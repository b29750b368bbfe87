#pragma once
// The photo tidy of the information-management program: every photo stored in the
// current subsystem database (the column of the data dictionary's photo item) is
// re-encoded as a 315 × 400 JPEG, stretched without keeping its proportions. Only SA may
// run it. Each photo passes through two working files in a folder made for the run,
// readable by this user alone and removed afterwards, so nobody else can put a file or
// link in their place. A photo that does not decode keeps its bytes and is named at
// the end.

#include <functional>
#include <string>
#include <vector>

namespace platform::access {
class TADOConnection;
}

namespace shell {

class CSecurity;
struct CSpecialField;

constexpr int kPhotoWidth = 315;
constexpr int kPhotoHeight = 400;

// Re-encodes one JPEG file (Windows-form paths): decoded, stretched over 315 × 400
// pixels at 24 bits and encoded at the encoder's default quality. False, and the target
// not written, when the source cannot be read or decoded or the target not written.
bool StretchPhoto(const std::string& sourceFile, const std::string& targetFile);

struct PhotoTidyResult {
  int rows = 0;                  // rows visited
  int tidied = 0;                // photos replaced
  std::vector<int> undecodable;  // record numbers of photos left as they were
};

// Runs the tidy over the photo column `photo` (item code and set code) of the database
// on `connection`; `progress` is told each row's record number after the row. The query
// and the posting raise their errors; the rows posted before stay tidied.
PhotoTidyResult TidyPhotos(platform::access::TADOConnection* connection, const CSpecialField& photo,
                           const std::function<void(int recordNumber)>& progress);

// The menu command: refuses a user other than SA ("只有用SA登录，才有权限执行本功能"),
// otherwise tidies the photo column of the global-variant object on gDatConnection,
// names the photos left as they were in one message, and ends with "照片整理完成".
void RunPhotoTidy(const CSecurity& security, const std::function<void(int recordNumber)>& progress);

}  // namespace shell
