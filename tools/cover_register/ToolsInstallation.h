#pragma once
// ToolsInstallation: the cover and register tool's part of the set-up step. It makes
// the blank working file <folder>vkqblank.dll and, from it, the working file
// <folder>data\vkq.dat, each only when it is missing, writes the template rows of
// WebPumpOut that a file lacks and adds to the working file the comparison tool's year
// tables and big tables it lacks and the registers' key indexes (RegisterKeyIndex.h), so
// a second run changes nothing.
// A file is made beside its place and renamed into it, so a run cut short leaves
// nothing half made under the real name.

#include <string>
#include <vector>

namespace tools::cover_register {

class ToolsInstallation {
 public:
  // `folder`: the installation folder in Windows form.
  explicit ToolsInstallation(const std::string& folder);

  // Makes what is missing; the names (inside the folder) of what it made, a file whose
  // templates it completed as "<name>: WebPumpOut". Throws
  // std::runtime_error (GBK message) or the database layer's error when it cannot.
  std::vector<std::string> Complete();

 private:
  void MakeBlank(const std::string& path);
  void CopyBlank(const std::string& blank, const std::string& path);
  // Whether it wrote template rows into the existing file.
  bool CompleteTemplates(const std::string& path);
  // Creates the year tables Data<set> and the big tables that `working` lacks (not
  // listed as made).
  void AddYearDataTables(const std::string& working);

  std::string exeDir_;
};

}  // namespace tools::cover_register
