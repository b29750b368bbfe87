#pragma once
// The comparison tool's global object: the tools' shared connection to the working
// file, and at its creation the registration of the spreadsheet control's library
// <exeDir>ttf16.ocx (the result is ignored: the tool's own spreadsheet needs none).

#include <string>

#include "tools/common/CGlobalVariant.h"

namespace tools::compare {

class CGlobalVariant : public tools::CGlobalVariant {
 public:
  // `exeDir`: the program folder in Windows form with its trailing "\".
  explicit CGlobalVariant(const std::string& exeDir);

  // Loads the library `fileName` (Windows form) and calls its "DllRegisterServer";
  // true only when the entry exists and answers 0. A file that does not load gives
  // false without any call.
  static bool RegisterOcx(const std::string& fileName);
};

}  // namespace tools::compare
