#pragma once
// The last file step of an update from a Windows installation: the Windows Access (Jet)
// databases its data folder holds (the information-management program's *.mdb and the
// tools' vkq.dat) become databases of this suite, by the set-up step's own conversion
// (platform/access/JetConversion) run with the converting program the update has just
// installed into the folder. The programs a desktop launcher starts then open them
// without a set-up step of their own.

#include <string>
#include <vector>

namespace updater {

struct DataFolderConversion {
  std::vector<std::string> problems;  // one report per file that could not be converted (left as it was)
  std::vector<std::string> notes;     // warnings of conversions that were made, each naming its file
  size_t converted = 0;               // the files converted
};

// Converts the data folder of the installation folder (Windows form); raises nothing
// but what the file system raises.
DataFolderConversion ConvertDataFolderJetFiles(const std::string& folder);

}  // namespace updater
