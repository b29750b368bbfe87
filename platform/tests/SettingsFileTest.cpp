#include "platform/settings/SettingsFile.h"

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "platform/files/WinPath.h"
#include "platform/tests/TempTestFolder.h"
#include "platform/text/Gbk.h"

using namespace platform;

namespace {

// Values the main window holds before it reads the file; a field that keeps them was
// not read.
Settings Untouched() {
  Settings s;
  s.setCaption = s.setNo = s.periodFrom = s.reportUnit = s.musicFile = "untouched";
  // Differs from white, which a missing colour line gives, so a skipped field can be told from one
  // read as empty.
  s.gridColor = 42;
  s.supplementOn = s.musicOn = true;
  return s;
}

class SettingsFileTest : public ::testing::Test {
 protected:
  // The data file lies in this subfolder, so it has to exist before WriteData.
  SettingsFileTest() { std::filesystem::create_directory(folder.Linux("public")); }
  std::string ExeDir() const { return platform::IncludeTrailingBackslash(platform::LinuxPathToWin(folder.Path())); }
  // A new object for each call: what one call leaves for the next can only be in the file.
  SettingsFile File() const { return SettingsFile(ExeDir()); }
  void WriteData(const std::string& bytes) const { folder.WriteText("public/data.dat", bytes); }
  std::string ReadData() const { return folder.ReadText("public/data.dat"); }

  platform::TempTestFolder folder;
};

std::string EmptyLines(int count) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "\r\n";
  return lines;
}

// 15 lines as other programs may have left them: a bare LF, invalid GBK in line 4.
const std::string kFullFile =
    "S(7.N)\r\n7\r\n2003.1.1\r\n2003.12.31\n\x81\x20\xFF\x80\r\n2004.1.5\r\n" +
    platform::Gbk("2004年1月6日") + "\r\nZhang\r\n010-1\r\nFF0000\r\npic.jpg\r\nd:\\music\\bg.mid\r\n255\r\n0\r\n0\r\n";

TEST_F(SettingsFileTest, ReadsTheLinesIntoTheSettings) {
  struct Case {
    const char* name;
    std::string file;
    std::function<void(const Settings&)> check;
  };
  const Case cases[] = {
      {"two lines: a current set, nothing else", "S(7.N)\r\n7\r\n",
       [](const Settings& s) {
         EXPECT_EQ(s.setCaption, "S(7.N)");
         EXPECT_EQ(s.setNo, "7");
         EXPECT_EQ(s.periodFrom, "");
         EXPECT_EQ(s.reportUnit, "");
         EXPECT_EQ(s.musicFile, "");
         EXPECT_EQ(s.gridColor, kWhiteColor);
         EXPECT_FALSE(s.supplementOn);
         EXPECT_FALSE(s.musicOn);
       }},
      {"all lines, a bare LF and invalid GBK kept", kFullFile,
       [](const Settings& s) {
         EXPECT_EQ(s.periodTo, "2003.12.31");
         // These bytes are no valid GBK and have to come back unchanged, neither replaced nor
         // dropped. The line before them ends in a bare LF, which still separates the two.
         EXPECT_EQ(s.reportUnit, "\x81\x20\xFF\x80");
         EXPECT_EQ(s.submitDate, platform::Gbk("2004年1月6日"));
         EXPECT_EQ(s.screenColor, "FF0000");
         EXPECT_EQ(s.musicFile, "d:\\music\\bg.mid");
         EXPECT_EQ(s.gridColor, 255);
         EXPECT_TRUE(s.supplementOn);
         EXPECT_TRUE(s.musicOn);
       }},
      {"only bare LFs, no end after the last line", "S(1.A)\n1\n\n\n\n\n\n\n\n\n\n\n-5\n0\n1",
       [](const Settings& s) {
         EXPECT_EQ(s.setCaption, "S(1.A)");
         EXPECT_EQ(s.gridColor, -5);
         EXPECT_TRUE(s.supplementOn);
         EXPECT_FALSE(s.musicOn);
       }},
      {"switches on only when exactly 0", EmptyLines(13) + "00\r\n 0\r\n",
       [](const Settings& s) {
         EXPECT_EQ(s.setCaption, "");
         EXPECT_FALSE(s.supplementOn);
         EXPECT_FALSE(s.musicOn);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteData(c.file);
    Settings s = Untouched();
    const SettingsReadResult result = File().Read(s);
    EXPECT_TRUE(result.captionRead);
    EXPECT_EQ(result.error, "");
    c.check(s);
  }
}

// The number must be a plain decimal that fits 32 bits: 2147483648 is one too large, and hex, a
// leading blank and a lone or doubled sign are refused.
TEST_F(SettingsFileTest, BadGridColourIsReportedAndEndsTheReading) {
  for (const std::string bad : {"12a", "0x10", "2147483648", " 1", "+-1", "+"}) {
    SCOPED_TRACE(bad);
    WriteData("S(7.N)\r\n7\r\n\r\n\r\nUnit\r\n\r\n\r\n\r\n\r\n\r\n\r\nbg.mid\r\n" + bad + "\r\n1\r\n1\r\n");
    Settings s = Untouched();
    const SettingsReadResult result = File().Read(s);
    // False although both set lines are in the file: the bad colour makes the whole result count
    // as no current set.
    EXPECT_FALSE(result.captionRead);  // no current set
    EXPECT_EQ(result.error, "'" + bad + "' is not a valid integer value");
    EXPECT_EQ(s.reportUnit, "Unit");  // lines before 12 are read
    EXPECT_EQ(s.musicFile, "bg.mid");
    EXPECT_EQ(s.gridColor, 42);  // lines 12 to 14 are not
    // The file has "1", which means off, so a switch still on shows that its line was not read.
    EXPECT_TRUE(s.supplementOn);
    EXPECT_TRUE(s.musicOn);
  }
}

TEST_F(SettingsFileTest, MissingFileComesFromTheTemplate) {
  Settings s = Untouched();
  // Neither file: nothing is read.
  EXPECT_FALSE(File().Read(s).captionRead);
  EXPECT_EQ(s.setCaption, "untouched");
  // A failed read must not leave an empty data file behind, which would later keep the template
  // from being used.
  EXPECT_FALSE(std::filesystem::exists(folder.Linux("public/data.dat")));

  Settings blank;
  blank.gridColor = kWhiteColor;
  // The template data.qv stands beside the data file; the next read copies it byte for byte to
  // data.dat and then reads that.
  folder.WriteText("public/data.qv", SettingsFile::FormatAllLines(blank));
  EXPECT_TRUE(File().Read(s).captionRead);
  EXPECT_EQ(ReadData(), folder.ReadText("public/data.qv"));
  EXPECT_EQ(s.setCaption, "");
  EXPECT_EQ(s.gridColor, kWhiteColor);

  // An empty file is read as no current set.
  WriteData("");
  s = Untouched();
  // The template is still there, but an existing data file is not replaced by it, even when empty.
  // The settings keep their old values.
  EXPECT_FALSE(File().Read(s).captionRead);
  EXPECT_EQ(s.setCaption, "untouched");
}

TEST_F(SettingsFileTest, TemplateLayout) {
  Settings blank;
  blank.gridColor = kWhiteColor;
  // Twelve empty text lines, white as a decimal number, and "1" for each switch that is off.
  EXPECT_EQ(SettingsFile::FormatAllLines(blank), EmptyLines(12) + "16777215\r\n1\r\n1\r\n");
}

TEST_F(SettingsFileTest, RewriteReplacesOnlyItsCallersLines) {
  Settings mine;
  mine.setCaption = "T(9.M)";
  mine.setNo = "9";
  mine.periodFrom = "P2";
  mine.periodTo = "P3";
  mine.reportUnit = "P4";
  mine.coverDate = "P5";
  mine.submitDate = "P6";
  mine.reporter = "P7";
  mine.phone = "P8";
  mine.screenColor = "38B0DE";
  mine.pictureFile = "p.jpg";
  mine.musicFile = "m.mid";
  mine.gridColor = 65280;
  mine.supplementOn = false;
  mine.musicOn = true;
  const std::string keptSet = "S(7.N)\r\n7\r\n";
  // These pieces are kFullFile cut into its parts, with the bare LF written as CR LF: a rewrite
  // unifies the line ends even of the lines it keeps.
  const std::string keptCover =
      "2003.1.1\r\n2003.12.31\r\n\x81\x20\xFF\x80\r\n2004.1.5\r\n" + platform::Gbk("2004年1月6日") + "\r\nZhang\r\n010-1\r\n";
  const std::string keptLook = "FF0000\r\npic.jpg\r\nd:\\music\\bg.mid\r\n255\r\n0\r\n0\r\n";
  const std::string mySet = "T(9.M)\r\n9\r\n";
  const std::string myCover = "P2\r\nP3\r\nP4\r\nP5\r\nP6\r\nP7\r\nP8\r\n";
  // The switches are stored inverted: supplementOn is false and gives "1", musicOn is true and
  // gives "0".
  const std::string myLook = "38B0DE\r\np.jpg\r\nm.mid\r\n65280\r\n1\r\n0\r\n";
  struct Case {
    const char* name;
    std::string before;
    SettingsPart part;
    std::string after;
  };
  // In the short file the two set lines stay, seven empty lines fill the cover's place and six
  // lines of the look follow, 15 in all. Without the filling the look would land on the cover's
  // lines.
  const Case cases[] = {
      {"switching the set", kFullFile, SettingsPart::CurrentSet, mySet + keptCover + keptLook},
      {"the cover form", kFullFile, SettingsPart::Cover, keptSet + myCover + keptLook},
      {"the settings dialog", kFullFile, SettingsPart::Look, keptSet + keptCover + myLook},
      {"a short file grows to 15 lines", "S(7.N)\n7", SettingsPart::Look, keptSet + EmptyLines(7) + myLook},
      {"lines after the 15th stay", kFullFile + "extra\r\n", SettingsPart::Cover,
       keptSet + myCover + keptLook + "extra\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteData(c.before);
    std::string error;
    EXPECT_TRUE(File().Rewrite(mine, c.part, error));
    EXPECT_EQ(error, "");
    EXPECT_EQ(ReadData(), c.after);
  }
  std::filesystem::remove(folder.Linux("public/data.dat"));
  std::string error;
  EXPECT_TRUE(File().Rewrite(mine, SettingsPart::CurrentSet, error));
  // A missing file is created in full length: two lines of the set and thirteen empty ones.
  EXPECT_EQ(ReadData(), mySet + EmptyLines(13));
  // The cover tool's rewrite keeps nine lines at least: a missing or short file gets
  // the cover lines and no more.
  std::filesystem::remove(folder.Linux("public/data.dat"));
  // The last argument lowers the least number of lines from 15 to 9, which is two for the set and
  // seven for the cover.
  EXPECT_TRUE(File().Rewrite(mine, SettingsPart::Cover, error, 9));
  EXPECT_EQ(ReadData(), EmptyLines(2) + myCover);
  WriteData("S(7.N)\n7\nold2");
  EXPECT_TRUE(File().Rewrite(mine, SettingsPart::Cover, error, 9));
  EXPECT_EQ(ReadData(), keptSet + myCover);
}

TEST_F(SettingsFileTest, FailedRewriteKeepsTheOldFileAndIsReported) {
  Settings mine;
  mine.setCaption = "T(9.M)";
  std::string error;
  // A value with a line break would shift every later line.
  WriteData(kFullFile);
  mine.reporter = "a\r\nb";
  EXPECT_FALSE(File().Rewrite(mine, SettingsPart::Cover, error));
  EXPECT_NE(error, "");
  // The old bytes are all there, even the bare LF, so the value was refused before anything was
  // written.
  EXPECT_EQ(ReadData(), kFullFile);
  // Cleared so that the next failure can come from the file's mode alone.
  mine.reporter.clear();

  // A read-only file.
  ::chmod(folder.Linux("public/data.dat").c_str(), 0444);
  // Emptied so that the text checked below must come from this call.
  error.clear();
  EXPECT_FALSE(File().Rewrite(mine, SettingsPart::CurrentSet, error));
  // The file is named as the user knows it, not in the programs' inner form.
  EXPECT_EQ(error, platform::Gbk("系统设置文件未能保存：") + folder.Linux("public/data.dat"));
  EXPECT_EQ(ReadData(), kFullFile);

  // A public folder that is a file.
  std::filesystem::remove_all(folder.Linux("public"));
  // With a plain file in the folder's place, data.dat can be neither opened nor created, and that
  // file has to stay as it is.
  folder.WriteText("public", "not a folder");
  error.clear();
  EXPECT_FALSE(File().Rewrite(mine, SettingsPart::CurrentSet, error));
  EXPECT_NE(error, "");
  EXPECT_EQ(folder.ReadText("public"), "not a folder");
}

// Random values of every field survive a rewrite of all three parts and a read.
TEST_F(SettingsFileTest, RandomValuesRoundTrip) {
  // The fixed seed gives the same values on every run, so a failure can be repeated.
  std::mt19937 random(19);
  const auto text = [&] {
    std::string t(random() % 40, ' ');
    for (char& c : t) {
      // Any byte but the two line ends, which a value may not hold; zero bytes and broken GBK are
      // included.
      do c = static_cast<char>(random() % 256);
      while (c == '\r' || c == '\n');
    }
    return t;
  };
  for (int round = 0; round < 60; ++round) {
    Settings written;
    for (std::string* field : {&written.setCaption, &written.setNo, &written.periodFrom, &written.periodTo,
                               &written.reportUnit, &written.coverDate, &written.submitDate, &written.reporter,
                               &written.phone, &written.screenColor, &written.pictureFile, &written.musicFile}) {
      *field = text();
    }
    // The cast covers the whole 32-bit range, negative numbers too.
    written.gridColor = static_cast<int32_t>(random());
    written.supplementOn = random() % 2 == 0;
    written.musicOn = random() % 2 == 0;
    std::string error;
    // The three parts together cover all 15 lines, so nothing of the round before is left. In the
    // first round there is no file yet, and the look, written first, has to create the lines
    // before its own.
    for (SettingsPart part : {SettingsPart::Look, SettingsPart::CurrentSet, SettingsPart::Cover}) {
      ASSERT_TRUE(File().Rewrite(written, part, error)) << error;
    }
    // Three partial rewrites must give the same bytes as formatting all the lines at once, so both
    // ways of writing agree on the layout.
    EXPECT_EQ(ReadData(), SettingsFile::FormatAllLines(written));
    Settings read;
    ASSERT_TRUE(File().Read(read).captionRead);
    EXPECT_EQ(read.setCaption, written.setCaption);
    EXPECT_EQ(read.setNo, written.setNo);
    EXPECT_EQ(read.periodFrom, written.periodFrom);
    EXPECT_EQ(read.periodTo, written.periodTo);
    EXPECT_EQ(read.reportUnit, written.reportUnit);
    EXPECT_EQ(read.coverDate, written.coverDate);
    EXPECT_EQ(read.submitDate, written.submitDate);
    EXPECT_EQ(read.reporter, written.reporter);
    EXPECT_EQ(read.phone, written.phone);
    EXPECT_EQ(read.screenColor, written.screenColor);
    EXPECT_EQ(read.pictureFile, written.pictureFile);
    EXPECT_EQ(read.musicFile, written.musicFile);
    EXPECT_EQ(read.gridColor, written.gridColor);
    EXPECT_EQ(read.supplementOn, written.supplementOn);
    EXPECT_EQ(read.musicOn, written.musicOn);
  }
}

}  // namespace
