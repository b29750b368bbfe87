/*
 * Checks that the programs' GBK font names turn into Qt families and back, and that a whole
 * FontSpec survives the trip through QFont. The installed cases need both Noto CJK fonts on the
 * machine.
 */
#include "platform/qt/FontMapping.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include "platform/text/Gbk.h"

using namespace platform;

namespace {

TEST(FontMapping, WindowsNamesMapToTheInstalledCjkFontsAndBack) {
  struct Case {
    const char* programName;
    const char* family;
    bool installed;
  } cases[] = {
      {"宋体", "Noto Serif CJK SC", true},
      {"黑体", "Noto Sans CJK SC", true},
      {"Arial", "Arial", false},
      {"楷体", "楷体", false},
  };
  // A name without a mapping passes through unchanged both ways, as Arial and 楷体 do; for these, no
  // installed font is required.
  for (const Case& c : cases) {
    std::string name = Gbk(c.programName);
    QString family = FontFamily(name);
    EXPECT_EQ(family, QString::fromUtf8(c.family)) << c.programName;
    EXPECT_EQ(ProgramFontName(family), name) << c.programName;
    if (c.installed) {
      // The desktop really draws with that font, not with a substitute.
      QFont font = ToQFont(FontSpec{name, 12});
      EXPECT_EQ(QFontInfo(font).family(), family) << c.programName;
      EXPECT_TRUE(QFontMetrics(font).inFontUcs4(U'校')) << c.programName;
    }
  }
}

TEST(FontMapping, FontSpecRoundTrips) {
  FontSpec described{Gbk("宋体"), 14, true, true, true, false, 0x00FF00};
  QFont font = ToQFont(described);
  EXPECT_EQ(font.pointSize(), 14);
  // A QFont holds no colour, so the colour is handed over separately for the comparison to
  // succeed.
  EXPECT_EQ(ToFontSpec(font, described.color), described);
}

}  // namespace
