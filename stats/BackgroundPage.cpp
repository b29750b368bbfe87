/*
 * Builds the HTML page shown behind the main window from the settings. MakeBackgroundPage turns
 * the picture and music settings into absolute paths and picks the colour; Html later writes those
 * fields out. Escaping happens only in Html, so the fields hold raw values: paths pass through
 * FileUrl and PercentEncodePath, the colour through EscapeHtmlAttribute.
 */
#include "stats/BackgroundPage.h"

#include <cctype>

#include "stats/ColorHex.h"

namespace stats {
namespace {

// Takes an unsigned char because std::isalnum is undefined for negative values, which GBK bytes
// would be as plain char.
bool KeptInUrl(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || c == '/' || c == '\\' || c == ':';
}

std::string FileUrl(const std::string& path, const std::function<std::string(const std::string&)>& fileUrlPath) {
  std::string urlPath = fileUrlPath ? fileUrlPath(path) : "/" + path;
  return "file://" + PercentEncodePath(urlPath);
}

}  // namespace

std::string PercentEncodePath(const std::string& path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (unsigned char c : path) {
    if (KeptInUrl(c)) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
  }
  return encoded;
}

std::string EscapeHtmlAttribute(const std::string& text) {
  std::string escaped;
  // One pass over the input, so the "&" of an entity just added is not escaped a second time.
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// The folder is put in front as it is, so `exeDir` must end with "\": "C:\app\" and "bg.jpg" give
// "C:\app\bg.jpg", while "D:\bg.jpg" and "\bg.jpg" come back unchanged.
std::string ResolveSettingPath(const std::string& exeDir, const std::string& path) {
  // Two characters or fewer name no file of the program folder; they stay as written.
  const bool relative = path.size() > 2 && path[1] != ':' && path[0] != '\\';
  return relative ? exeDir + path : path;
}

BackgroundPage MakeBackgroundPage(const std::string& exeDir, const platform::Settings& settings) {
  BackgroundPage page;
  // With the music off the path stays empty, which is what makes Html leave out the sound element.
  if (settings.musicOn) page.musicPath = ResolveSettingPath(exeDir, settings.musicFile);
  page.picturePath = ResolveSettingPath(exeDir, settings.pictureFile);
  page.screenColor = ScreenColorOrDefault(settings.screenColor);
  return page;
}

std::string BackgroundPage::Html(const std::function<std::string(const std::string&)>& fileUrlPath) const {
  std::string html = "<html>";
  if (!musicPath.empty()) html += "<bgsound src=\"" + FileUrl(musicPath, fileUrlPath) + "\" loop=\"-1\">";
  if (!picturePath.empty()) html += "<body background=\"" + FileUrl(picturePath, fileUrlPath) + "\">";
  html += "<body bgcolor=\"#" + EscapeHtmlAttribute(screenColor) + "\"></html>";
  return html;
}

}  // namespace stats
