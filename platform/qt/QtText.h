#pragma once
// The screen edge of the suite's GBK texts: a QString is made from GBK bytes and
// typed text goes back to GBK, always through the one converter in platform/text/Gbk.h.

#include <QString>

#include <string>
#include <string_view>

#include "platform/text/Gbk.h"

namespace platform {

inline QString ToQString(std::string_view gbk) { return QString::fromStdString(GbkToUtf8(gbk)); }
// A UTF-8 literal of the source as a screen text.
inline QString Text(const char* utf8) { return QString::fromUtf8(utf8); }
inline std::string ToGbk(const QString& text) { return Utf8ToGbk(text.toStdString()); }

}  // namespace platform
