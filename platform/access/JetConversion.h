#pragma once
// Windows Access (Jet) databases brought from Windows installations and other offices
// become Access files of this suite through the converting program `jet-import` of
// the installation folder, run as a child with a time limit: a damaged file can make
// that child fail, never the program that asked. The Jet file itself is only read.
// Every failure raises EDatabaseError with a message in the programs' words naming
// the file (as the caller gave it) and the reason.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace platform::access {

// Whether a file's first bytes (19 or more) are those of a Jet (or ACE) database.
bool HasJetSignature(std::string_view header);
// Whether the file at the Windows-form path starts as a Jet (or ACE) database.
bool IsJetDatabaseFile(const std::string& winPath);

// A converted copy of a Jet file in a temporary folder of its own, for a caller that
// goes on as with a file of this suite (a restore, a receive): `Path()` is the
// Windows-form path of the Access file. The copy goes with the object.
class TJetConvertedCopy {
 public:
  explicit TJetConvertedCopy(const std::string& jetWinPath);
  ~TJetConvertedCopy();
  TJetConvertedCopy(const TJetConvertedCopy&) = delete;
  TJetConvertedCopy& operator=(const TJetConvertedCopy&) = delete;

  const std::string& Path() const { return path_; }
  // Warnings (GBK) that did not stop the conversion.
  const std::vector<std::string>& Notes() const { return notes_; }

 private:
  std::string folder_;  // Linux path
  std::string path_;
  std::vector<std::string> notes_;
};

// Converts the Jet file at `winPath` into an Access file of the suite under the same
// name, the original kept aside as `<name>.jet` (or `<name>.jet.2`... when that name
// is taken by another file); a file that is no Jet file is left alone (false). Either
// the file is the whole conversion, or it is the Jet file as it was.
bool ConvertJetFileInPlace(const std::string& winPath, std::vector<std::string>* notes = nullptr,
                           std::string* keptAs = nullptr);

// The outcome for one Jet file of an installation's data folder.
struct TJetFileConversion {
  std::string file;                // as given to the converter (Windows form)
  std::string keptAs;              // where the original is now, when converted
  std::string problem;             // the message (the file as shown), when it could not be converted
  std::vector<std::string> notes;  // warnings of a conversion
};

// Converts in place, once, every Jet database of the data folder: the information-
// management program's databases (*.mdb) and the tools' working file vkq.dat. A file
// that cannot be converted is left as it was and named in its outcome; the others
// are converted all the same.
std::vector<TJetFileConversion> ConvertJetFilesOfDataFolder(const std::string& dataFolderWinPath);

// Where the converting program is and how long it may run: the program beside the
// running one and two minutes unless set (tests, and the update program, which runs the
// one it installed); an empty path restores the default. Gives the setting it replaced.
std::string SetJetImportProgram(std::string linuxPath);
void SetJetImportTimeLimit(std::chrono::milliseconds limit);

}  // namespace platform::access
