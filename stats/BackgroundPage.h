#pragma once
// The background page of the main window: the main-screen colour, the picture and the
// background music of the settings. A picture or music path longer than two
// characters is relative to the program folder unless its second character is ":" (a
// drive) or it starts with "\" (the root). Every path and the colour go into the
// page escaped, so no setting can end an attribute or add markup to the page.

#include <functional>
#include <string>

#include "platform/settings/SettingsFile.h"

namespace stats {

struct BackgroundPage {
  std::string musicPath;    // Windows form; empty: no music
  std::string picturePath;  // Windows form; empty: no picture
  std::string screenColor;  // six hex digits as the settings hold them

  // The page text. `fileUrlPath` gives the path that follows "file://" for a setting's
  // path (the Windows form by default); it is percent-encoded into the page.
  std::string Html(const std::function<std::string(const std::string&)>& fileUrlPath = {}) const;
};

// The absolute form of a picture or music path of the settings; empty stays empty.
std::string ResolveSettingPath(const std::string& exeDir, const std::string& path);

BackgroundPage MakeBackgroundPage(const std::string& exeDir, const platform::Settings& settings);

// A path as the part of a file URL after "file://": bytes outside the unreserved
// characters and "/\:" are written as %XX, so "/" stays a separator and a quote,
// "#", "%", "?", "<" or a blank cannot change what the URL or the page says.
std::string PercentEncodePath(const std::string& path);
// Text escaped for an HTML attribute value in double quotes.
std::string EscapeHtmlAttribute(const std::string& text);

}  // namespace stats
