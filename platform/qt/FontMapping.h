#pragma once
// The programs name fonts as Windows does (宋体, 黑体); the screen and the printer use
// the CJK fonts of the Linux desktop in their place. 宋体 is drawn with Noto Serif CJK
// SC and 黑体 with Noto Sans CJK SC; any other name is used as given.

#include <QFont>
#include <QString>

#include <string>

#include "platform/dialogs/DialogService.h"

namespace platform {

// The family to draw a font of the programs' (GBK) name with.
QString FontFamily(const std::string& programName);
// The programs' name of a family the desktop offers (the inverse of FontFamily).
std::string ProgramFontName(const QString& family);

// A font of the programs in the desktop's terms, and back (QFont holds no colour:
// `color` is kept for the programs).
QFont ToQFont(const FontSpec& font);
FontSpec ToFontSpec(const QFont& font, uint32_t color);

// 宋体, the face of most of the programs' windows, at `points`, or at a height in
// pixels for the forms that size their texts so.
QFont SongTiFont(int points, bool bold = false);
QFont SongTiPixelFont(int pixels, bool bold = false);

}  // namespace platform
