/*
 * Checks the background page's HTML character for character. MakeBackgroundPage turns the settings
 * into paths and a colour, and Html() then writes and escapes them. The table runs both steps
 * together; later checks fill a field directly or pass Html() a path mapping, to test one step
 * alone.
 */
#include "stats/BackgroundPage.h"

#include <string>

#include <gtest/gtest.h>

using namespace stats;

namespace {

const std::string kExeDir = "C:\\Z\\";

// The default colour equals the fallback for a damaged line, so only the FF0000 case proves that
// the setting is read.
platform::Settings Look(std::string picture, std::string music, bool musicOn, std::string color = "38B0DE") {
  platform::Settings s;
  s.pictureFile = std::move(picture);
  s.musicFile = std::move(music);
  s.musicOn = musicOn;
  s.screenColor = std::move(color);
  return s;
}

TEST(BackgroundPageTest, PageOfTheSettings) {
  struct Case {
    const char* name;
    platform::Settings settings;
    std::string html;
  };
  // A relative path gets the program folder in front, but a text of two characters such as "ab"
  // does not.
  const Case cases[] = {
      {"colour only", Look("", "", false), "<html><body bgcolor=\"#38B0DE\"></html>"},
      {"music switched off writes no sound", Look("", "d:\\m.mid", false), "<html><body bgcolor=\"#38B0DE\"></html>"},
      {"music on, relative path gets the program folder", Look("", "music\\bg.mid", true),
       "<html><bgsound src=\"file:///C:\\Z\\music\\bg.mid\" loop=\"-1\"><body bgcolor=\"#38B0DE\"></html>"},
      {"a drive path stays as it is", Look("d:\\p.jpg", "", false),
       "<html><body background=\"file:///d:\\p.jpg\"><body bgcolor=\"#38B0DE\"></html>"},
      {"a rooted path stays as it is", Look("\\pics\\p.jpg", "", false),
       "<html><body background=\"file:///\\pics\\p.jpg\"><body bgcolor=\"#38B0DE\"></html>"},
      {"two characters stay as written", Look("ab", "", false),
       "<html><body background=\"file:///ab\"><body bgcolor=\"#38B0DE\"></html>"},
      {"quotes and markup in a path are escaped", Look("a\"><script>x</script>.jpg", "", false),
       "<html><body background=\"file:///C:\\Z\\a%22%3E%3Cscript%3Ex%3C/script%3E.jpg\"><body bgcolor=\"#38B0DE\"></html>"},
      {"blanks, # and % in a path", Look("my pic#1%.jpg", "", false),
       "<html><body background=\"file:///C:\\Z\\my%20pic%231%25.jpg\"><body bgcolor=\"#38B0DE\"></html>"},
      {"another colour", Look("", "", false, "FF0000"), "<html><body bgcolor=\"#FF0000\"></html>"},
      // A new installation's empty line and damaged ones show the default colour,
      // not black.
      {"an empty colour line", Look("", "", false, ""), "<html><body bgcolor=\"#38B0DE\"></html>"},
      {"a colour line with a quote", Look("", "", false, "FF\" onload=\"x"),
       "<html><body bgcolor=\"#38B0DE\"></html>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeBackgroundPage(kExeDir, c.settings).Html(), c.html) << c.name;
  }
  // The page escapes whatever colour text it is given.
  BackgroundPage page;
  // Set directly, because MakeBackgroundPage would replace this text with 38B0DE and the escaping
  // in Html() would go untested.
  page.screenColor = "FF\" onload=\"x";
  EXPECT_EQ(page.Html(), "<html><body bgcolor=\"#FF&quot; onload=&quot;x\"></html>");
}

TEST(BackgroundPageTest, DisplayPathsComeFromTheGivenMapping) {
  const BackgroundPage page = MakeBackgroundPage(kExeDir, Look("\xC5\xC9.jpg", "", false));
  EXPECT_EQ(page.picturePath, "C:\\Z\\\xC5\xC9.jpg");
  const std::string html = page.Html([](const std::string&) { return std::string("/inst/\xE6\xB4\xBE.jpg"); });
  EXPECT_EQ(html, "<html><body background=\"file:///inst/%E6%B4%BE.jpg\"><body bgcolor=\"#38B0DE\"></html>");
}

}  // namespace
