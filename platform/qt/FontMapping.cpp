/*
 * Translates fonts between the programs' GBK names and the desktop's families through one small
 * table, read forwards by FontFamily and backwards by ProgramFontName. Names not in the table only
 * change encoding. ToQFont and ToFontSpec build on these two, and the SongTi helpers on ToQFont.
 */
#include "platform/qt/FontMapping.h"

#include <QFontInfo>

#include <vector>

#include "platform/qt/QtText.h"

namespace platform {

namespace {

struct MappedFont {
  std::string programName;
  QLatin1String family;
};

const std::vector<MappedFont>& MappedFonts() {
  static const std::vector<MappedFont> fonts = {
      {Gbk("宋体"), QLatin1String("Noto Serif CJK SC")},
      {Gbk("黑体"), QLatin1String("Noto Sans CJK SC")},
  };
  return fonts;
}

}  // namespace

QString FontFamily(const std::string& programName) {
  for (const MappedFont& mapped : MappedFonts())
    if (programName == mapped.programName) return mapped.family;
  return ToQString(programName);
}

std::string ProgramFontName(const QString& family) {
  // Ignores case on the way back, while FontFamily needs an exact match.
  for (const MappedFont& mapped : MappedFonts())
    if (family.compare(mapped.family, Qt::CaseInsensitive) == 0) return mapped.programName;
  return ToGbk(family);
}

QFont ToQFont(const FontSpec& font) {
  QFont qfont(FontFamily(font.name));
  qfont.setPointSize(font.pointSize);
  qfont.setBold(font.bold);
  qfont.setItalic(font.italic);
  qfont.setUnderline(font.underline);
  qfont.setStrikeOut(font.strikeOut);
  return qfont;
}

FontSpec ToFontSpec(const QFont& font, uint32_t color) {
  FontSpec described;
  described.name = ProgramFontName(font.family());
  // QFont reports -1 points when its size was set in pixels; QFontInfo then gives the size of the
  // font actually used.
  described.pointSize = font.pointSize() > 0 ? font.pointSize() : QFontInfo(font).pointSize();
  described.bold = font.bold();
  described.italic = font.italic();
  described.underline = font.underline();
  described.strikeOut = font.strikeOut();
  described.color = color;
  return described;
}

QFont SongTiFont(int points, bool bold) {
  static const std::string songTi = Gbk("宋体");
  FontSpec font{songTi, points};
  font.bold = bold;
  return ToQFont(font);
}

QFont SongTiPixelFont(int pixels, bool bold) {
  QFont font = SongTiFont(9, bold);
  // Replaces the 9 points given above, which serve only to build the font.
  font.setPixelSize(pixels);
  return font;
}

}  // namespace platform
