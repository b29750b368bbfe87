// The photo tidy on a subsystem database made by the set-up step: photos of any size
// become 315 × 400, rows without a photo or with one that does not decode keep their
// bytes, the working files stay out of the shared temporary folder, and the photo
// item's codes can only name a column and a table.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/access/TADOConnection.h"
#include "platform/access/TADOQuery.h"
#include "platform/dataset/TField.h"
#include "platform/documents/JpegFile.h"
#include "platform/tests/ProgramWords.h"
#include "platform/text/Gbk.h"
#include "shell/Ut_globalvariant.h"
#include "shell/Ut_gvar.h"
#include "shell/databases/Ut_functions.h"
#include "shell/mainwindow/PhotoTidy.h"
#include "shell/security/Ut_sec_security.h"
#include "shell/tests/InstalledShell.h"

namespace shell {
namespace {

namespace fs = std::filesystem;
using platform::Gbk;
using testing::InstalledShell;

std::vector<uint8_t> Photo(int width, int height) {
  platform::RgbImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3)};
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>(i * 7);
  return platform::EncodeJpeg(image, 90);
}

class PhotoTidyTest : public ::testing::Test {
 protected:
  PhotoTidyTest() {
    shell.Start();
    EXPECT_TRUE(OpenAccessConnection(gDatConnection, shell.exeDir + "data\\TOVU_DAT01.mdb", "", ""));
    gDatConnection->Execute("CREATE TABLE A01 (A0000 VARCHAR(20), A0199 Image)");
    gGlobalVariant->SpecialFields[6] = CSpecialField{"A0199", "A01"};
    // The shared temporary folder of the run is one the test watches.
    fs::create_directories(shell.temp.Linux("shared"));
    const char* previous = ::getenv("TMPDIR");
    previousTmp_ = previous ? previous : "";
    hadTmp_ = previous != nullptr;
    ::setenv("TMPDIR", shell.temp.Linux("shared").c_str(), 1);
  }
  ~PhotoTidyTest() override {
    if (hadTmp_) {
      ::setenv("TMPDIR", previousTmp_.c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

  void AddRow(const std::string& id, const std::vector<uint8_t>* photo) {
    platform::access::TADOQuery query;
    query.SetConnection(gDatConnection);
    query.SQL().Add("Select * From A01");
    query.Open();
    query.Append();
    query.FieldByName("A0000")->SetAsString(id);
    if (photo != nullptr) query.FieldByName("A0199")->SetAsBytes(*photo);
    query.Post();
  }
  // The photos by row, in the table's order; an empty vector for none.
  std::vector<std::vector<uint8_t>> Photos() {
    platform::access::TADOQuery query;
    query.SetConnection(gDatConnection);
    query.SQL().Add("Select A0199 From A01");
    query.Open();
    std::vector<std::vector<uint8_t>> photos;
    for (query.First(); !query.Eof(); query.Next()) {
      photos.push_back(query.Fields(0)->IsNull() ? std::vector<uint8_t>() : query.Fields(0)->AsBytes());
    }
    return photos;
  }
  void LogIn(const std::string& name) {
    gSecurity->LoginName = name;
    gSecurity->LoginNameUpper = name;
  }
  std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (const platform::MessageRequest& m : shell.dialogs.Messages()) texts.push_back(m.text);
    return texts;
  }

  InstalledShell shell;
  std::string previousTmp_;
  bool hadTmp_ = false;
};

TEST_F(PhotoTidyTest, PhotosBecome315By400AndTheOthersStayAsTheyWere) {
  const std::vector<uint8_t> large = Photo(630, 800), small = Photo(100, 100);
  const std::vector<uint8_t> cut(large.begin(), large.begin() + large.size() / 2);
  const std::vector<uint8_t> notJpeg = {'G', 'I', 'F', '8', '9', 'a', 0, 1, 2};
  AddRow("1", &large);
  AddRow("2", nullptr);
  AddRow("3", &small);
  AddRow("4", &cut);
  AddRow("5", &notJpeg);
  LogIn("SA");
  std::vector<int> counted;
  RunPhotoTidy(*gSecurity, [&](int recordNumber) { counted.push_back(recordNumber); });
  EXPECT_EQ(counted, (std::vector<int>{1, 2, 3, 4, 5}));
  const std::vector<std::vector<uint8_t>> photos = Photos();
  ASSERT_EQ(photos.size(), 5u);
  for (size_t row : {0u, 2u}) {
    platform::RgbImage image;
    ASSERT_TRUE(platform::DecodeJpeg(photos[row], image)) << row;
    EXPECT_EQ(image.width, kPhotoWidth) << row;
    EXPECT_EQ(image.height, kPhotoHeight) << row;
  }
  EXPECT_TRUE(photos[1].empty());
  EXPECT_EQ(photos[3], cut);
  EXPECT_EQ(photos[4], notJpeg);
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{Gbk("以下记录的照片不是完整的JPEG图像，未作整理，保持原样：") + "4, 5",
                                      Gbk("照片整理完成")}));
  // The working folder is gone after the run.
  EXPECT_TRUE(fs::is_empty(shell.temp.Linux("shared")));
}

TEST_F(PhotoTidyTest, OnlySaMayRunIt) {
  const std::vector<uint8_t> large = Photo(630, 800);
  AddRow("1", &large);
  LogIn("CLERK");
  gGlobalVariant->SpecialFields[6] = CSpecialField{"NOSUCH", "NOSUCH"};  // reading it would fail
  int counted = 0;
  RunPhotoTidy(*gSecurity, [&](int) { ++counted; });
  EXPECT_EQ(counted, 0);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Gbk("只有用SA登录，才有权限执行本功能")});
  EXPECT_EQ(Photos()[0], large);
}

TEST_F(PhotoTidyTest, LinksInTheSharedTemporaryFolderAreNotWrittenThrough) {
  const std::vector<uint8_t> large = Photo(630, 800);
  AddRow("1", &large);
  shell.temp.WriteText("victim.txt", "keep me");
  for (const char* name : {"ImageStretcha.jpg", "ImageStretchb.jpg"}) {
    fs::create_symlink(shell.temp.Linux("victim.txt"), shell.temp.Linux("shared/") + name);
  }
  LogIn("SA");
  RunPhotoTidy(*gSecurity, nullptr);
  EXPECT_EQ(shell.temp.ReadText("victim.txt"), "keep me");
  platform::RgbImage image;
  ASSERT_TRUE(platform::DecodeJpeg(Photos()[0], image));
  EXPECT_EQ(image.width, kPhotoWidth);
}

TEST_F(PhotoTidyTest, TheItemCodesNameOnlyAColumnAndATable) {
  const std::vector<uint8_t> large = Photo(630, 800);
  AddRow("1", &large);
  LogIn("SA");
  // Put into the statement as they stand, these codes would select nothing and report
  // success: they fail, and the user reads why in the program's words.
  struct Case {
    CSpecialField photo;
    std::string named;  // what the message names
  } cases[] = {{{"A0199", "A01 WHERE 1=0"}, "A01 WHERE 1=0"}, {{"A0199 FROM A01 WHERE 1=0", "A01"}, "A0199 FROM"}};
  for (const Case& c : cases) {
    gGlobalVariant->SpecialFields[6] = c.photo;
    shell.dialogs.Clear();
    RunPhotoTidy(*gSecurity, nullptr);
    ASSERT_EQ(shell.dialogs.ErrorReports().size(), 1u) << c.named;
    EXPECT_EQ(platform::tests::NotInProgramWords(shell.dialogs.ErrorReports()[0], c.named), "");
    EXPECT_EQ(MessageTexts().size(), 1u) << "no word of success";
  }
  // A subsystem without a photo item has nothing to tidy, and is told so.
  gGlobalVariant->SpecialFields[6] = {"", ""};
  shell.dialogs.Clear();
  RunPhotoTidy(*gSecurity, nullptr);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{Gbk("当前子系统没有照片信息项，没有可整理的照片。")});
  EXPECT_EQ(Photos()[0], large);
}

}  // namespace
}  // namespace shell
