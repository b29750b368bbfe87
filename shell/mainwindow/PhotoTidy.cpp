/*
 * Runs over the rows of one table and replaces each photo that decodes with a stretched copy. The
 * menu command checks the user and the photo item, then TidyPhotos takes each photo from the field
 * to a source file, through StretchPhoto to a target file, and from there back into the field.
 * Both working files are reused for every row, so a step may run only when the one before it
 * succeeded. Rows are posted one at a time, and an error ends the run without undoing earlier
 * ones.
 */
#include "shell/mainwindow/PhotoTidy.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>

#include "platform/access/SqlQuoting.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/dialogs/DialogService.h"
#include "platform/documents/JpegFile.h"
#include "platform/errors/RefusalText.h"
#include "platform/files/ShownPath.h"
#include "platform/files/WholeFile.h"
#include "platform/files/WinPath.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/mainwindow/MainMenuActions.h"
#include "shell/security/Ut_sec_security.h"

namespace shell {

namespace {

// The picture stretched over the target size, each target pixel taking the source
// pixel under its centre.
platform::RgbImage Stretch(const platform::RgbImage& source, int width, int height) {
  // Three bytes per pixel, row after row without padding; the index calculations below rely on
  // this layout.
  platform::RgbImage target{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  for (int y = 0; y < height; ++y) {
    // The centre of target row y is (2y + 1) / (2 * height) of the way down. With 800 source rows
    // and 400 target rows, y = 0 takes row 1 and y = 399 takes row 799. As 2y + 1 stays below 2 *
    // height, the result never reaches source.height. The 64-bit product keeps large pictures from
    // overflowing.
    const int sy = static_cast<int>((static_cast<int64_t>(y) * 2 + 1) * source.height / (2 * height));
    for (int x = 0; x < width; ++x) {
      const int sx = static_cast<int>((static_cast<int64_t>(x) * 2 + 1) * source.width / (2 * width));
      const uint8_t* from = &source.pixels[(static_cast<size_t>(sy) * source.width + sx) * 3];
      uint8_t* to = &target.pixels[(static_cast<size_t>(y) * width + x) * 3];
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
    }
  }
  return target;
}

// A folder for the run's working files, mode 0700, removed with the object.
class PrivateFolder {
 public:
  PrivateFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "phototidy.XXXXXX").string();
    // mkdtemp creates the folder and writes its final name over the X's in pattern, so the path is
    // taken from there afterwards. If it fails, the constructor throws and the destructor does not
    // run.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error(platform::Gbk("无法建立临时文件夹"));
    path_ = pattern;
  }
  ~PrivateFolder() {
    std::error_code ignored;
    // The overload with an error code is used because a destructor must not throw while another
    // error is being passed up.
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the same folder a second time, possibly while the other object still uses
  // it.
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  std::string File(const char* name) const { return platform::LinuxPathToWin(path_ + "/" + name); }

 private:
  std::string path_;
};

std::string ToText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

bool StretchPhoto(const std::string& sourceFile, const std::string& targetFile) {
  std::string bytes;
  if (!platform::ReadWholeFile(sourceFile, bytes)) return false;
  platform::RgbImage image;
  if (!platform::DecodeJpeg(std::vector<uint8_t>(bytes.begin(), bytes.end()), image)) return false;
  const std::vector<uint8_t> encoded =
      platform::EncodeJpeg(Stretch(image, kPhotoWidth, kPhotoHeight), platform::kDefaultJpegQuality);
  return !encoded.empty() && platform::ReplaceWholeFile(targetFile, ToText(encoded));
}

PhotoTidyResult TidyPhotos(platform::access::TADOConnection* connection, const CSpecialField& photo,
                           const std::function<void(int recordNumber)>& progress) {
  // Declared before the query and the loop, so the folder is removed on every way out, including
  // an exception.
  PrivateFolder folder;
  const std::string source = folder.File("ImageStretcha.jpg");
  const std::string target = folder.File("ImageStretchb.jpg");
  platform::access::TADOQuery query;
  query.SetConnection(connection);
  // The codes come from the data dictionary. The set code, quoted, can only name a
  // table; the item code is looked up among its columns, so a code that names none
  // fails as a missing field rather than reading as a text constant.
  query.SQL().Add("Select * from " + platform::access::QuoteIdentifier(photo.SetCode));
  query.Open();
  // Looked up once before the loop, so a missing column fails before any row has been changed.
  platform::TField* field = query.FieldByName(photo.FieldCode);
  PhotoTidyResult result;
  for (query.First(); !query.Eof(); query.Next()) {
    // Counts rows with an empty photo too, so rows can be greater than tidied plus the number of
    // undecodable entries.
    ++result.rows;
    if (!field->IsNull()) {
      // The && matters: if the source file could not be replaced, it might still hold the previous
      // row's photo, which must not be stretched into this row.
      if (platform::ReplaceWholeFile(source, ToText(field->AsBytes())) && StretchPhoto(source, target)) {
        std::string stretched;
        if (!platform::ReadWholeFile(target, stretched))
          throw std::runtime_error(platform::Gbk("无法读取") + platform::ShownPath(target));
        // Editing starts only after the new bytes are in memory, so a failed read leaves the row
        // untouched.
        query.Edit();
        field->SetAsBytes(std::vector<uint8_t>(stretched.begin(), stretched.end()));
        query.Post();
        ++result.tidied;
      } else {
        result.undecodable.push_back(query.RecNo());
      }
    }
    // An empty function is allowed and means no progress reports; calling it would throw.
    if (progress) progress(query.RecNo());
  }
  query.Close();
  return result;
}

void RunPhotoTidy(const CSecurity& security, const std::function<void(int recordNumber)>& progress) {
  if (!IsLoginSA(security)) {
    platform::Dialogs().ShowMessage(platform::Gbk("只有用SA登录，才有权限执行本功能"));
    return;
  }
  const CSpecialField& photo = gGlobalVariant->SpecialFields[6];
  if (photo.SetCode.empty() || photo.FieldCode.empty()) {
    platform::Dialogs().ShowMessage(platform::Gbk("当前子系统没有照片信息项，没有可整理的照片。"));
    return;
  }
  PhotoTidyResult result;
  try {
    // The result is assigned only when the whole run returns, so after an error no list of skipped
    // photos is shown.
    result = TidyPhotos(gDatConnection, photo, progress);
  } catch (const std::exception& error) {
    platform::Dialogs().ReportError(platform::RefusalText(platform::Gbk("照片整理"), error));
    return;
  }
  if (!result.undecodable.empty()) {
    std::string numbers;
    // The separator goes before every number but the first: records 3 and 17 give "3, 17".
    for (int recordNumber : result.undecodable) numbers += (numbers.empty() ? "" : ", ") + std::to_string(recordNumber);
    platform::Dialogs().ShowMessage(platform::Gbk("以下记录的照片不是完整的JPEG图像，未作整理，保持原样：") + numbers);
  }
  platform::Dialogs().ShowMessage(platform::Gbk("照片整理完成"));
}

}  // namespace shell
